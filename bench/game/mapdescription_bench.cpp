// A full map description (0x64: 18 x 14 tiles on floors 7 to 0, each a
// ground and a wall of the synthetic set) parsed by the protocol, against a
// loop that reads the same words and adds the same things to the map
// directly, in the same rounds: the cost of the dispatch, the tile
// readers' checks and the thing reader.
#include <benchmark/benchmark.h>

#include <string>

#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "pairedmessages.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/item.h"
#include "world/map.h"

namespace {

constexpr uint16_t GroundId = assetgen::SyntheticSet::Ground;
constexpr uint16_t WallId = assetgen::SyntheticSet::Wall;
constexpr int Width = 18;
constexpr int Height = 14;
constexpr int Floors = 8;
constexpr int Left = 8;
constexpr int Top = 6;
const Position Centre(100, 100, 7);

void addU16(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
}

std::string fullDescription()
{
    std::string bytes("\x64", 1);
    addU16(bytes, static_cast<uint16_t>(Centre.x));
    addU16(bytes, static_cast<uint16_t>(Centre.y));
    bytes += static_cast<char>(Centre.z);
    for (int tile = 0; tile < Width * Height * Floors; ++tile) {
        addU16(bytes, GroundId);
        addU16(bytes, WallId);
        addU16(bytes, 0xFF00);
    }
    return bytes;
}


// The same words read straight and the same things put on the same tiles.
void readAndAdd(InputMessage& message)
{
    message.getU8();
    const int x = message.getU16();
    const int y = message.getU16();
    const int z = message.getU8();
    for (int floor = z; floor >= 0; --floor) {
        const int offset = z - floor;
        for (int nx = 0; nx < Width; ++nx) {
            for (int ny = 0; ny < Height; ++ny) {
                const Position position(x - Left + nx + offset, y - Top + ny + offset, static_cast<uint8_t>(floor));
                g_map.cleanTile(position);
                for (int16_t stackPos = 0; message.peekU16() < 0xFF00; ++stackPos)
                    g_map.addThing(Item::create(message.getU16()), position, stackPos);
                message.getU16();
            }
        }
    }
}

void BM_FullMapDescriptionAgainstAddingTheThingsDirectly(benchmark::State& state)
{
    TempDir dir("kvn-map-description-bench");
    g_resources.init("map_description_bench");
    g_resources.addSearchPath(dir.path().string());
    gamewire::setSources([] { return assetgen::SyntheticSet::Version; }, [] { return std::string(); });
    assetgen::SyntheticSet::useVersion();
    g_things.init();
    assetgen::writeSyntheticSet(dir.path().string());
    g_things.loadDat("things.dat");
    g_map.init();
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();

    const auto protocol = std::make_shared<ProtocolGame>();
    const std::string bytes = fullDescription();
    PairedMessages messages(bytes);
    // The first description starts the game and places the map once.
    protocol->parseMessage(messages.parsed);
    messages.refill();
    pairedrounds::run(
        state, [&] { readAndAdd(messages.read); }, [&] { protocol->parseMessage(messages.parsed); }, "ratio",
        [&] { messages.refill(); });
    state.counters["tiles"] = double(Width * Height * Floors);

    g_map.clean();
    g_lua.closeLuaState();
    g_things.terminate();
    g_resources.terminate();
}

}

BENCHMARK(BM_FullMapDescriptionAgainstAddingTheThingsDirectly)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

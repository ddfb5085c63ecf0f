// The dispatch of one received message of many small opcodes against a
// loop that reads the same fields from the same message: the cost of the
// opcode table, the "onOpcode" lookup (no script takes opcodes here) and
// the per-opcode statistics.
#include <benchmark/benchmark.h>

#include <string>

#include "common/pairedrounds.h"
#include "pairedmessages.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"

namespace {

constexpr int OpcodeCount = 3000;

// Bug reports (u8), a feature list of one (u16, u8, u8) and extended
// opcode 0 (u8, empty string), over and over.
std::string manySmallOpcodes()
{
    std::string bytes;
    for (int i = 0; bytes.size() < OpcodeCount * 4; ++i) {
        switch (i % 3) {
            case 0: bytes += std::string("\x1a\x01", 2); break;
            case 1: bytes += std::string("\x43\x01\x00\x07\x01", 5); break;
            default: bytes += std::string("\x32\x00\x00\x00", 4); break;
        }
    }
    return bytes;
}


// The same fields read straight, and kept as the handlers keep them.
void readFields(InputMessage& message)
{
    bool bugs = false;
    bool extended = false;
    while (!message.eof()) {
        switch (message.getU8()) {
            case 0x1a: bugs = message.getU8() != 0; break;
            case 0x43: {
                const uint16_t count = message.getU16();
                for (uint16_t i = 0; i < count; ++i) {
                    const uint8_t feature = message.getU8();
                    g_gameFeatures.setFeature(feature, message.getU8() != 0);
                }
                break;
            }
            case 0x32:
                extended = message.getU8() == 0;
                benchmark::DoNotOptimize(message.getString());
                break;
            default: return;
        }
    }
    benchmark::DoNotOptimize(bugs);
    benchmark::DoNotOptimize(extended);
}

void BM_DispatchAgainstReadingTheFields(benchmark::State& state)
{
    gamewire::setSources([] { return uint16_t(1098); }, [] { return std::string(); });
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    const auto protocol = std::make_shared<ProtocolGame>();
    const std::string bytes = manySmallOpcodes();
    PairedMessages messages(bytes);
    pairedrounds::run(
        state, [&] { readFields(messages.read); }, [&] { protocol->parseMessage(messages.parsed); }, "ratio",
        [&] { messages.refill(); });
    state.counters["opcodes"] = double(OpcodeCount);
    g_lua.closeLuaState();
}

}

BENCHMARK(BM_DispatchAgainstReadingTheFields)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

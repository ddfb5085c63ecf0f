// Loading a large definition file and decoding a sprite sheet, each against
// the bare work on the same bytes in the same rounds.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <lzma.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/assetgen.h"
#include "common/assetgencatalogue.h"
#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/datdump.h"
#include "things/spriteappearances.h"
#include "things/thingtypemanager.h"

namespace {

// Item ids start at 100, so the last one is 99 + 40000 = 40099. It has to fit a 16-bit field,
// which caps this constant at 65436.
constexpr size_t TypeCount = 40000;

// Copies the file through its stream buffer in binary mode, so no byte is translated. A file that
// can't be opened gives an empty string, not an error, and callers that skip a header count on the
// file being there.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets up the global managers around a temporary folder that is also a search path, so files
// written through file() can be loaded by their name within it. The managers are shared by the
// whole program, so keep one instance alive at a time and create it before using them.
class AssetFolder
{
public:
    AssetFolder()
    {
        g_resources.init("things_bench");
        g_resources.addSearchPath(m_dir.path().string());
        g_gameFeatures.setClientVersion(1098);
        for (int feature :
             {GameFeatures::FeatureSpritesU32, GameFeatures::FeatureFrameAnimator, GameFeatures::FeatureFrameGroups})
            g_gameFeatures.enableFeature(feature);
        g_things.init();
    }
    ~AssetFolder()
    {
        // Shuts down in reverse order of set-up. m_dir is a member, destroyed only after this
        // body, so it outlives the shutdown of both managers.
        g_things.terminate();
        g_resources.terminate();
    }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempDir m_dir{"kvn-things-bench"};
};

// TypeCount stackable grounds of speed 150 and one sprite each.
assetgen::DatFile manyGroundItems()
{
    assetgen::DatFile dat;
    assetgen::DatType type;
    // Attribute 0 carries a 16-bit value and attribute 5 carries nothing, the two shapes the plain
    // reader has to tell apart.
    type.attributes = {{0, assetgen::Bytes().u16(150).data()}, {5, {}}};
    type.groups.front().sprites = {7};
    dat.items.assign(TypeCount, type);
    // Holds the highest id rather than the number of items: 40099 for 40,000 items.
    dat.itemCount = static_cast<uint16_t>(99 + TypeCount);
    return dat;
}

// What a definition holds, read into plain fields.
struct PlainType
{
    uint64_t flags{0};
    uint16_t speed{0};
    uint8_t width{0}, height{0}, layers{0}, px{0}, py{0}, pz{0}, phases{0};
    std::vector<uint32_t> sprites;
};

// A cursor over raw bytes that doesn't check for the end, so it suits only complete, well-formed
// input. memcpy allows numbers at unaligned addresses and keeps the machine's byte order, which
// must match the file's.
struct Reader
{
    const uint8_t* at;
    uint8_t u8() { return *at++; }
    uint16_t u16() { uint16_t v; std::memcpy(&v, at, 2); at += 2; return v; }
    uint32_t u32() { uint32_t v; std::memcpy(&v, at, 4); at += 4; return v; }
};

void BM_LoadDefinitionFile(benchmark::State& state)
{
    AssetFolder folder;
    const assetgen::DatFile dat = manyGroundItems();
    writeFile(folder.file("big.dat"), assetgen::writeDat(dat, assetgen::DatLayout{}));
    const std::string path = folder.file("big.dat");

    std::vector<PlainType> plain;
    pairedrounds::run(
        state,
        [&] {
            const std::string bytes = readAll(path);
            // Skips the 12 bytes before the first item, leaving the cursor on that item's first
            // attribute code.
            Reader in{reinterpret_cast<const uint8_t*>(bytes.data()) + 12};
            // Starts every round from blank entries, because the flags below are ORed in and would
            // otherwise keep old bits.
            plain.assign(TypeCount, {});
            for (PlainType& t : plain) {
                // Codes run until 255. Only code 0 has a value to step over; another attribute
                // with data would need its own branch, or the cursor would lose its place. Here
                // codes 0 and 5 give flags 1 + 32 = 33 and speed 150.
                for (uint8_t code = in.u8(); code != 255; code = in.u8()) {
                    t.flags |= uint64_t{1} << code;
                    if (code == 0)
                        t.speed = in.u16();
                }
                // The commas evaluate from left to right, so these seven reads follow the byte
                // order of the file and can't be rearranged.
                t.width = in.u8(), t.height = in.u8(), t.layers = in.u8(), t.px = in.u8(), t.py = in.u8();
                t.pz = in.u8(), t.phases = in.u8();
                // The cast comes first so that the product is computed as size_t. Seven factors of
                // up to 255 reach about 7 * 10^16, too much for an int but within 64 bits.
                t.sprites.resize(size_t(t.width) * t.height * t.layers * t.px * t.py * t.pz * t.phases);
                for (uint32_t& sprite : t.sprites)
                    sprite = in.u32();
            }
            benchmark::DoNotOptimize(plain.data());
        },
        [&] { benchmark::DoNotOptimize(g_things.loadDat("big")); }, "x_plain");
}
// With manual time the library reports the durations handed to it instead of running its own clock
// around the loop.
BENCHMARK(BM_LoadDefinitionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DecodeSpriteSheet(benchmark::State& state)
{
    AssetFolder folder;
    // Shaded pixels, as drawn sprites are: LZMA has real work to do.
    assetgen::Pixels pixels = assetgen::blankSheet();
    uint32_t noise = 12345;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // A fixed seed and wrapping 32-bit arithmetic give the same pixels on every run. The first
        // value is 3554416254, whose top four bits are 13 and top three are 6, so the first pixel
        // is 13, 6, 0, 255.
        noise = noise * 1103515245 + 12345;
        const size_t x = (i / 4) % 384, y = (i / 4) / 384;
        // The cast wraps at 256, so the ramp restarts across the row: column 300 without noise
        // gives 44.
        pixels[i] = uint8_t(x + (noise >> 28));
        pixels[i + 1] = uint8_t(y + (noise >> 29));
        pixels[i + 2] = uint8_t((x * y) >> 6);
        pixels[i + 3] = 255;
    }
    const std::string sheet = assetgen::writeSheet(pixels);
    writeFile(folder.file("sheet"), sheet);
    g_spriteAppearances.setPath("/");
    // The compressed stream starts after the 22 header bytes the generator writes.
    constexpr size_t HeaderBytes = 22;
    // Allocated once, outside the rounds. It holds 384 * 384 * 4 = 589824 pixel bytes and 122
    // more, 589946 in all.
    std::vector<uint8_t> out(size_t{384} * 384 * 4 + 122);

    pairedrounds::run(
        state,
        [&] {
            const std::string bytes = readAll(folder.file("sheet"));
            // A raw decoder finds no settings in the stream, so they are given by hand and must
            // suit the way it was written. The preset fills in the remaining fields; its
            // dictionary size is then replaced by 64 KiB, so the order of these steps matters.
            lzma_options_lzma options{};
            lzma_lzma_preset(&options, 6);
            options.dict_size = 1 << 16;
            const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
            lzma_stream stream = LZMA_STREAM_INIT;
            if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
                return;
            stream.next_in = reinterpret_cast<const uint8_t*>(bytes.data()) + HeaderBytes;
            // Needs a file of at least 22 bytes, as the subtraction is unsigned.
            stream.avail_in = bytes.size() - HeaderBytes;
            stream.next_out = out.data();
            stream.avail_out = out.size();
            // All input and the full output space are supplied up front, so a single finishing
            // call does the work without a loop.
            benchmark::DoNotOptimize(lzma_code(&stream, LZMA_FINISH));
            lzma_end(&stream);
        },
        [&] {
            // Empties the store first, so the lookup meets a newly added sheet and not one decoded
            // in an earlier round.
            g_spriteAppearances.clear();
            g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 36, 3, "sheet"));
            benchmark::DoNotOptimize(g_spriteAppearances.getSheetBySpriteId(1, true));
        },
        "x_lzma");
    // The store is global and AssetFolder doesn't clear it, so the last sheet is dropped here.
    g_spriteAppearances.clear();
}
BENCHMARK(BM_DecodeSpriteSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

namespace {

// One item as the dump writes it, from plain fields.
struct PlainItem
{
    uint16_t id;
    int width, height, layers, px, py, pz, phases;
    uint16_t speed;
    uint64_t flags;
};

// Both sides produce a JSON file from the same definitions. The plain side also uses the client's
// loader, then copies the types into plain fields and builds the document from those.
void BM_DumpDefinitionFile(benchmark::State& state)
{
    AssetFolder folder;
    const assetgen::DatFile dat = manyGroundItems();
    writeFile(folder.file("data/things/1098/Morva.dat"), assetgen::writeDat(dat, assetgen::DatLayout{1098, true, true, true}));
    const DatDumpOptions options{"data/things/1098/Morva.dat", folder.file("dump.json"), 1098, false};
    // The position is the bit number in getFlags(): bit 10 is written as "stackable". Reordering
    // would mislabel flags, and the length must match the loop over the bits.
    static constexpr const char* FlagNames[45] = {
        "floorChange", "ground", "groundBorder", "onTop", "onBottom", "fullGround", "notWalkable", "notPathable",
        "blockProjectile", "container", "stackable", "forceUse", "multiUse", "writable", "writableOnce", "chargeable",
        "fluidContainer", "splash", "hasElevation", "hasDisplacement", "hasLight", "notMoveable", "pickupable", "hangable",
        "hookSouth", "hookEast", "rotateable", "dontHide", "translucent", "lyingCorpse", "animateAlways", "ignoreLook",
        "cloth", "market", "usable", "wrapable", "unwrapable", "wearOut", "clockExpire", "expire", "expireStop", "podium",
        "topEffect", "defaultAction", "decoKit"};

    pairedrounds::run(
        state,
        [&] {
            g_things.loadDat(options.datPath);
            std::vector<PlainItem> items;
            const auto& types = g_things.getThingTypes(0);
            for (size_t id = 100; id < types.size(); ++id) {
                const ThingType& t = *types[id];
                // The values are matched to PlainItem's fields by position, so both lists must
                // keep the same order.
                items.push_back({uint16_t(id), t.getWidth(), t.getHeight(), t.getLayers(), t.getNumPatternX(),
                                 t.getNumPatternY(), t.getNumPatternZ(), t.getAnimationPhases(), t.getGroundSpeed(), t.getFlags()});
            }
            // Created as an array so that an empty list is written as [] and not null. The ordered
            // type keeps keys in the order they are assigned, which makes the assignments below
            // the layout of the output.
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const PlainItem& item : items) {
                nlohmann::ordered_json thing;
                thing["id"] = item.id;
                thing["category"] = "items";
                thing["name"] = "";
                thing["size"] = {{"width", item.width}, {"height", item.height}, {"layers", item.layers}};
                thing["patterns"] = {{"x", item.px}, {"y", item.py}, {"z", item.pz}};
                thing["animationPhases"] = item.phases;
                thing["displacement"] = "none";
                thing["groundSpeed"] = item.speed;
                thing["elevation"] = "none";
                thing["light"] = "none";
                thing["minimapColor"] = "none";
                thing["lensHelp"] = "none";
                nlohmann::ordered_json flags = nlohmann::ordered_json::object();
                for (int bit = 0; bit < 45; ++bit) {
                    // Unset flags are written too, so each item has 45 entries, or 1.8 million for
                    // 40,000 items.
                    if ((item.flags >> bit) & 1)
                        flags[FlagNames[bit]] = true;
                    else
                        flags[FlagNames[bit]] = "none";
                }
                thing["flags"] = std::move(flags);
                list.push_back(std::move(thing));
            }
            nlohmann::ordered_json document;
            document["datSignature"] = g_things.getDatSignature();
            document["categories"]["items"] = std::move(list);
            // Goes to its own file, so it doesn't overwrite dump.json from the other side.
            writeFile(folder.file("plain.json"), document.dump(2) + "\n");
        },
        [&] { benchmark::DoNotOptimize(DatDump::run(options)); }, "x_plain");
}
BENCHMARK(BM_DumpDefinitionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

namespace {

// One catalogue object, read into plain fields.
struct PlainAppearance
{
    uint32_t id{0};
    std::string name;
    uint64_t flags{0};
    uint8_t lightIntensity{0}, lightColor{0}, marketCategory{0};
    uint16_t tradeAs{0}, showAs{0}, vocations{0};
    uint8_t px{0}, py{0}, pz{0}, layers{0}, phases{0};
    std::vector<std::pair<uint16_t, uint16_t>> durations;
    std::vector<uint32_t> sprites;
};

void BM_LoadAppearances(benchmark::State& state)
{
    namespace appearances = korvalin::protobuf::appearances;
    AssetFolder folder;
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setClientVersion(1340);
    writeFile(folder.file("catalog-content.json"),
              assetgen::catalogueList({{"sprites.lzma", 0, 1, 144}, {"more.lzma", 0, 145, 320000}}, "appearances.pb"));
    writeFile(folder.file("appearances.pb"), assetgen::largeCatalogue(int(TypeCount)).SerializeAsString());
    const std::string path = folder.file("appearances.pb");

    std::vector<PlainAppearance> plain;
    pairedrounds::run(
        state,
        [&] {
            std::ifstream in(path, std::ios::binary);
            appearances::Appearances catalogue;
            if (!catalogue.ParseFromIstream(&in))
                return;
            // Only the catalogue's objects are copied. Blank entries are needed each round because
            // flags, vocations, phases, durations and sprites accumulate.
            plain.assign(size_t(catalogue.object_size()), {});
            for (int i = 0; i < catalogue.object_size(); ++i) {
                const appearances::Appearance& object = catalogue.object(i);
                PlainAppearance& t = plain[size_t(i)];
                t.id = object.id();
                t.name = object.name();
                const appearances::AppearanceFlags& flags = object.flags();
                // Widened to 64 bits before shifting, since bit 34 lies outside a 32-bit value.
                t.flags |= uint64_t{flags.take()} << 17 | uint64_t{flags.cumulative()} << 5 | uint64_t{flags.has_light()} << 22 |
                           uint64_t{flags.has_market()} << 34;
                // An absent light or market message reads as its defaults, so no presence check is
                // needed here.
                t.lightIntensity = uint8_t(flags.light().brightness());
                t.lightColor = uint8_t(flags.light().color());
                t.marketCategory = uint8_t(flags.market().category());
                t.tradeAs = uint16_t(flags.market().trade_as_object_id());
                t.showAs = uint16_t(flags.market().show_as_object_id());
                // Profession n sets bit n - 1, so 1 and 4 together give 1 + 8 = 9. Zero and
                // negative values add nothing, and only 1 to 16 fit the field.
                for (const int profession : flags.market().restrict_to_profession())
                    t.vocations = uint16_t(t.vocations | (profession > 0 ? 1u << (profession - 1) : 0u));
                // With several groups the pattern sizes and layers are those of the last one,
                // while phases and sprites add up.
                for (const appearances::FrameGroup& group : object.frame_group()) {
                    const appearances::SpriteInfo& info = group.sprite_info();
                    t.px = uint8_t(info.pattern_width()), t.py = uint8_t(info.pattern_height());
                    t.pz = uint8_t(info.pattern_depth()), t.layers = uint8_t(info.layers());
                    // A group without animation counts as one phase: such a group and one of 8
                    // phases make 9. It adds no duration, so durations can be shorter than phases.
                    t.phases = uint8_t(t.phases + std::max(info.animation().sprite_phase_size(), 1));
                    for (const appearances::SpritePhase& phase : info.animation().sprite_phase())
                        t.durations.emplace_back(uint16_t(phase.duration_min()), uint16_t(phase.duration_max()));
                    t.sprites.insert(t.sprites.end(), info.sprite_id().begin(), info.sprite_id().end());
                }
            }
            benchmark::DoNotOptimize(plain.data());
        },
        [&] { benchmark::DoNotOptimize(g_things.loadAppearances("/")); }, "x_plain");
    g_spriteAppearances.clear();
}
BENCHMARK(BM_LoadAppearances)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// Mutation fuzzing of the asset readers: definition files, plain sprite
// files, sprite sheets, catalogue lists and appearance catalogues must load
// or be refused, never crash, hang or
// read outside their data. KVN_FUZZ_SECONDS sets the time per reader.

#include "thingsfixture.h"

#include "common/assetgen.h"
#include "common/assetgencatalogue.h"
#include "common/fuzzing.h"
#include "common/logcapture.h"
#include "graphics/image.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"

namespace {

// The lengths are given outright because a string built from the literal alone would end at its
// first zero byte.
const std::vector<std::string> Tokens = {std::string("\0\0", 2), std::string("\xff\xff", 2), std::string("\xff", 1),
                                         std::string("\0\x10\0\0", 4), std::string("\xff\xff\xff\x7f", 4)};

// Builds one valid file that leads the reader down many paths: attributes without and with text in
// their payload, two pattern columns, two frame groups and an animator. Mutations then start close
// to valid input instead of failing at the first bytes.
std::vector<std::string> datSeeds()
{
    assetgen::DatFile file;
    assetgen::DatType item;
    item.attributes = {{0, assetgen::Bytes().u16(100).data()}, {22, assetgen::Bytes().u16(3).u16(4).data()},
                       {34, assetgen::Bytes().u16(1).u16(2).u16(3).str("x").u16(4).u16(5).data()}};
    item.groups.front().patternX = 2;
    item.groups.front().sprites = {1, 2};
    assetgen::DatType creature;
    assetgen::DatGroup moving;
    moving.type = 1;
    moving.phases = 2;
    moving.animator = assetgen::animatorRecord(true, 0, -1, {{10, 20}, {30, 40}});
    moving.sprites = {1, 2};
    creature.groups = {assetgen::DatGroup{}, moving};
    creature.groups.front().sprites = {3};
    file.items = {item, item};
    file.creatures = {creature};
    file.effects = {item};
    // The three flags go with features 18, 71 and 59, in that order. A test must enable those, or
    // the unchanged seed would already be misread.
    return {assetgen::writeDat(file, assetgen::DatLayout{1098, true, true, true})};
}

} // namespace

class ThingsFuzzTest : public ThingsTest
{
protected:
    // A fuzzed input may leave sprites or sheets in the global managers, so both are emptied
    // before the resource manager closes.
    void TearDown() override
    {
        g_sprites.unload();
        g_spriteAppearances.clear();
        ThingsTest::TearDown();
    }
};

TEST_F(ThingsFuzzTest, DefinitionFilesLoadOrAreRefused)
{
    useVersion(1098, {18, 59, 71, 116});
    fuzzing::Mutator mutator(fuzzing::seed(), Tokens);
    LogCapture quiet;
    // The result tells the fuzzer whether the input was accepted, and either answer is fine. The
    // reader takes its input from a file, so each one is written out under the same name.
    const auto outcome = fuzzing::run(datSeeds(), mutator, [&](const std::string& input) {
        writeFile("fuzz.dat", input);
        return g_things.loadDat("fuzz");
    });
    // How many inputs load depends on the mutations, so the test asks just that the loop ran at
    // all.
    EXPECT_GT(outcome.runs, 0u);
}

TEST_F(ThingsFuzzTest, SpriteFilesDecodeOrAreRefused)
{
    useVersion(1098, {18});
    // The seed's three sprites are a solid one, one without data, and a run of five clear and two
    // coloured pixels.
    const std::vector<std::string> seeds{assetgen::writeSpr(
        1, {assetgen::encodeSpriteRuns(assetgen::solidSprite(32, 1, 2, 3), false), "", assetgen::Bytes().u16(5).u16(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).data()},
        true)};
    fuzzing::Mutator mutator(fuzzing::seed(), Tokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        writeFile("fuzz.spr", input);
        if (!g_sprites.loadSpr("fuzz"))
            return false;
        bool any = false;
        // Ids 0 and 4 lie on either side of the seed's three sprites, so invalid ids are asked for
        // too.
        for (int id = 0; id <= 4; ++id) {
            if (const ImagePtr image = g_sprites.getSpriteImage(id)) {
                any = true;
                // Whatever the run data claims, an image that is given out must have its full 32 *
                // 32 * 4 = 4096 bytes.
                EXPECT_EQ(image->getPixels().size(), 32u * 32u * 4u);
            }
        }
        return any;
    });
    EXPECT_GT(outcome.runs, 0u);
}

TEST_F(ThingsFuzzTest, SpriteSheetsDecodeOrAreRefused)
{
    assetgen::Pixels pixels = assetgen::blankSheet();
    assetgen::fillSheetCell(pixels, 64, 64, 3, 9, 8, 7);
    const std::vector<std::string> seeds{assetgen::writeSheet(pixels)};
    g_spriteAppearances.setPath("/");
    fuzzing::Mutator mutator(fuzzing::seed(), Tokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        writeFile("fuzz-sheet", input);
        // Drops the sheet of the previous input. Without this, an image decoded earlier could
        // answer for the new file.
        g_spriteAppearances.clear();
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 36, 3, "fuzz-sheet"));
        // Ids start at 1 here, so id 4 is cell 3, the one the seed fills.
        const ImagePtr image = g_spriteAppearances.getSpriteImage(4);
        return image != nullptr;
    });
    EXPECT_GT(outcome.runs, 0u);
}

namespace {

// Structure, keys of the catalogue and numbers at the edges: 4294967296 is 2^32, -2147483649 is
// one below the smallest 32-bit int, and 1e400 is too large for a double.
const std::vector<std::string> JsonTokens = {"{", "}", "[", "]", ",", ":", "\"type\"", "\"sprite\"", "\"appearances\"",
                                             "\"file\"", "\"lastspriteid\"", "4294967296", "-2147483649", "1e400", "-0.5",
                                             "true", "null", "\"\"", "99999999999999999999"};

// Every place of a catalogue type's grid lies in its sprite list.
void expectGridInsideSprites(int category)
{
    for (const ThingTypePtr& type : g_things.getThingTypes(category)) {
        const auto& sprites = type->getSprites();
        ASSERT_LE(sprites.size(), 4096u);
        // With a dimension of 0 there is no last place to ask for, as 0 - 1 would give -1, so such
        // types are passed over.
        if (type->isNull() || sprites.empty() || type->getLayers() == 0 || type->getNumPatternX() == 0 ||
            type->getNumPatternY() == 0 || type->getNumPatternZ() == 0)
            continue;
        // The highest layer, patterns and phase give the largest index of the grid, so if it fits,
        // the smaller ones do too. A type with 0 phases is treated as having one.
        const int last = type->getSpriteIndex(-1, -1, type->getLayers() - 1, type->getNumPatternX() - 1, type->getNumPatternY() - 1,
                                              type->getNumPatternZ() - 1, std::max(type->getAnimationPhases(), 1) - 1);
        // The cast turns a negative index into a huge number, so that fails here as well.
        EXPECT_LT(static_cast<size_t>(last), sprites.size()) << "type " << type->getId();
    }
}

} // namespace

TEST_F(ThingsFuzzTest, CatalogueListsLoadOrAreRefused)
{
    useVersion(1340);
    // Empty bytes are a valid, empty protobuf message, so the seeds can name this file and get
    // past it.
    writeFile("appearances.pb", "");
    // The second seed has an object where the first has a list, a fraction and a boolean for
    // numbers, and the largest int as its last id.
    const std::vector<std::string> seeds{
        assetgen::catalogueList({{"a.lzma", 0, 1, 144}, {"b.lzma", 35, 145, 145}}, "appearances.pb", "staticdata.pb"),
        R"({"x": {"type": "sprite", "file": "f", "spritetype": 1.5, "firstspriteid": true, "lastspriteid": 2147483647},
            "y": {"type": "appearances", "file": "appearances.pb"}})"};
    fuzzing::Mutator mutator(fuzzing::seed(), JsonTokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        writeFile("catalog-content.json", input);
        const bool loaded = g_things.loadAppearances("/");
        // Checked for refused lists too. A sheet must not claim more ids than it has cells: from 1
        // with 144 cells the last may be 1 + 144 - 1 = 144. The sum is made in 64 bits, as it
        // could overflow an int.
        for (const SpriteSheetPtr& sheet : g_spriteAppearances.getSheets())
            EXPECT_LE(int64_t{sheet->lastId}, int64_t{sheet->firstId} + sheet->getSpritesPerSheet() - 1);
        return loaded;
    });
    EXPECT_GT(outcome.runs, 0u);
}

TEST_F(ThingsFuzzTest, AppearanceCataloguesLoadOrAreRefused)
{
    useVersion(1340);
    writeFile("catalog-content.json", assetgen::catalogueList({{"a.lzma", 0, 1, 144}, {"b.lzma", 1, 145, 216}}, "appearances.pb"));
    assetgen::writeCatalogueSet(m_dir.file("set"));
    namespace appearances = korvalin::protobuf::appearances;
    // Two groups of different shape with four sprites each: idle 2 * 1 * 1 * 2, moving 1 * 2 * 1 *
    // 1 over two phases.
    appearances::Appearances mixed;
    assetgen::addAppearance(mixed.mutable_outfit(), 2,
                            {{appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE, 2, 1, 1, 2, {1, 2, 3, 4}, {}},
                             {appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING, 1, 2, 1, 1, {5, 6, 7, 8}, {{1, 2}, {3, 4}}}});
    const std::vector<std::string> seeds{readFile(m_dir.file("set/appearances.pb")), mixed.SerializeAsString(),
                                         assetgen::largeCatalogue(3).SerializeAsString()};
    fuzzing::Mutator mutator(fuzzing::seed(), Tokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        writeFile("appearances.pb", input);
        const bool loaded = g_things.loadAppearances("/");
        if (loaded) {
            for (int category = 0; category < ThingLastCategory; ++category)
                expectGridInsideSprites(category);
        }
        return loaded;
    });
    EXPECT_GT(outcome.runs, 0u);
}

TEST_F(ThingsFuzzTest, FlagsOnlyFilesLoadOrAreRefused)
{
    useVersion(1098, {18, 59, 71});
    writeFile("legacy.dat", datSeeds().front());
    ASSERT_TRUE(g_things.loadDat("/legacy"));
    // Comes after the definition file, which has to be read under its own version and features.
    // That file is loaded once, and the inputs share its types.
    useVersion(1340, {GameFeatures::FeatureLegacyAssets});
    const std::vector<std::string> seeds{assetgen::largeCatalogue(2).SerializeAsString()};
    fuzzing::Mutator mutator(fuzzing::seed(), Tokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        writeFile("flags.dat", input);
        const bool loaded = g_things.loadAppearances("/flags");
        // The null type is shared by lookups of invalid ids, so flags for an unknown id must not
        // end up on it.
        EXPECT_EQ(g_things.getNullThingType()->getFlags(), 0u);
        return loaded;
    });
    EXPECT_GT(outcome.runs, 0u);
}

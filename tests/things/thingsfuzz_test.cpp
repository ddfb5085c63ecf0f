// Mutation fuzzing of the asset readers: definition files, plain sprite
// files and sprite sheets must load or be refused, never crash, hang or
// read outside their data. KVN_FUZZ_SECONDS sets the time per reader.

#include "thingsfixture.h"

#include "common/assetgen.h"
#include "common/fuzzing.h"
#include "common/logcapture.h"
#include "graphics/image.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"

namespace {

const std::vector<std::string> Tokens = {std::string("\0\0", 2), std::string("\xff\xff", 2), std::string("\xff", 1),
                                         std::string("\0\x10\0\0", 4), std::string("\xff\xff\xff\x7f", 4)};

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
    return {assetgen::writeDat(file, assetgen::DatLayout{1098, true, true, true})};
}

} // namespace

class ThingsFuzzTest : public ThingsTest
{
protected:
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
    const auto outcome = fuzzing::run(datSeeds(), mutator, [&](const std::string& input) {
        writeFile("fuzz.dat", input);
        return g_things.loadDat("fuzz");
    });
    EXPECT_GT(outcome.runs, 0u);
}

TEST_F(ThingsFuzzTest, SpriteFilesDecodeOrAreRefused)
{
    useVersion(1098, {18});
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
        for (int id = 0; id <= 4; ++id) {
            if (const ImagePtr image = g_sprites.getSpriteImage(id)) {
                any = true;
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
        g_spriteAppearances.clear();
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 36, 3, "fuzz-sheet"));
        const ImagePtr image = g_spriteAppearances.getSpriteImage(4);
        return image != nullptr;
    });
    EXPECT_GT(outcome.runs, 0u);
}

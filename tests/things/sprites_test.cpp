/*
 * Writes sprite files, archives and sheets into a temporary folder, loads them through the sprite
 * manager or the sprite appearances, and checks the pixels, transparency flags and log lines that
 * come out. Both managers are globals that outlive a test, so the fixtures empty them before the
 * base fixture shuts down the resource manager they read through. Sprite data is decoded when an
 * image is asked for, which is why many bad inputs load without complaint and fail at the first
 * image.
 */
#include "thingsfixture.h"

#include "common/assetgen.h"
#include "common/logcapture.h"
#include "features/gameconfig.h"
#include "graphics/image.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"

using assetgen::Bytes;

namespace {

// Builds one run: the number of transparent pixels, the number of coloured ones, then three bytes
// a colour. No alpha byte is written, so the data suits files read without feature 56.
std::string run(uint32_t transparent, const std::vector<std::array<uint8_t, 3>>& colours)
{
    Bytes bytes;
    bytes.u16(transparent).u16(static_cast<uint32_t>(colours.size()));
    for (const auto& c : colours)
        bytes.u8(c[0]).u8(c[1]).u8(c[2]);
    return bytes.data();
}

// Alpha is the last of a pixel's four bytes, so pixel 3 has it at byte 3 * 4 + 3 = 15. The index
// is not checked against the image.
int alphaAt(const ImagePtr& image, int pixel)
{
    return image->getPixels()[pixel * 4 + 3];
}

} // namespace

class SpriteFileTest : public ThingsTest
{
protected:
    void TearDown() override
    {
        g_sprites.unload();
        ThingsTest::TearDown();
    }
};

TEST_F(SpriteFileTest, SpritesDecodeFromTheirRunsWithTheTransparencyRule)
{
    // Feature 18 goes with the true given to writeSpr below; the next test uses neither. A
    // mismatch would make the loader read the header with the wrong widths.
    useVersion(1098, {18});
    const std::array<uint8_t, 3> red{200, 10, 20};
    // 32 x 32 = 1024 pixels. Each record is its run data.
    const std::vector<std::string> records{
        run(0, std::vector(1024, red)),                 // 1: opaque
        run(4, std::vector(1020, red)),                 // 2: four transparent pixels
        run(5, std::vector(1019, red)),                 // 3: five
        run(0, std::vector(1023, red)),                 // 4: one pixel left unwritten
        run(0, std::vector(1022, red)),                 // 5: two left
        "",                                             // 6: address 0
        run(2000, {red}),                               // 7: transparent past the end
        run(0, std::vector(5000, red)),                 // 8: a run longer than 4096
        run(10, {red, red}).substr(0, 6)};              // 9: data ends inside a run
    writeFile("sprites.spr", assetgen::writeSpr(77, records, true));
    ASSERT_TRUE(g_sprites.loadSpr("sprites"));
    EXPECT_EQ(g_sprites.getSprSignature(), 77u);
    // The count takes in record 6, although it has no data.
    EXPECT_EQ(g_sprites.getSpritesCount(), 9u);

    const ImagePtr opaque = g_sprites.getSpriteImage(1);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->getSize(), Size(32, 32));
    EXPECT_EQ(opaque->getPixels()[0], 200);
    EXPECT_EQ(alphaAt(opaque, 1023), 255);
    EXPECT_FALSE(opaque->isTransparent());

    // Four transparent pixels do not mark a sprite, five do. Of pixels the data never reaches, one
    // is tolerated (record 4) and two mark the sprite (record 5). Record 7 skips 2000 pixels where
    // there are 1024, and must still give an image.
    const std::pair<int, bool> flags[] = {{2, false}, {3, true}, {4, false}, {5, true}, {7, true}};
    for (const auto& [id, transparent] : flags) {
        const ImagePtr image = g_sprites.getSpriteImage(id);
        ASSERT_TRUE(image) << id;
        EXPECT_EQ(image->isTransparent(), transparent) << id;
    }
    // Record 2 skips pixels 0 to 3, so pixel 3 is the last clear one and pixel 4 the first
    // coloured one.
    EXPECT_EQ(alphaAt(g_sprites.getSpriteImage(2), 3), 0);
    EXPECT_EQ(alphaAt(g_sprites.getSpriteImage(2), 4), 255);

    // Ids start at 1, so id 0 names no sprite. It gives a null image, just as a sprite without
    // data does.
    EXPECT_FALSE(g_sprites.getSpriteImage(6));
    EXPECT_FALSE(g_sprites.getSpriteImage(0));
    // The run has 5000 colours for 1024 pixels: writing must stop at the image's end, yet reach
    // pixel 1023.
    const ImagePtr long_run = g_sprites.getSpriteImage(8);
    ASSERT_TRUE(long_run);
    EXPECT_EQ(alphaAt(long_run, 1023), 255) << "4096 pixels fill the whole sprite";
    // Six bytes leave the four of the run's header and two of the first colour's three. The sprite
    // still decodes, but pixel 10, where the coloured run would begin, stays clear.
    const ImagePtr cut = g_sprites.getSpriteImage(9);
    ASSERT_TRUE(cut);
    EXPECT_EQ(alphaAt(cut, 10), 0) << "the run's pixels are not all there";
}

TEST_F(SpriteFileTest, CountWidthAlphaAndBrokenAddresses)
{
    useVersion(1098);
    writeFile("short.spr", assetgen::writeSpr(1, {run(0, {{1, 2, 3}})}, false));
    // The name may carry its .spr ending or leave it out, as the loads below do.
    ASSERT_TRUE(g_sprites.loadSpr("short.spr"));
    EXPECT_EQ(g_sprites.getSpritesCount(), 1u);

    // Feature 56: four bytes a pixel, and an alpha below 255 marks the sprite.
    useVersion(1098, {56});
    writeFile("alpha.spr", assetgen::writeSpr(1, {Bytes().u16(0).u16(1).u8(9).u8(8).u8(7).u8(128).data()}, false));
    ASSERT_TRUE(g_sprites.loadSpr("alpha"));
    const ImagePtr alpha = g_sprites.getSpriteImage(1);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alphaAt(alpha, 0), 128);
    EXPECT_TRUE(alpha->isTransparent());

    // An address past the file's end is a failed read, logged.
    std::string broken = assetgen::writeSpr(1, {run(0, {{1, 2, 3}})}, false);
    // Byte 6 is the first of sprite 1's address, after a four-byte signature and a two-byte count.
    // With 0xF0 there the address is at least 240, more than this small file holds.
    broken[6] = char(0xF0);
    writeFile("broken.spr", broken);
    // Loading still succeeds, since the address is not followed until the image is asked for.
    ASSERT_TRUE(g_sprites.loadSpr("broken"));
    LogCapture log;
    EXPECT_FALSE(g_sprites.getSpriteImage(1));
    EXPECT_NE(log.text().find("Failed to get sprite id 1: "), std::string::npos) << log.text();

    EXPECT_FALSE(g_sprites.loadSpr("missing"));
}

TEST_F(SpriteFileTest, ArchivesNeedLargeSpritesAndAValidHeader)
{
    const assetgen::Pixels blue = assetgen::solidSprite(32, 0, 0, 255);
    writeFile("things.cwm", assetgen::writeCwm(2, {{"1.png", assetgen::encodePng(32, 32, blue)}, {"2", "not a png"}}));
    writeFile("things.spr", assetgen::writeSpr(1, {run(0, {{1, 2, 3}})}, true));
    LogCapture log;
    EXPECT_FALSE(g_sprites.loadSpr("things")) << "an archive beats the plain file, and needs 64-pixel sprites";
    EXPECT_NE(log.text().find("Change your sprite size to 64x64 or larger for CWM support 'things'"), std::string::npos)
        << log.text();
    // The manager counts as holding an archive even though the load was refused.
    EXPECT_TRUE(g_sprites.isCwm());
}

// Clears the global sheet list before and after a test, so that a sheet left by another test
// cannot answer for an id here.
class SpriteSheetTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        g_spriteAppearances.clear();
        g_spriteAppearances.setPath(m_dir.path().string() + "/");
    }
    void TearDown() override
    {
        g_spriteAppearances.clear();
        ThingsTest::TearDown();
    }
    void addSheet(int first, int last, int layout, const std::string& file)
    {
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(first, last, layout, file));
    }
};

TEST_F(SpriteSheetTest, SpritesAreCutFromTheirCellWithMagentaTransparent)
{
    assetgen::Pixels pixels = assetgen::blankSheet();
    assetgen::fillSheetCell(pixels, 64, 64, 0, 10, 20, 30);
    assetgen::fillSheetCell(pixels, 64, 64, 7, 200, 100, 50);
    // The magenta is written with 90 as its last value, but its alpha must read back as 0: the
    // colour decides, not the stored alpha.
    assetgen::fillSheetCell(pixels, 64, 64, 8, 255, 0, 255, 90);
    writeFile("sheet-a", assetgen::writeSheet(pixels));
    // The temporary folder is a search path of the resource manager, so the sheet lies at its
    // root. This replaces the disk path from SetUp.
    g_spriteAppearances.setPath("/");
    // Layout 3 has 64 x 64 cells, 36 to a sheet, which ids 100 to 135 fill exactly. Cell 7 is
    // therefore id 107 and cell 8 is id 108.
    addSheet(100, 135, 3, "sheet-a");
    addSheet(136, 200, 0, "sheet-missing");

    const ImagePtr first = g_spriteAppearances.getSpriteImage(100);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getSize(), Size(64, 64));
    EXPECT_EQ(first->getPixels()[0], 10);
    EXPECT_FALSE(first->isTransparent());

    const ImagePtr seventh = g_spriteAppearances.getSpriteImage(107);
    ASSERT_TRUE(seventh);
    EXPECT_EQ(seventh->getPixels()[0], 200);
    // Byte (63 * 64 + 63) * 4 + 1 = 16381 is the green of the last pixel, so the cell was cut out
    // to its far corner.
    EXPECT_EQ(seventh->getPixels()[(63 * 64 + 63) * 4 + 1], 100);

    const ImagePtr magenta = g_spriteAppearances.getSpriteImage(108);
    ASSERT_TRUE(magenta);
    EXPECT_EQ(magenta->getPixels()[3], 0);
    EXPECT_TRUE(magenta->isTransparent());

    // A missing sheet is never logged and never asked for again.
    LogCapture log;
    bool isLoading = false;
    // Id 140 belongs to the second sheet, whose file does not exist. The caller is told that it is
    // loading, not that it failed; id 999 below belongs to no sheet.
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(140, isLoading));
    EXPECT_TRUE(isLoading);
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(140));
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(999));
    EXPECT_EQ(log.text(), "");
}

TEST_F(SpriteSheetTest, OutOfBoundsAndCorruptSheetsAreLoggedEachTime)
{
    writeFile("sheet-a", assetgen::writeSheet(assetgen::blankSheet()));
    std::string corrupt = assetgen::writeSheet(assetgen::blankSheet());
    // Half of the compressed data is cut off, so the sheet's file is found but cannot be unpacked.
    corrupt.resize(corrupt.size() / 2);
    writeFile("sheet-b", corrupt);
    g_spriteAppearances.setPath("/");
    // The sheet claims 40 ids but has 36 cells, at offsets 0 to 35. Id 37 has offset 37 - 1 = 36
    // and is the first one outside.
    addSheet(1, 40, 3, "sheet-a");
    addSheet(41, 50, 3, "sheet-b");

    LogCapture log;
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(37));
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(41));
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(42));
    const std::string text = log.text();
    EXPECT_NE(text.find("Sprite id 37 is out of bounds for sheet sheet-a (offset 36, max 36)"), std::string::npos) << text;
    size_t failures = 0;
    // Ids 41 and 42 each try the corrupt sheet and log a line. The first search also asks for the
    // LZMA cause; the later ones start one character past the last match, so no line is counted
    // twice.
    for (size_t at = text.find("Failed to load single sprite sheet 'sheet-b': LZMA decompression failed"); at != std::string::npos;
         at = text.find("Failed to load single sprite sheet 'sheet-b'", at + 1))
        ++failures;
    EXPECT_EQ(failures, 2u) << text;
}

TEST_F(SpriteSheetTest, LayoutsGiveTheirSpriteSizes)
{
    // Layout 36 lies beyond the largest one, 35, and falls back to 32 x 32.
    const std::pair<int, Size> layouts[] = {{0, {32, 32}}, {1, {32, 64}}, {2, {64, 32}}, {3, {64, 64}},
                                            {7, {32, 384}}, {12, {96, 32}}, {35, {384, 384}}, {36, {32, 32}}};
    for (const auto& [layout, size] : layouts)
        EXPECT_EQ(SpriteSheet(1, 1, layout, "x").getSpriteSize(), size) << layout;
    // A sheet is 384 pixels a side, so 32-pixel sprites give 12 * 12 = 144 cells.
    EXPECT_EQ(SpriteSheet(1, 1, 0, "x").getSpritesPerSheet(), 144);
    EXPECT_EQ(SpriteSheet(1, 1, 35, "x").getSpritesPerSheet(), 1);
}

TEST_F(SpriteSheetTest, NewProtocolVersionsTakeEverySpriteFromTheSheets)
{
    assetgen::Pixels pixels = assetgen::blankSheet();
    assetgen::fillSheetCell(pixels, 32, 32, 0, 1, 2, 3);
    writeFile("sheet-a", assetgen::writeSheet(pixels));
    g_spriteAppearances.setPath("/");
    addSheet(1, 144, 0, "sheet-a");
    useVersion(1098, {18});
    writeFile("plain.spr", assetgen::writeSpr(1, {run(0, std::vector(1024, std::array<uint8_t, 3>{9, 9, 9}))}, true));
    ASSERT_TRUE(g_sprites.loadSpr("plain"));
    EXPECT_EQ(g_sprites.getSpriteImage(1)->getPixels()[0], 9);

    // The source is chosen anew at each call: id 1 gives 9 from the plain file, 1 from the sheet
    // once the protocol is 1281, and 9 again with feature 100.
    g_gameFeatures.setProtocolVersion(1281);
    EXPECT_EQ(g_sprites.getSpriteImage(1)->getPixels()[0], 1);
    g_gameFeatures.enableFeature(100);
    EXPECT_EQ(g_sprites.getSpriteImage(1)->getPixels()[0], 9);
    // This fixture's TearDown clears the sheets alone, so the plain file has to be unloaded here.
    g_sprites.unload();
}

// Raises the sprite size to the 64 pixels that archives need, for the time of one test.
class ArchiveTest : public SpriteFileTest
{
protected:
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        useSpriteSize(64);
    }
    void TearDown() override
    {
        // Must come before the base TearDown, which closes the resource manager that the setup
        // file is read through. Without it, later tests would run with 64-pixel sprites.
        useSpriteSize(32);
        SpriteFileTest::TearDown();
    }
    void useSpriteSize(int size)
    {
        writeFile("data/setup.kzml", "game\n  sprite-size: " + std::to_string(size) + "\n");
        g_gameConfig.init();
        ASSERT_EQ(g_gameConfig.getSpriteSize(), size);
    }
};

TEST_F(ArchiveTest, EntriesDecodeAsPngOrAreRefusedWithinTheFile)
{
    const assetgen::Pixels blue = assetgen::solidSprite(64, 0, 0, 255);
    // An entry's id is the number its name starts with, so "8-broken" is sprite 8.
    std::string archive = assetgen::writeCwm(3, {{"7.png", assetgen::encodePng(64, 64, blue)}, {"8-broken", "not a png"}, {"9", "xyz"}});
    // Entry 9 claims far more bytes than the file holds.
    const size_t sizeField = archive.find("9") - 2 - 4;
    archive[sizeField + 3] = 0x10;
    writeFile("things.cwm", archive);
    ASSERT_TRUE(g_sprites.loadSpr("things"));
    EXPECT_TRUE(g_sprites.isCwm());
    EXPECT_EQ(g_sprites.getSpritesCount(), 3u);
    const ImagePtr image = g_sprites.getSpriteImage(7);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(64, 64));
    EXPECT_EQ(image->getPixels()[2], 255);
    LogCapture log;
    // Data that is no PNG, a size past the end and an id the archive lacks give a null image each,
    // while entry 7 stays readable.
    EXPECT_FALSE(g_sprites.getSpriteImage(8));
    EXPECT_FALSE(g_sprites.getSpriteImage(9));
    EXPECT_FALSE(g_sprites.getSpriteImage(10));
    EXPECT_NE(log.text().find("Failed to get sprite id 9: "), std::string::npos) << log.text();
}

TEST_F(ArchiveTest, BrokenHeadersAreRefused)
{
    struct Case
    {
        std::string archive;
        std::string message;
    };
    std::string wrongVersion = assetgen::writeCwm(1, {{"1", "x"}});
    wrongVersion[0] = 2;
    std::string hugeIndex = assetgen::writeCwm(1, {{"1", "x"}});
    // Byte 0 above is the version; byte 6 belongs to the index size, and 0x7F makes it far larger
    // than the file.
    hugeIndex[6] = 0x7F;
    // The first argument of writeCwm is the sprite count, so the second case is refused for its
    // count of 0 although an entry follows.
    const Case cases[] = {{wrongVersion, "Invalid CWM file version - things.cwm"},
                          {assetgen::writeCwm(0, {{"1", "x"}}), "Failed to load sprites from 'things.cwm' - no sprites"},
                          {hugeIndex, "Failed to load sprites from 'things.cwm': the index of"}};
    for (const Case& c : cases) {
        writeFile("things.cwm", c.archive);
        LogCapture log;
        EXPECT_FALSE(g_sprites.loadSpr("things"));
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
    }
    writeFile("things.cwm", assetgen::writeCwm(1, {{"sprite", "x"}}));
    // The id is read with stoi, whose exception passes through loadSpr to the caller, unlike the
    // cases above, which log and return false.
    try {
        g_sprites.loadSpr("things");
        ADD_FAILURE() << "a name without its id is no archive entry";
    } catch (const std::invalid_argument& e) {
        // The text comes from the platform's C++ library; other standard libraries word it
        // differently.
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
}

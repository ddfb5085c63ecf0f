/*
 * Checks how GameConfig fills its values from /data/setup.kzml and picks font names from that file
 * and the graphics options in config.ini. Each test writes the files it needs, then runs init()
 * and, for fonts, loadFonts(). Outcomes that no getter shows, such as a failed read or a font that
 * was looked up but not found, are read from the captured log. The graphics options live in the
 * global g_configs, so they have to be blanked after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/logcapture.h"
#include "features/gameconfig.h"
#include "graphics/fontmanager.h"
#include "resources/resourcetest.h"
#include "settings/configmanager.h"

namespace {

using resourcetest::ResourcesTest;

class GameConfigTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        ASSERT_TRUE(g_resources.addSearchPath(dir()));
    }

    void TearDown() override
    {
        // No graphics option stays for the next test.
        writeConfig("[font]\nwidget=\nstatic-text=\nanimated-text=\ncreature-text=\nitem-count=\n");
        // Blanking the file is not enough: g_configs outlives the test and keeps the option values
        // it loaded until it reads the file again.
        g_configs.loadGraphicsOptions();
        ResourcesTest::TearDown();
    }

    void writeSetup(const std::string& text) { writeFile(root() / "data" / "setup.kzml", text); }
    void writeConfig(const std::string& text) { writeFile(root() / "config.ini", text); }
};

TEST_F(GameConfigTest, WithoutASetupFileEveryValueKeepsItsDefault)
{
    GameConfig config;
    // The capture has to exist before init(), since the failed read is logged during that call.
    LogCapture log;
    config.init();
    EXPECT_NE(log.text().find("ERROR: Failed to read config kzml '/data/setup.kzml': "), std::string::npos) << log.text();
    EXPECT_EQ(config.getSpriteSize(), 32);
    EXPECT_EQ(config.getLastSupportedVersion(), 1511);
    EXPECT_EQ(config.getMapViewportWidth(), 8);
    EXPECT_EQ(config.getMapViewportHeight(), 6);
    EXPECT_EQ(config.getMapMaxZ(), 15);
    EXPECT_EQ(config.getMapSeaFloor(), 7);
    EXPECT_EQ(config.getMapUndergroundFloor(), 2);
    EXPECT_EQ(config.getTileMaxThings(), 10);
    EXPECT_TRUE(config.isForcingNewWalkingFormula());
    EXPECT_TRUE(config.isUseCropSizeForUIDraw());
    EXPECT_EQ(config.getShieldBlinkTicks(), 500);
    EXPECT_EQ(config.getEffectTicksPerFrame(), 75);
    EXPECT_EQ(config.getMinStaticTextDuration(), 3000);
    EXPECT_EQ(config.getTypingIcon(), "/images/game/console/typing");
    EXPECT_EQ(config.getWidgetTextFontName(), "") << "no font before loadFonts";
}

TEST_F(GameConfigTest, SectionsSetTheirOwnKeysAndTheLastOfTwoWins)
{
    // The sprite size appears three times: 64, then 48 in the same section, then 16 under another
    // top-level node. The result is 48, so the later duplicate wins and nodes outside game are not
    // read. The unknown key must not stop the reading, and diagonal-walk-speed sits under both
    // creature and player to show that equal names in different sections stay apart.
    writeSetup("game\n"
               "  sprite-size: 64\n"
               "  draw-typing: true\n"
               "  sprite-size: 48\n"
               "  map\n"
               "    viewport: 10 7\n"
               "    underground-floor: 8\n"
               "  creature\n"
               "    diagonal-walk-speed: 2.5\n"
               "    shield-blink-ticks: 250\n"
               "  player\n"
               "    diagonal-walk-speed: 1.5\n"
               "  render\n"
               "    missile-ticks-per-frame: 60\n"
               "  tile\n"
               "    max-things: 12\n"
               "  unknown: 1\n"
               "other\n"
               "  sprite-size: 16\n");
    GameConfig config;
    config.init();
    EXPECT_EQ(config.getSpriteSize(), 48);
    EXPECT_TRUE(config.isDrawingTyping());
    EXPECT_EQ(config.getMapViewportWidth(), 10);
    EXPECT_EQ(config.getMapViewportHeight(), 7);
    EXPECT_EQ(config.getMapUndergroundFloor(), 8);
    EXPECT_EQ(config.getCreatureDiagonalWalkSpeed(), 2.5);
    EXPECT_EQ(config.getPlayerDiagonalWalkSpeed(), 1.5);
    EXPECT_EQ(config.getShieldBlinkTicks(), 250);
    EXPECT_EQ(config.getMissileTicksPerFrame(), 60);
    EXPECT_EQ(config.getTileMaxThings(), 12);
    // Neither this key nor max-z is in the file, so a section that is present, such as map, still
    // leaves its unnamed values at their defaults.
    EXPECT_EQ(config.getLastSupportedVersion(), 1511);
    EXPECT_EQ(config.getMapMaxZ(), 15);
}

TEST_F(GameConfigTest, AValueThatDoesNotCastStopsTheReadingThere)
{
    // The bad value sits between two good ones: 64 is already stored when "deep" fails to cast to
    // a number, and 12 is never reached. A failed read therefore leaves a mix of file values and
    // defaults, with no rollback.
    writeSetup("game\n  sprite-size: 64\n  map\n    max-z: deep\n  tile\n    max-things: 12\n");
    GameConfig config;
    LogCapture log;
    config.init();
    EXPECT_NE(log.text().find("ERROR: Failed to read config kzml '/data/setup.kzml': "), std::string::npos) << log.text();
    EXPECT_EQ(config.getSpriteSize(), 64) << "what came before stays";
    EXPECT_EQ(config.getMapMaxZ(), 15);
    EXPECT_EQ(config.getTileMaxThings(), 10) << "what came after keeps its default";
}

TEST_F(GameConfigTest, GraphicsOptionsNameTheFontsOverTheSetupFile)
{
    writeSetup("font\n  widget: file-widget\n  static-text: file-static\n");
    // One option is filled and one is empty, while the setup file names both fonts, so a single
    // run shows the override and the fallback.
    writeConfig("[font]\nwidget=option-widget\nstatic-text=\n");
    g_configs.loadGraphicsOptions();
    GameConfig config;
    config.init();
    // Started after init(), so the counts below cover the messages of loadFonts() alone.
    LogCapture log;
    config.loadFonts();
    EXPECT_EQ(log.count("font 'option-widget' not found"), 1u) << log.text();
    EXPECT_EQ(log.count("font 'file-static' not found"), 1u) << "an empty option does not override";
    // Neither file names this font, so it is the built-in default of a role that was left unset.
    EXPECT_EQ(log.count("font 'verdana-8px-rounded' not found"), 1u);
}

// Their messages are at debug level, which the logger does not write: what
// shows is that each descriptor is then looked up by its whole text.
TEST_F(GameConfigTest, FontDescriptorsWithBadNumbersStayNames)
{
    // Each descriptor breaks in its own way: a size of 0, a size that is no number, nothing after
    // the bar, and an empty field ahead of a valid 12.
    writeSetup("font\n"
               "  widget: Sans|0\n"
               "  static-text: Sans|big\n"
               "  animated-text: Sans|\n"
               "  creature-text: Sans||12\n");
    GameConfig config;
    config.init();
    LogCapture log;
    config.loadFonts();
    EXPECT_EQ(log.count("font 'Sans|0' not found"), 1u) << log.text();
    EXPECT_EQ(log.count("font 'Sans|big' not found"), 1u);
    EXPECT_EQ(log.count("font 'Sans|' not found"), 1u) << "one field before the final bar is a name";
    EXPECT_EQ(log.count("font 'Sans||12' not found"), 1u) << "an empty field counts: no size";
    // The count covers the whole global font manager, so a font left there by an earlier test
    // would fail this as well.
    EXPECT_EQ(g_fonts.getFonts().size(), 0u) << "nothing was imported";
}

} // namespace

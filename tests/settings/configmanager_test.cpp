/*
 * Tests the manager that hands out shared Config objects by file name, owns one settings object
 * and reads font and atlas options from config.ini. Loading or creating a listed name returns the
 * same object, and a file that fails to parse is not listed. The settings object exists between
 * init and terminate; loadSettings fills it in place, and terminate saves it while the other
 * configs are only unloaded. Several tests capture the log, since failures are reported there as
 * well as by null or false.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kzml/kzmltesting.h"

#include "settings/configmanager.h"
#include "stdext/exception.h"
#include "stdext/geometry.h"

using kzmltest::VirtualFiles;

TEST(ConfigManagerTest, CreateSetSaveLoadRoundTrip)
{
    VirtualFiles files;
    {
        // Lives in its own scope, so the second manager below knows no configs and has to read the
        // file.
        ConfigManager configs;
        const ConfigPtr created = configs.create("/game.kzml");
        ASSERT_NE(created, nullptr);
        // Creating writes the file at once, here as an empty document.
        EXPECT_EQ(files.read("game.kzml"), "\n");
        EXPECT_EQ(configs.create("/game.kzml"), created);
        EXPECT_EQ(configs.get("/game.kzml"), created);

        created->setValue("name", "Hero");
        created->setList("recent", {"one", "two"});
        KZMLNodePtr window = KZMLNode::create("window");
        // Stored as plain text and turned into Size(300, 200) only when valueAt<Size> reads it
        // back.
        window->addChild(KZMLNode::create("size", "300 200"));
        created->setNode("window", window);
        EXPECT_TRUE(created->save());
    }

    ConfigManager configs;
    const ConfigPtr loaded = configs.load("/game.kzml");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getValue("name"), "Hero");
    EXPECT_EQ(loaded->getList("recent"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(loaded->getNode("window")->valueAt<Size>("size"), Size(300, 200));

    // Loaded once: later changes on disk are not read again.
    files.write("game.kzml", "name: Other\n");
    EXPECT_EQ(configs.load("/game.kzml"), loaded);
    EXPECT_EQ(loaded->getValue("name"), "Hero");
}

TEST(ConfigManagerTest, MissingEmptyAndUnknownNames)
{
    VirtualFiles files;
    ConfigManager configs;
    configs.init();
    EXPECT_EQ(configs.load("/nothing.kzml"), nullptr);
    EXPECT_EQ(configs.get("/nothing.kzml"), nullptr);
    // Unlike create, a load that finds no file must not make one.
    EXPECT_FALSE(files.exists("nothing.kzml"));
    EXPECT_FALSE(configs.unload("/nothing.kzml"));

    // Both ways of loading must refuse an empty name with the same message.
    for (const auto& attempt : std::vector<std::function<ConfigPtr()>>{
             [&] { return configs.load(""); }, [&] { return configs.loadSettings(""); }}) {
        LogCapture log;
        EXPECT_EQ(attempt(), nullptr);
        EXPECT_EQ(log.text(), "ERROR: Must provide a configuration file to load.\n");
    }

    files.write("a.kzml", "x: 1\n");
    const ConfigPtr a = configs.load("/a.kzml");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(configs.unload("/a.kzml"));
    EXPECT_EQ(configs.get("/a.kzml"), nullptr);
    // The test still holds the object after unload, but its document is gone, so lookups give an
    // empty text.
    EXPECT_EQ(a->getValue("x"), "");
    // As `a` is still held, a new object cannot have the same address, so the comparison proves
    // that the file was loaded afresh.
    EXPECT_NE(configs.load("/a.kzml"), a);
}

TEST(ConfigManagerTest, UnparsableFilesAreNotListedNorOverwrittenByCreate)
{
    VirtualFiles files;
    files.write("bad.kzml", "\tbad\n");
    ConfigManager configs;
    {
        LogCapture log;
        EXPECT_EQ(configs.load("/bad.kzml"), nullptr);
        EXPECT_NE(log.text().find("ERROR: Unable to parse configuration file '/bad.kzml': "), std::string::npos);
    }
    EXPECT_EQ(configs.get("/bad.kzml"), nullptr);

    LogCapture log;
    // Creating over a broken file gives a usable config but leaves the file alone. Only the save
    // replaces it, after keeping the old text as .bak.
    const ConfigPtr created = configs.create("/bad.kzml");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getFileName(), "/bad.kzml");
    EXPECT_EQ(files.read("bad.kzml"), "\tbad\n");
    created->setValue("fresh", "1");
    EXPECT_TRUE(created->save());
    EXPECT_EQ(files.read("bad.kzml.bak"), "\tbad\n");
    EXPECT_EQ(files.read("bad.kzml"), "fresh: 1\n");
}

TEST(ConfigManagerTest, SettingsSurviveAFailedLoadAndAreSavedAtTermination)
{
    VirtualFiles files;
    files.write("settings.kzml", "volume: 80\n");
    files.write("broken.kzml", "a\n      b\n");
    files.write("other.kzml", "x: 1\n");

    ConfigManager configs;
    // The settings object is made by init, so before it there is none.
    EXPECT_EQ(configs.getSettings(), nullptr);
    configs.init();
    const ConfigPtr settings = configs.getSettings();
    ASSERT_NE(settings, nullptr);
    // The file is loaded into the existing object, so pointers taken earlier stay valid.
    EXPECT_EQ(configs.loadSettings("/settings.kzml"), settings);
    EXPECT_EQ(settings->getValue("volume"), "80");

    // The failed load still takes the name: saving writes the previous
    // content there, after keeping the unreadable file.
    {
        LogCapture log;
        EXPECT_EQ(configs.loadSettings("/broken.kzml"), nullptr);
    }
    EXPECT_EQ(settings->getFileName(), "/broken.kzml");
    settings->setValue("volume", "90");
    {
        LogCapture log;
        configs.saveSettings();
    }
    EXPECT_EQ(files.read("broken.kzml.bak"), "a\n      b\n");
    EXPECT_EQ(files.read("broken.kzml"), "volume: 90\n");

    const ConfigPtr other = configs.load("/other.kzml");
    // Changed but not saved, to show that terminate writes the settings only: the file keeps x at
    // 1.
    other->setValue("x", "2");
    settings->setValue("volume", "100");
    configs.terminate();
    EXPECT_EQ(configs.getSettings(), nullptr);
    EXPECT_EQ(files.read("broken.kzml"), "volume: 100\n");
    EXPECT_EQ(files.read("other.kzml"), "x: 1\n");
    // The object outlives the manager's list through this pointer, but it was unloaded and has
    // lost its name.
    EXPECT_EQ(other->getFileName(), "");
    EXPECT_EQ(configs.get("/other.kzml"), nullptr);
}

TEST(ConfigManagerTest, ASettingsNameTheFilesRefuseFailsItsSavesWithoutThrowing)
{
    VirtualFiles files;
    ConfigManager configs;
    configs.init();
    // The refusal reaches the script; the name stays, as for any failed load.
    const std::string name("/settings.kzml\0.txt", 19);
    EXPECT_THROW(configs.loadSettings(name), stdext::exception);
    ASSERT_EQ(configs.getSettings()->getFileName(), name);

    LogCapture log;
    EXPECT_FALSE(configs.getSettings()->save());
    // Termination saves the settings: a throw there would end the program
    // before the later steps of its shutdown.
    EXPECT_NO_THROW(configs.terminate());
    // One error from the direct save and one from the save inside terminate.
    EXPECT_EQ(log.lines().size(), 2u) << log.text();
    EXPECT_NE(log.text().find("ERROR: Unable to save configuration file '/settings.kzml\\0.txt': invalid file name"),
              std::string::npos)
        << log.text();
    // A name cut at the zero byte would have written this file.
    EXPECT_FALSE(files.exists("settings.kzml"));
}

TEST(ConfigManagerTest, GraphicsOptionsFromConfigIni)
{
    VirtualFiles files;
    // Sizes are kept in 16 bits, so larger numbers wrap: 70000 - 65536 = 4464, and -1 becomes
    // 65535. A maxAtlasSize of 1024 comes out as 2048, while the wrapped 4464 stays as it is. A
    // text that is no number leaves the default of 8192, and a stray line before the first section
    // does not stop the parsing.
    const struct
    {
        const char* ini;
        uint16_t maxAtlas, mapAtlas, foregroundAtlas;
        const char* widgetFont;
    } cases[] = {
        {"[graphics]\nmaxAtlasSize=1024\n", 2048, 0, 2048, ""},
        {"[graphics]\nmaxAtlasSize = 4096\nmapAtlasSize=-1\nforegroundAtlasSize=70000\n", 4096, 65535, 4464, ""},
        {"[graphics]\nmaxAtlasSize=70000\n", 4464, 0, 2048, ""},
        {"no section line\n[graphics]\nmapAtlasSize=512\n[font]\nwidget=verdana-11px\n", 8192, 512, 2048, "verdana-11px"},
        {"[graphics]\nmaxAtlasSize=big\n", 8192, 0, 2048, ""},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file and uses a new manager, so no option carries over.
        files.write("config.ini", c.ini);
        ConfigManager configs;
        configs.init();
        EXPECT_EQ(configs.getMaxAtlasSize(), c.maxAtlas) << c.ini;
        EXPECT_EQ(configs.getMapAtlasSize(), c.mapAtlas) << c.ini;
        EXPECT_EQ(configs.getForegroundAtlasSize(), c.foregroundAtlas) << c.ini;
        EXPECT_EQ(configs.getWidgetFont(), c.widgetFont) << c.ini;
    }

    files.write("config.ini",
                "[font]\nwidget=w\nstatic-text=s\nanimated-text=a\ncreature-text=c\nitem-count=i\n");
    ConfigManager fonts;
    // Reads config.ini directly, without init, so no settings object is needed for the options.
    fonts.loadGraphicsOptions();
    // Each font has its own letter, so two swapped keys would change the joined text.
    EXPECT_EQ(fonts.getWidgetFont() + fonts.getStaticTextFont() + fonts.getAnimatedTextFont() +
                  fonts.getCreatureTextFont() + fonts.getItemCountFont(),
              "wsaci");
}

TEST(ConfigManagerTest, MissingConfigIniKeepsTheDefaultsAndSaysSo)
{
    VirtualFiles files;
    ConfigManager configs;
    // Must exist before init, which is what logs the missing file.
    LogCapture log;
    configs.init();
    const std::string logged = log.text();
    EXPECT_TRUE(logged.starts_with("ERROR: Failed to parse public config 'config.ini': ")) << logged;
    EXPECT_EQ(configs.getMaxAtlasSize(), 8192);
    EXPECT_EQ(configs.getMapAtlasSize(), 0);
    EXPECT_EQ(configs.getForegroundAtlasSize(), 2048);
    EXPECT_EQ(configs.getItemCountFont(), "");
}

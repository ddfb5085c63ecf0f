/*
 * Checks how static data files become the global race catalogue, how races are looked up by id and
 * by part of a name, and how a race looks in Lua. A test builds a protobuf message, writes it next
 * to a list file in a temporary folder, calls load() and then queries g_races. The catalogue
 * outlives each test and a failed load keeps its contents, so the fixture has to empty it with a
 * successful load at the end.
 */
#include <gtest/gtest.h>

#include "common/assetgencatalogue.h"
#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "resources/resourcemanager.h"
#include "world/racecatalogue.h"
#include "world/racedataluacasts.h"

namespace staticdata = korvalin::protobuf::staticdata;

// Static-data files in a temporary folder, the search path's root.
class RaceCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("world_tests");
        // The folder becomes the root of the search path, which is why the loads below ask for
        // "/".
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        writeList();
    }
    void TearDown() override
    {
        // Each test starts from no races.
        writeList();
        // The list file is rewritten first because a test may have replaced it. The load must come
        // before terminate(), while the files can still be found through the search path.
        writeStaticData({});
        EXPECT_TRUE(g_races.loadStaticData("/"));
        g_resources.terminate();
    }

    // A later entry names the file.
    void writeList()
    {
        // No test writes old.pb, so a load that took the first matching entry would fail.
        writeFile(m_dir.file("catalog-content.json"),
                  R"([{"type": "appearances", "file": "a.pb"}, {"type": "staticdata", "file": "old.pb"},
                      {"type": "staticdata", "file": "staticdata.pb"}])");
    }
    // A message without fields serialises to zero bytes, so an empty file is a valid catalogue
    // with no races.
    void writeStaticData(const staticdata::Staticdata& data) { writeFile(m_dir.file("staticdata.pb"), data.SerializeAsString()); }
    bool load()
    {
        // The capture lasts for this one load, so m_log holds the messages of the latest call
        // alone.
        LogCapture log;
        const bool loaded = g_races.loadStaticData("/");
        m_log = log.text();
        return loaded;
    }

    TempDir m_dir;
    std::string m_log;
};

TEST_F(RaceCatalogueTest, AnEmptyCatalogueHasNoRaces)
{
    writeStaticData({});
    EXPECT_TRUE(load()) << m_log;
    EXPECT_TRUE(g_races.getRaces().empty());
    // An unknown id does not fail but yields a blank race with id 0, so callers have to compare
    // the id to tell the two apart.
    const RaceData& none = g_races.getRaceData(1);
    EXPECT_EQ(none.raceId, 0u);
    EXPECT_EQ(none.name, "");
    EXPECT_FALSE(none.boss);
}

TEST_F(RaceCatalogueTest, MonstersThenBossesWithTheirOutfits)
{
    staticdata::Staticdata data;
    // Several values are wider than the outfit's fields on purpose and lose their upper bits: look
    // type 0x10015 becomes 0x15, addons 0x103 becomes 3 and body colour 0x155 becomes 0x55.
    staticdata::Creature* rat = assetgen::addRace(data.mutable_monsters(), 21, "Rat", 0x10015);
    rat->mutable_outfit()->set_lookaddons(0x103);
    staticdata::OutfitColors* colours = rat->mutable_outfit()->mutable_colors();
    colours->set_head(19);
    colours->set_body(0x155);
    colours->set_legs(3);
    colours->set_feet(4);
    // This race has both a creature look, 35, and an item look, 3031. The item look wins, and
    // neither the 35 nor the head colour 9 reaches the outfit.
    assetgen::addRace(data.mutable_monsters(), 22, "Golem", 35, 3031)->mutable_outfit()->mutable_colors()->set_head(9);
    data.add_monsters()->set_raceid(23);
    // The boss repeats the id of the rat. Both stay in the list, but a lookup by id returns the
    // first, the monster; the boss is found by its index or its name.
    assetgen::addRace(data.mutable_bosses(), 21, "Rat King", 21);
    writeStaticData(data);
    ASSERT_TRUE(load()) << m_log;

    ASSERT_EQ(g_races.getRaces().size(), 4u);
    const RaceData& first = g_races.getRaceData(21);
    EXPECT_EQ(first.name, "Rat");
    EXPECT_FALSE(first.boss);
    EXPECT_EQ(first.outfit.getLookType(), 0x15);
    EXPECT_EQ(first.outfit.getAddons(), 3);
    EXPECT_EQ(first.outfit.getHead(), 19);
    EXPECT_EQ(first.outfit.getHeadColor(), getOutfitColor(19));
    EXPECT_EQ(first.outfit.getBody(), 0x55);
    EXPECT_EQ(first.outfit.getFeet(), 4);
    EXPECT_EQ(first.outfit.getCategory(), Outfit::NoCategory);

    // An item look leaves the creature look as it is.
    const RaceData& golem = g_races.getRaceData(22);
    EXPECT_EQ(golem.outfit.getItemLookType(), 3031);
    EXPECT_EQ(golem.outfit.getLookType(), 0);
    EXPECT_EQ(golem.outfit.getHead(), 0);
    EXPECT_EQ(g_races.getRaceData(23).outfit, Outfit());
    EXPECT_TRUE(g_races.getRaces()[3].boss);

    const auto names = [](const std::vector<RaceData>& races) {
        std::vector<std::string> out;
        for (const RaceData& race : races)
            out.push_back(race.name);
        return out;
    };
    // An empty search text matches every race, the nameless one included. Otherwise the text may
    // stand anywhere in the name, its case counts, and results keep the order of the list.
    EXPECT_EQ(names(g_races.getRacesByName("")), (std::vector<std::string>{"Rat", "Golem", "", "Rat King"}));
    EXPECT_EQ(names(g_races.getRacesByName("Rat")), (std::vector<std::string>{"Rat", "Rat King"}));
    EXPECT_EQ(names(g_races.getRacesByName("at K")), (std::vector<std::string>{"Rat King"}));
    EXPECT_TRUE(g_races.getRacesByName("rat").empty());
    EXPECT_TRUE(g_races.getRacesByName("Rat King!").empty());
}

TEST_F(RaceCatalogueTest, AFailedLoadKeepsTheRacesItHad)
{
    staticdata::Staticdata data;
    assetgen::addRace(data.mutable_monsters(), 5, "Bat", 1);
    writeStaticData(data);
    ASSERT_TRUE(load());

    // Both bytes announce a further byte, so the number they begin never ends and the message
    // cannot be parsed.
    writeFile(m_dir.file("staticdata.pb"), "\xff\xff");
    EXPECT_FALSE(load());
    EXPECT_EQ(m_log, "ERROR: Failed to load '/' (StaticData): Couldn't parse staticdata lib.\n");
    EXPECT_EQ(g_races.getRaceData(5).name, "Bat");

    // Here the list file is at fault: the JSON error is caught and logged, and the load returns
    // false rather than throwing.
    writeFile(m_dir.file("catalog-content.json"), R"([{"type": "staticdata", "file": []}])");
    EXPECT_FALSE(load());
    EXPECT_EQ(m_log, "ERROR: Failed to load '/' (StaticData): [json.exception.type_error.302] type must be string, but is array\n");
    writeFile(m_dir.file("catalog-content.json"), R"([{"type": "sprite"}])");
    EXPECT_FALSE(load());
    // No "staticdata" entry: the path itself is read.
    EXPECT_EQ(m_log, "ERROR: Failed to load '/' (StaticData): unable to read file '/': not a file\n");
    // After three different failures the one race from the first load is still there.
    EXPECT_EQ(g_races.getRaces().size(), 1u);
}

TEST_F(RaceCatalogueTest, ARaceInLuaIsATable)
{
    g_lua.init();
    RaceData race;
    // Larger than a signed 32-bit integer can hold, so an id pushed as one would not arrive in Lua
    // unchanged.
    race.raceId = 4000000000u;
    race.name = "Dragon";
    race.outfit.setLookType(34);
    race.boss = true;
    push_luavalue(race);
    g_lua.setGlobal("race");
    g_lua.runBuffer("assert(race.raceId == 4000000000 and race.name == 'Dragon' and race.boss == true)"
                    " assert(race.outfit.type == 34 and race.outfit.head == 0)", "race");
    g_lua.terminate();
}

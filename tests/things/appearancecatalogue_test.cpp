/*
 * Loads asset catalogues written into a temporary folder and checks the resulting thing types,
 * sprite sheets, asset hash and log text. A JSON list names the sheets and the protobuf file, and
 * the loader follows it from one to the other. Results land in the globals g_things and
 * g_spriteAppearances, so the fixture clears the sheets after each test. With the legacy assets
 * feature on, the same call instead lays flags over items that must have been loaded before.
 */
#include "thingsfixture.h"

#include "common/assetgencatalogue.h"
#include "common/logcapture.h"
#include "things/spriteappearances.h"

using assetgen::CatalogueSheet;
namespace appearances = korvalin::protobuf::appearances;

namespace {

constexpr int Initial = appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL;

std::string serialized(const google::protobuf::Message& message)
{
    return message.SerializeAsString();
}

} // namespace

// Fixture for loads at version 1340, with helpers that write the input files and capture the log.
class AppearanceCatalogueTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        // The version is assigned ahead of the base set-up, so that the base already finds 1340
        // there.
        m_version = 1340;
        ThingsTest::SetUp();
        m_prefix = "/";
    }
    void TearDown() override
    {
        // The sheets live in a global and would otherwise still be there in the next test.
        g_spriteAppearances.clear();
        ThingsTest::TearDown();
    }

    // Writes the list and the protobuf file it names. Both are replaced on each call, so a test
    // can load again with other content.
    void writeCatalogue(const appearances::Appearances& catalogue, const std::vector<CatalogueSheet>& sheets = {})
    {
        writeFile("catalog-content.json", assetgen::catalogueList(sheets, "appearances.pb"));
        writeFile("appearances.pb", serialized(catalogue));
    }
    // The load's result and what it logged.
    std::pair<bool, std::string> loadLogged()
    {
        // The capture has to exist before the load, and its text is read while it is still alive.
        LogCapture log;
        const bool loaded = g_things.loadAppearances(m_prefix);
        return {loaded, log.text()};
    }
    // The closing line break is part of the text, so a search for it also fails when the message
    // goes on after the expected words.
    std::string failureOf(const std::string& text) const
    {
        return fmt::format("ERROR: Failed to load '{}' (Appearances): {}\n", m_prefix, text);
    }

    // The temporary folder is the search path's root.
    std::string m_prefix;
};

TEST_F(AppearanceCatalogueTest, SheetsAreListedAndTheSpriteCountFollowsTheLargestLastId)
{
    writeFile("assets.json.sha256", "abc123\n");
    // The largest last id stands in the middle of the list, so taking that of the final sheet
    // would give 301. Ids count from 0, which makes 50000 + 1 sprites.
    writeCatalogue({}, {{"a.lzma", 0, 1, 100}, {"b.lzma", 0, 49900, 50000}, {"c.lzma", 0, 200, 300}});
    const auto [loaded, log] = loadLogged();
    EXPECT_TRUE(loaded) << log;
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 50001u);
    EXPECT_EQ(g_spriteAppearances.getPath(), m_prefix);
    ASSERT_EQ(g_spriteAppearances.getSheets().size(), 3u);
    // Sheets keep the order of the list and are not sorted by id.
    const SpriteSheetPtr& second = g_spriteAppearances.getSheets()[1];
    EXPECT_EQ(second->file, "b.lzma");
    EXPECT_EQ(second->firstId, 49900);
    EXPECT_EQ(second->lastId, 50000);
    // The hash is kept as the file has it.
    EXPECT_EQ(g_things.getAssetHash(), "abc123\n");
}

TEST_F(AppearanceCatalogueTest, ASheetListedPastItsCapacityIsClamped)
{
    // A sheet of layout 0 holds 144 sprites, so the first one ends at 1 + 144 - 1 = 144 instead of
    // 200. The second lists only 50 ids and keeps its end. The sprite count follows from that: 250
    // + 1.
    writeCatalogue({}, {{"a.lzma", 0, 1, 200}, {"b.lzma", 1, 201, 250}});
    ASSERT_TRUE(loadLogged().first);
    EXPECT_EQ(g_spriteAppearances.getSheets()[0]->lastId, 144);
    EXPECT_EQ(g_spriteAppearances.getSheets()[1]->lastId, 250);
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 251u);
}

TEST_F(AppearanceCatalogueTest, CategoryListsHaveAPlaceUpToTheirLargestId)
{
    appearances::Appearances catalogue;
    for (const uint32_t id : {1, 2, 10})
        assetgen::addAppearance(catalogue.mutable_outfit(), id, {{Initial, 1, 1, 1, 1, {id}, {}}});
    assetgen::addAppearance(catalogue.mutable_object(), 100, {{Initial, 1, 1, 1, 1, {1}, {}}})->set_name("first");
    assetgen::addAppearance(catalogue.mutable_object(), 100, {{Initial, 1, 1, 1, 1, {2}, {}}})->set_name("second");
    writeCatalogue(catalogue);
    ASSERT_TRUE(loadLogged().first);

    const auto& outfits = g_things.getThingTypes(ThingCategoryCreature);
    ASSERT_EQ(outfits.size(), 11u);
    for (size_t id = 0; id < outfits.size(); ++id) {
        const bool listed = id == 1 || id == 2 || id == 10;
        // Gaps hold the one shared null type and not an empty pointer, so comparing with it tells
        // whether a place is filled.
        EXPECT_EQ(outfits[id] == g_things.getNullThingType(), !listed) << id;
    }
    EXPECT_EQ(outfits[10]->getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfits[10]->getSprites(), std::vector<uint32_t>{10});
    // A later entry of the same id wins.
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getName(), "second");
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 101u);
    // A category without entries still has its place 0.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 1u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 1u);
}

TEST_F(AppearanceCatalogueTest, AnIdPastSixteenBitsLandsAtItsLowBitsWithoutGrowingTheList)
{
    appearances::Appearances catalogue;
    // The low 16 bits of 0x10005 are 5, and those of 0xFFFFFFFF are 0xFFFF. The list stops at
    // 65536 places, the most that 16-bit ids can reach, instead of growing to the full id.
    assetgen::addAppearance(catalogue.mutable_effect(), 0x10005, {{Initial, 1, 1, 1, 1, {3}, {}}});
    assetgen::addAppearance(catalogue.mutable_missile(), 0xFFFFFFFF, {{Initial, 1, 1, 1, 1, {4}, {}}});
    writeCatalogue(catalogue);
    ASSERT_TRUE(loadLogged().first);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 65536u);
    EXPECT_EQ(g_things.getThingType(5, ThingCategoryEffect)->getId(), 5);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 65536u);
    EXPECT_EQ(g_things.getThingType(0xFFFF, ThingCategoryMissile)->getSprites(), std::vector<uint32_t>{4});
}

TEST_F(AppearanceCatalogueTest, FailuresAreLoggedWithThePathAndGiveFalse)
{
    const std::string valid = serialized(appearances::Appearances());
    struct Case
    {
        const char* name;
        std::string list;
        std::string catalogue;
        std::string failure; // empty: the text only begins the message
    };
    // In nearly every case the protobuf file is valid, so the failure comes from the list alone.
    // The second case shows that a good entry does not save a list with a bad one after it. The
    // range cases sit just outside: 4294967296 is 2^32, and -2147483649 is one below the smallest
    // signed 32-bit number.
    const std::vector<Case> cases{
        {"file is a number", R"([{"type": "appearances", "file": 7}])", valid,
         "[json.exception.type_error.302] type must be string, but is number"},
        {"an entry that is no object", R"([{"type": "appearances", "file": "appearances.pb"}, 5])", valid,
         "[json.exception.type_error.305] cannot use operator[] with a string argument with number"},
        {"an entry without type", R"([{"file": "appearances.pb"}])", valid, "[json.exception.out_of_range.403] key 'type' not found"},
        {"a sheet without its first id", R"([{"type": "sprite", "file": "a", "spritetype": 0, "lastspriteid": 5}])", valid,
         "[json.exception.out_of_range.403] key 'firstspriteid' not found"},
        {"a sheet id that is text", R"([{"type": "sprite", "file": "a", "spritetype": 0, "firstspriteid": 1, "lastspriteid": "5"}])",
         valid, "[json.exception.type_error.302] type must be number, but is string"},
        {"a sheet id past 32 bits", R"([{"type": "sprite", "file": "a", "spritetype": 0, "firstspriteid": 1, "lastspriteid": 4294967296}])",
         valid, "'lastspriteid' is 4294967296, outside the 32-bit range"},
        {"a negative id past 32 bits", R"([{"type": "sprite", "file": "a", "spritetype": 0, "firstspriteid": -2147483649, "lastspriteid": 1}])",
         valid, "'firstspriteid' is -2147483649, outside the 32-bit range"},
        {"a fraction past 32 bits", R"([{"type": "sprite", "file": "a", "spritetype": 3e12, "firstspriteid": 1, "lastspriteid": 1}])",
         valid, "'spritetype' is 3000000000000.0, outside the 32-bit range"},
        {"no appearances entry", R"([])", valid, ""},
        {"a catalogue that does not parse", R"([{"type": "appearances", "file": "appearances.pb"}])", "\x0a\x05\x08",
         "Couldn't parse appearances lib."},
        {"comments", "// list\n[]", valid, "[json.exception.parse_error.101]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are rewritten for each case, so nothing of the previous one is left to load.
        writeFile("catalog-content.json", c.list);
        writeFile("appearances.pb", c.catalogue);
        const auto [loaded, log] = loadLogged();
        EXPECT_FALSE(loaded);
        // For these two only the start of the message is compared. The other cases go through
        // failureOf, which demands the whole line up to its end.
        if (std::string(c.name) == "no appearances entry" || std::string(c.name) == "comments")
            EXPECT_NE(log.find(fmt::format("ERROR: Failed to load '{}' (Appearances): {}", m_prefix, c.failure)), std::string::npos) << log;
        else
            EXPECT_NE(log.find(failureOf(c.failure)), std::string::npos) << log;
    }
}

TEST_F(AppearanceCatalogueTest, NumbersReadAsSignedThirtyTwoBits)
{
    // true reads as 1 and 1.9 is cut to 1. The staticdata entry has a number as its file, which
    // would fail if it were read like that of an appearances entry.
    writeFile("catalog-content.json",
              R"([{"type": "sprite", "file": "a", "spritetype": true, "firstspriteid": 1.9, "lastspriteid": 2147483647},
                  {"type": "staticdata", "file": 5}, {"type": "appearances", "file": "appearances.pb"}])");
    // Zero bytes are a valid protobuf message without any fields, so the load succeeds with empty
    // categories.
    writeFile("appearances.pb", "");
    ASSERT_TRUE(loadLogged().first);
    const SpriteSheetPtr& sheet = g_spriteAppearances.getSheets().at(0);
    EXPECT_EQ(sheet->spriteLayout, 1);
    EXPECT_EQ(sheet->firstId, 1);
    // 72 sprites of layout 1 from id 1.
    EXPECT_EQ(sheet->lastId, 72);
}

TEST_F(AppearanceCatalogueTest, WithoutAHashFileTheHashIsItsStandIn)
{
    // No hash file is written here; that costs a warning but does not fail the load.
    writeCatalogue({});
    const auto [loaded, log] = loadLogged();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(g_things.getAssetHash(), "appearancesHash");
    EXPECT_NE(log.find("WARNING: Cannot load asset hash identifier from assets.json.sha256: unable to open file"), std::string::npos)
        << log;
}

TEST_F(AppearanceCatalogueTest, AFailedLoadKeepsTheLoadedFlagAndTheHashItRead)
{
    writeFile("assets.json.sha256", "first");
    writeCatalogue({});
    ASSERT_TRUE(loadLogged().first);
    writeFile("assets.json.sha256", "second");
    // The hash is read before the catalogue is parsed, so the new hash stays although this load
    // fails. The loaded flag still comes from the first load.
    writeFile("appearances.pb", "\xff");
    const auto [loaded, log] = loadLogged();
    EXPECT_FALSE(loaded);
    // The whole log is compared, which also rules out a warning about the hash.
    EXPECT_EQ(log, failureOf("Couldn't parse appearances lib."));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getAssetHash(), "second");
}

// Adds nothing to the fixture; it groups the tests in which the file carries only flags.
class AppearanceFlagsOnlyTest : public AppearanceCatalogueTest
{
};

TEST_F(AppearanceFlagsOnlyTest, FlagsAreLaidOverTheLegacyItems)
{
    // A legacy file with items 100 to 3031; the places below 100 are empty.
    assetgen::DatFile dat;
    // Item ids start at 100, so 3031 - 99 = 2932 entries end exactly at id 3031.
    dat.items.resize(3031 - 99);
    for (auto& item : dat.items)
        item.groups.front().sprites = {1};
    // The last item gets its own size and sprites, so the checks below can tell that laying flags
    // over it left both alone.
    dat.items.back().groups.front().width = 2;
    dat.items.back().groups.front().sprites = {7, 8};
    writeFile("legacy.dat", assetgen::writeDat(dat, assetgen::DatLayout{}));
    // The item file is loaded with the features of version 1098. Only afterwards does the switch
    // to 1340 with legacy assets turn loadAppearances to the flags, which need those items in
    // place.
    useVersion(1098, {GameFeatures::FeatureSpritesU32});
    ASSERT_TRUE(g_things.loadDat("/legacy"));
    useVersion(1340, {GameFeatures::FeatureLegacyAssets});

    appearances::Appearances flags;
    appearances::Appearance* coin = flags.add_object();
    coin->set_id(3031);
    coin->mutable_flags()->set_cumulative(true);
    // The empty place, one past the list and one whose low bits hit 100.
    for (const uint32_t id : {50u, 5000u, 0x10064u})
        flags.add_object()->set_id(id);
    // Index 0 is the coin, so index 1 is id 50 and index 3 is 0x10064, whose low 16 bits are 0x64,
    // or 100.
    flags.mutable_object(1)->mutable_flags()->set_take(true);
    flags.mutable_object(3)->mutable_flags()->set_container(true);
    // This outfit must have no effect: the creature list is still at its single place below.
    assetgen::addAppearance(flags.mutable_outfit(), 1, {{Initial, 1, 1, 1, 1, {9}, {}}});
    writeFile("flags.dat", serialized(flags));

    LogCapture log;
    EXPECT_TRUE(g_things.loadAppearances("/flags"));
    // Id 5000 lies past the 3032 places, so it is logged and skipped while the load still
    // succeeds.
    EXPECT_NE(log.text().find("invalid thing type client id 5000 in category 0"), std::string::npos) << log.text();
    const ThingTypePtr& type = g_things.getThingType(3031, ThingCategoryItem);
    EXPECT_TRUE(type->isStackable());
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(type->getSize(), Size(2, 1));
    EXPECT_TRUE(g_things.getThingType(100, ThingCategoryItem)->isContainer());
    // The null type stays without flags, and nothing else was rebuilt.
    EXPECT_EQ(g_things.getNullThingType()->getFlags(), 0u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 3032u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 1u);
    EXPECT_TRUE(g_spriteAppearances.getSheets().empty());
}

TEST_F(AppearanceFlagsOnlyTest, TheFileIsThePathWithItsExtension)
{
    useVersion(1340, {GameFeatures::FeatureLegacyAssets});
    // The content cannot be parsed, so a parse error proves that the file was found and opened
    // under the given path.
    writeFile("flags.dat", "\xff");
    // Each call has its own capture, so a message from one path cannot satisfy the check for
    // another.
    const auto failure = [&](const std::string& file) {
        LogCapture log;
        EXPECT_FALSE(g_things.loadAppearances("/" + file));
        return log.text();
    };
    EXPECT_NE(failure("flags.dat").find("Couldn't parse appearances.dat."), std::string::npos);
    EXPECT_NE(failure("flags").find("Couldn't parse appearances.dat."), std::string::npos);
    EXPECT_NE(failure("other").find("unable to open file"), std::string::npos);
}

/*
 * Writes small definition files, loads them through the thing-type manager and checks the
 * resulting types, limits and log lines. The reader goes by the global client version and
 * features, which decide what a stored attribute code means and how wide some fields are, so a
 * test must set them to suit the layout it gave the writer. In a file the first item has id 100
 * and the first creature id 1. Thing lists change types that are already there, so their tests
 * load definitions first.
 */
#include "thingsfixture.h"

#include "common/assetgen.h"
#include "common/logcapture.h"
#include "stdext/exception.h"
#include "things/datattributes.h"
#include "things/framephaseanimation.h"

using assetgen::Bytes;
using assetgen::DatFile;
using assetgen::DatGroup;
using assetgen::DatLayout;
using assetgen::DatType;

namespace {

// Gives the item one sprite, which fills the default one-cell group, so that a test has to state
// its attributes alone.
DatType itemWith(std::vector<std::pair<uint8_t, std::string>> attributes)
{
    DatType type;
    type.attributes = std::move(attributes);
    type.groups.front().sprites = {1};
    return type;
}

// Packs each value into two bytes, so u16s({16, 4}) makes a payload of four.
std::string u16s(std::initializer_list<uint32_t> values)
{
    Bytes bytes;
    for (uint32_t value : values)
        bytes.u16(value);
    return bytes.data();
}

} // namespace

// A code as the file stores it and the attribute it must become for a client of that version.
struct RemapCase
{
    const char* name;
    uint16_t version;
    int stored;
    int attr;
};

class DatAttributeRemap : public ::testing::TestWithParam<RemapCase>
{
};

TEST_P(DatAttributeRemap, MapsStoredCodesByClientVersion)
{
    EXPECT_EQ(remapDatAttribute(GetParam().stored, GetParam().version), GetParam().attr);
}

// From 1000 on, stored 16 has a meaning of its own, 253, and the ordinary codes above it move down
// by one: 17 becomes 16 while 15 stays. Codes 35, 253 and 254 have their own targets. Versions 860
// and 739 show where codes pass unchanged.
const RemapCase RemapCases[] = {
    {"NoMoveAnimationFrom1000", 1000, 16, 253}, {"UsableFrom1000", 1098, 254, 34},
    {"DefaultActionFrom1000", 1000, 35, 251},   {"FloorChangeFrom1000", 1000, 253, 252},
    {"ShiftedFrom1000", 1000, 17, 16},          {"LowUnchangedFrom1000", 1000, 15, 15},
    {"UnchangedAt860", 860, 16, 16},            {"ChargeableAt800", 800, 8, 254},
    {"WritableAt800", 800, 9, 8},               {"FloorChangeAt760", 760, 23, 252},
    {"MultiUseAt750", 750, 5, 7},               {"ForceUseAt750", 750, 6, 6},
    {"LightAt750", 750, 16, 21},                {"FullGroundAt750", 750, 18, 30},
    {"UnchangedBelow740", 739, 5, 5}};
// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Versions, DatAttributeRemap, ::testing::ValuesIn(RemapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThingsTest, AFileWithoutDefinitionsLoadsItsSignatureAndRaisesOnLoadDat)
{
    DatFile file;
    file.signature = 0x12345678;
    writeFile("empty.dat", assetgen::writeDat(file, DatLayout{}));
    ASSERT_TRUE(g_things.loadDat("empty"));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x12345678u);
    // The content revision is the low 16 bits of the signature: 0x12345678 gives 0x5678.
    EXPECT_EQ(g_things.getContentRevision(), 0x5678);
    // Places 0 to 99 are there even without items, since item ids start at 100.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 100u);
}

TEST_F(ThingsTest, TerminatingForgetsTheLoadedFileAndItsSignature)
{
    DatFile file;
    file.signature = 0x12345678;
    writeFile("empty.dat", assetgen::writeDat(file, DatLayout{}));
    ASSERT_TRUE(g_things.loadDat("empty"));
    // The manager is a global, so without a reset in terminate the old signature and revision
    // would live on after init.
    g_things.terminate();
    g_things.init();
    // A login after this carries no signature of the terminated types.
    EXPECT_FALSE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0u);
    EXPECT_EQ(g_things.getContentRevision(), 0);
}

TEST_F(ThingsTest, AttributesSetTheirBitsAndPayloads)
{
    // The codes are as stored. From version 1000 those above 16 are one higher than the attribute
    // they set, so light is 22 here and attribute 21 once it is read.
    DatFile file;
    file.items = {itemWith({{0, u16s({150})},                       // ground
                            {8, u16s({300})},                       // writable
                            {22, u16s({0x107, 0x1D7})},             // light (stored 22 from 1000): low bytes kept
                            {25, u16s({16, 4})},                    // displacement (stored 25 from 1000)
                            {26, u16s({8})},                        // elevation (stored 26)
                            {16, {}},                               // no move animation: no bit
                            {254, {}},                              // usable
                            {34, u16s({3, 10, 11}) + Bytes().str("coin").data() + u16s({1, 20})}})}; // market
    writeFile("attrs.dat", assetgen::writeDat(file, DatLayout{}));
    // Has to come before the load but not before the write: the writer goes by its layout, the
    // reader by the global version and features.
    useVersion(1098, {18});
    ASSERT_TRUE(g_things.loadDat("attrs.dat"));
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(type->isGround());
    EXPECT_EQ(type->getGroundSpeed(), 150);
    EXPECT_TRUE(type->isWritable());
    EXPECT_EQ(type->getMaxTextLength(), 300);
    // The stored 0x107 and 0x1D7 lose their high bytes and become 7 and 0xD7.
    EXPECT_EQ(type->getLight().intensity, 7);
    EXPECT_EQ(type->getLight().color, 0xD7);
    EXPECT_EQ(type->getDisplacement(), Point(16, 4));
    EXPECT_TRUE(type->hasElevation());
    EXPECT_EQ(type->getElevation(), 8);
    EXPECT_TRUE(type->isUsable());
    EXPECT_FALSE(type->hasAttribute(253));
    EXPECT_TRUE(type->isMarketable());
    EXPECT_EQ(type->getMarketData().name, "coin");
    EXPECT_EQ(type->getMarketData().tradeAs, 10);
    EXPECT_EQ(type->getMarketData().showAs, 11);
    // The level stands behind the name, whose length varies, so it comes out as 20 only if the
    // name was read to its exact end.
    EXPECT_EQ(type->getMarketData().requiredLevel, 20);
}

TEST_F(ThingsTest, DisplacementFollowsVersionAndSignedFeature)
{
    DatType moved = itemWith({{25, u16s({0xFFFF, 0xFFFE})}});
    DatFile file;
    file.items = {moved};
    writeFile("signed.dat", assetgen::writeDat(file, DatLayout{}));

    // Feature 116 takes the two bytes as signed, which makes 0xFFFF -1 and 0xFFFE -2. The same
    // file without it gives 65535 and 65534 below.
    useVersion(1098, {18, 116});
    ASSERT_TRUE(g_things.loadDat("signed.dat"));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getDisplacement(), Point(-1, -2));

    useVersion(1098, {18});
    // A second load replaces the types of the first, so the type is looked up again.
    ASSERT_TRUE(g_things.loadDat("signed.dat"));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getDisplacement(), Point(65535, 65534));

    // Before 755 a displacement has no bytes and no pattern z.
    DatFile old;
    old.items = {itemWith({{20, {}}})};
    writeFile("old.dat", assetgen::writeDat(old, DatLayout{750, false}));
    useVersion(750);
    ASSERT_TRUE(g_things.loadDat("old.dat"));
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    // The displacement has no payload in this version, so the reader fills in 8 for both axes.
    EXPECT_EQ(type->getDisplacement(), Point(8, 8));
    EXPECT_EQ(type->getNumPatternZ(), 1);
    // A pattern z byte expected where none is stored would shift the reading by one, and the
    // sprite would not come out as 1.
    EXPECT_EQ(type->getSprites(), std::vector<uint32_t>{1});
}

TEST_F(ThingsTest, OlderVersionsRemapTheirCodes)
{
    DatFile file;
    // At 800, code 8 means chargeable and has no payload, while 9 is writable with its length.
    // Without the remap, 8 would be taken for writable and swallow the next two bytes.
    file.items = {itemWith({{8, {}}, {9, u16s({50})}})};
    writeFile("v800.dat", assetgen::writeDat(file, DatLayout{800, false}));
    useVersion(800);
    ASSERT_TRUE(g_things.loadDat("v800.dat"));
    EXPECT_TRUE(g_things.getThingType(100, ThingCategoryItem)->isChargeable());
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getMaxTextLength(), 50);

    DatFile v760;
    v760.items = {itemWith({{23, {}}})};
    writeFile("v760.dat", assetgen::writeDat(v760, DatLayout{760, false}));
    useVersion(760);
    ASSERT_TRUE(g_things.loadDat("v760.dat"));
    EXPECT_TRUE(g_things.getThingType(100, ThingCategoryItem)->hasFloorChange());

    DatFile v750;
    // At 750 the codes 5, 6 and 16 become 7, 6 and 21. Light alone has a payload, so a wrong remap
    // would also lose the place in the file.
    v750.items = {itemWith({{5, {}}, {6, {}}, {16, u16s({3, 4})}})};
    writeFile("v750.dat", assetgen::writeDat(v750, DatLayout{750, false}));
    useVersion(750);
    ASSERT_TRUE(g_things.loadDat("v750.dat"));
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(type->isMultiUse());
    EXPECT_TRUE(type->isForceUse());
    EXPECT_TRUE(type->hasLight());
    EXPECT_EQ(type->getLight().intensity, 3);
}

TEST_F(ThingsTest, FrameGroupsOfMixedSizesShareTheLargestGrid)
{
    DatType creature;
    DatGroup idle;
    idle.sprites = {7};
    DatGroup moving;
    moving.type = 1;
    moving.width = 2;
    moving.height = 2;
    moving.realSize = 64;
    moving.sprites = {1, 2, 3, 4};
    creature.groups = {idle, moving};
    DatFile file;
    file.creatures = {creature};
    writeFile("groups.dat", assetgen::writeDat(file, DatLayout{1098, true, true}));
    useVersion(1098, {18, 71});
    ASSERT_TRUE(g_things.loadDat("groups.dat"));
    const ThingTypePtr& type = g_things.getThingType(1, ThingCategoryCreature);
    EXPECT_EQ(type->getSize(), Size(2, 2));
    EXPECT_EQ(type->getAnimationPhases(), 2);
    // The idle group's one sprite is padded with zeros to the 2 x 2 grid of the moving group. Both
    // phases then take four places, idle first, and one index calculation serves both.
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{7, 0, 0, 0, 1, 2, 3, 4}));

    // The shared grid of a 4 x 4 group and a 1 x 1 group of 255 layers and
    // 16 patterns would hold 130560 sprites: refused like any larger type.
    DatGroup wide;
    wide.width = 4;
    wide.height = 4;
    wide.realSize = 128;
    wide.sprites.assign(16, 1);
    DatGroup layered;
    layered.type = 1;
    layered.layers = 255;
    layered.patternX = 16;
    // Each group alone keeps within 4096, with 16 and 255 * 16 = 4080 sprites. The shared grid of
    // 4 * 4 * 255 * 16 over two phases goes beyond it, so the limit must be applied to the shared
    // grid and not to the groups.
    layered.sprites.assign(255 * 16, 2);
    DatType huge;
    huge.groups = {wide, layered};
    file.creatures = {huge};
    writeFile("huge.dat", assetgen::writeDat(file, DatLayout{1098, true, true}));
    LogCapture log;
    EXPECT_FALSE(g_things.loadDat("huge.dat"));
    EXPECT_NE(log.text().find("a thing type has more than 4096 sprites"), std::string::npos) << log.text();

    // A group count of 0 reads nothing.
    DatType empty;
    empty.groups.clear();
    file.creatures = {empty};
    writeFile("nogroups.dat", assetgen::writeDat(file, DatLayout{1098, true, true}));
    ASSERT_TRUE(g_things.loadDat("nogroups.dat"));
    // The type keeps the size of a fresh one and has 0 phases, so code that divides by the phases
    // or takes the last one must allow for this.
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getSize(), Size(-1, -1));
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getAnimationPhases(), 0);
}

TEST_F(ThingsTest, AnimatorsOfTheMovingAndIdleGroups)
{
    DatType creature;
    DatGroup idle;
    idle.phases = 2;
    idle.animator = assetgen::animatorRecord(true, 0, 0, {{100, 100}, {100, 100}});
    idle.sprites = {1, 2};
    DatGroup moving = idle;
    moving.type = 1;
    moving.phases = 3;
    // Differs from the idle record in its first three values and its durations, so the checks
    // below show which of the two getAnimator returns.
    moving.animator = assetgen::animatorRecord(false, -1, 1, {{10, 20}, {30, 40}, {50, 60}});
    moving.sprites = {3, 4, 5};
    creature.groups = {idle, moving};
    DatFile file;
    file.creatures = {creature};
    writeFile("animated.dat", assetgen::writeDat(file, DatLayout{1098, true, true, true}));
    useVersion(1098, {18, 59, 71});
    ASSERT_TRUE(g_things.loadDat("animated.dat"));
    const ThingTypePtr& type = g_things.getThingType(1, ThingCategoryCreature);
    ASSERT_NE(type->getAnimator(), nullptr);
    // With animators the phases are not added up: this gives the moving group's 3, and the idle
    // group's 2 have their own getter. Without them, the two groups of the test above counted as 1
    // + 1.
    EXPECT_EQ(type->getAnimationPhases(), 3);
    EXPECT_EQ(type->getIdleAnimationPhases(), 2);
    EXPECT_FALSE(type->getAnimator()->isAsync());
    EXPECT_EQ(type->getAnimator()->getLoopCount(), -1);
    EXPECT_EQ(type->getAnimator()->getDurations()[2].max, 60);
}

TEST_F(ThingsTest, LimitsOfSpritesAndAttributeEntries)
{
    DatType full;
    // 64 * 64 = 4096 is exactly the limit and loads; a second layer doubles it to 8192 and is
    // refused.
    full.groups.front().patternX = 64;
    full.groups.front().patternY = 64;
    full.groups.front().sprites.assign(4096, 1);
    DatType tooMany = full;
    tooMany.groups.front().layers = 2;
    tooMany.groups.front().sprites.assign(8192, 1);
    DatFile file;
    // The valid type stands first, so it has been read by the time the second one fails.
    file.items = {full, tooMany};
    writeFile("sprites.dat", assetgen::writeDat(file, DatLayout{}));
    useVersion(1098, {18});
    LogCapture log;
    EXPECT_FALSE(g_things.loadDat("sprites.dat"));
    EXPECT_NE(log.text().find("Failed to read dat 'sprites.dat': a thing type has more than 4096 sprites'"), std::string::npos)
        << log.text();
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getSprites().size(), 4096u) << "types read before stay";
    // A failed load does not count as loaded, even though some types of the new file are already
    // in place.
    EXPECT_FALSE(g_things.isDatLoaded());

    DatType longest;
    // 254 attributes and their end code make 255 entries, the most that the reader takes. Code 5
    // has no payload, so each entry is a single byte.
    longest.attributes.assign(254, {5, {}});
    longest.groups.front().sprites = {1};
    DatFile ok;
    ok.items = {longest};
    writeFile("longest.dat", assetgen::writeDat(ok, DatLayout{}));
    EXPECT_TRUE(g_things.loadDat("longest.dat"));

    // 255 entries and no end: the end code is then taken for an entry.
    std::string corrupt = assetgen::writeDat(DatFile{}, DatLayout{});
    // The item count follows the four-byte signature and holds the last item id, so 100 stands for
    // item 100 alone.
    corrupt[4] = 100; // one item
    // The file had no definitions, so these bytes follow its header directly and are read as the
    // attributes of item 100.
    corrupt += std::string(255, char(5));
    writeFile("corrupt.dat", corrupt);
    LogCapture second;
    EXPECT_FALSE(g_things.loadDat("corrupt.dat"));
    EXPECT_NE(second.text().find("corrupt data (id: 100, category: 0, count: 255, lastAttr: 5)"), std::string::npos)
        << second.text();
}

TEST_F(ThingsTest, LookupsOfInvalidIdsLogAndGiveTheNullType)
{
    LogCapture log;
    // Id 0 is the null type's own place, so asking for it is no error and logs nothing.
    EXPECT_TRUE(g_things.getThingType(0, ThingCategoryEffect)->isNull());
    EXPECT_EQ(log.text(), "");
    LogCapture more;
    // No file is loaded, so there is no effect 1 either. The caller gets the shared null type, not
    // a null pointer.
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect), g_things.getNullThingType());
    EXPECT_EQ(g_things.getThingType(1, 4), g_things.getNullThingType());
    // This lookup reports a miss with a null pointer, so its callers must check the result.
    EXPECT_EQ(g_things.lookupThingType(1, 4), nullptr);
    const std::string text = more.text();
    EXPECT_NE(text.find("invalid thing type client id 1 in category 2"), std::string::npos) << text;
    EXPECT_NE(text.find("invalid thing type client id 1 in category 4"), std::string::npos) << text;
    try {
        // A whole category has no null type to fall back on, so an unknown one throws.
        g_things.getThingTypes(4);
        ADD_FAILURE() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "invalid thing type category 4");
    }
}

TEST_F(ThingsTest, TheSyntheticSetLoadsWithItsKzmlList)
{
    assetgen::writeSyntheticSet(m_dir.path().string());
    assetgen::SyntheticSet::useVersion();
    ASSERT_TRUE(g_things.loadDat("things"));
    const ThingTypePtr& ground = g_things.getThingType(assetgen::SyntheticSet::Ground, ThingCategoryItem);
    EXPECT_TRUE(ground->isGround());
    EXPECT_EQ(ground->getGroundSpeed(), 150);
    EXPECT_FALSE(ground->isFullGround());
    EXPECT_TRUE(g_things.getThingType(assetgen::SyntheticSet::Wall, ThingCategoryItem)->isNotWalkable());
    EXPECT_TRUE(g_things.getThingType(assetgen::SyntheticSet::Item, ThingCategoryItem)->isPickupable());
    EXPECT_EQ(g_things.findThingTypeByAttr(ThingAttrStackable, ThingCategoryItem).size(), 1u);
    // This attribute has no flag bit, so a search by it finds nothing.
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrNoMoveAnimation, ThingCategoryItem).empty());
    for (uint16_t id = 1; id < 100; ++id)
        ASSERT_TRUE(g_things.getThingType(id, ThingCategoryItem)->isNull()) << id;
    EXPECT_EQ(g_things.getThingType(assetgen::SyntheticSet::Outfit, ThingCategoryCreature)->getLayers(), 2);

    ASSERT_TRUE(g_things.loadKzml("things"));
    // The reference was taken before the list was loaded: the list changes the type in place and
    // does not replace it.
    EXPECT_TRUE(ground->isFullGround()) << "full-ground false sets the flag";
}

struct KzmlCase
{
    const char* name;
    const char* document;
    const char* error; // empty: loads
};

// WithParamInterface adds the case parameter to a class that already has ThingsTest as its
// fixture, which TestWithParam could not do without a second test base.
class ThingListTest : public ThingsTest, public ::testing::WithParamInterface<KzmlCase>
{
};

TEST_P(ThingListTest, AppliesOrRefuses)
{
    assetgen::writeSyntheticSet(m_dir.path().string());
    assetgen::SyntheticSet::useVersion();
    ASSERT_TRUE(g_things.loadDat("things"));
    writeFile("list.kzml", GetParam().document);
    LogCapture log;
    const bool loaded = g_things.loadKzml("list");
    const std::string error = GetParam().error;
    // An empty error stands for a list that must load, so the expected result follows from it.
    EXPECT_EQ(loaded, error.empty()) << log.text();
    if (!error.empty()) {
        EXPECT_NE(log.text().find("Failed to read dat kzml 'list.kzml'"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(error), std::string::npos) << log.text();
    }
}

// Item 50 lies below the first item id, 100, so its place holds a null type and counts as not
// found. The list with the unknown category also has a valid items block, but it is refused all
// the same.
const KzmlCase KzmlCases[] = {
    {"EmptyItems", "items\n", ""},
    {"SecondOpacityWins", "items\n  102\n    opacity: 0.5\n    opacity: 0.25\n", ""},
    {"UnknownCategory", "things\n  102\n    opacity: 0.5\nitems\n  102\n    opacity: 0.25\n", "not a valid thing category"},
    {"BelowTheFirstItem", "items\n  50\n    opacity: 0.5\n", "thing not found"},
    {"NotANumber", "items\n  abc\n    opacity: 0.5\n", "failed to cast value"},
    {"BadValue", "items\n  102\n    opacity: much\n", "failed to cast node value"}};
INSTANTIATE_TEST_SUITE_P(Documents, ThingListTest, ::testing::ValuesIn(KzmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThingsTest, ThingListSettingsReachTheirType)
{
    assetgen::writeSyntheticSet(m_dir.path().string());
    assetgen::SyntheticSet::useVersion();
    ASSERT_TRUE(g_things.loadDat("things"));
    writeFile("list.kzml", "items\n  102\n    opacity: 0.5\n    opacity: 0.25\n    image: /pictures/coin\n");
    ASSERT_TRUE(g_things.loadKzml("list.kzml"));
    const ThingTypePtr& item = g_things.getThingType(assetgen::SyntheticSet::Item, ThingCategoryItem);
    // The table's case with two opacities checks just that the list loads; here the later value
    // has to be the one kept.
    EXPECT_FLOAT_EQ(item->getOpacity(), 0.25f);
    EXPECT_EQ(item->getImage(), "/pictures/coin");
}

TEST(ThingTypeTest, AFreshTypeAndItsPrices)
{
    const ThingTypePtr type = ThingType::create();
    EXPECT_TRUE(type->isNull());
    EXPECT_EQ(type->getCategory(), ThingLastCategory);
    EXPECT_EQ(type->getSize(), Size(-1, -1));
    EXPECT_FLOAT_EQ(type->getOpacity(), 1.0f);
    EXPECT_EQ(type->getLight().intensity, 0);
    EXPECT_EQ(type->getLight().color, 215);
    EXPECT_EQ(type->getMeanPrice(), 0);
    type->setPathable(false);
    EXPECT_TRUE(type->isNotPathable());
    // The flag stores the opposite of the setter's argument: false sets bit 16, and true clears it
    // again.
    EXPECT_EQ(type->getFlags(), uint64_t{1} << 16);
    type->setPathable(true);
    EXPECT_EQ(type->getFlags(), 0u);
    EXPECT_EQ(thingCategoryName(3), "missile");
    EXPECT_EQ(thingCategoryName(9), "unknown");
    // Attribute numbers are not bit positions. Attribute 254 takes bit 9, so attribute 9 moves up
    // to bit 10, and 44 becomes bit 45, which needs a 64-bit type. An attribute without a bit,
    // such as 38, gives 0.
    EXPECT_EQ(thingAttrToFlag(38), 0u);
    EXPECT_EQ(thingAttrToFlag(9), uint64_t{1} << 10);
    EXPECT_EQ(thingAttrToFlag(254), uint64_t{1} << 9);
    EXPECT_EQ(thingAttrToFlag(44), uint64_t{1} << 45);
}

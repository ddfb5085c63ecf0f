// The cyclopedia's character pages, the inspections, the highscores and
// the dropped cyclopedia notices as the events they raise, through the
// panel harness.
#include <fmt/format.h>

#include "panelharness.h"

namespace {

using namespace panelhex;

// Turned on where a page must be read without a mount even though mounts are enabled.
constexpr int FeatureMounts = 12;
constexpr int FeatureLooktypeU16 = 42;
// Adds four indexed values to the combat page, reported under 7, 8, 9 and 11.
constexpr int FeatureCombatAbsorbs = 76;
// Adds four bytes to the general statistics, between baseExpGain and lowLevelExpBonus.
constexpr int FeatureExtraField = 92;
// Together with 76 it makes the absorbs six, reported under 7 to 12 without a gap.
constexpr int FeatureCombatAllAbsorbs = 109;
// Adds wings, auras, effects and a shader name after the outfit's colours.
constexpr int FeatureOutfitExtras = 118;
// Adds indexed values from 13 on: three at 1331, four at 1332.
constexpr int FeatureCombatSkills = 126;

// A page that runs short raises no event, so these two lines are its whole result.
const std::string Cut = "no closing hint\nparse error: InputMessage eof reached";

class CyclopediaMessages : public PanelHarness
{
};

// The message without its last bytes: more than the closing hint's two, so
// that the handler itself runs short.
std::string cut(const std::string& hex, size_t bytes)
{
    // Spaces have to go first, since only then are two characters one byte. The count must not
    // exceed the message's length: the subtraction is unsigned and would wrap round, leaving the
    // text uncut.
    std::string compact;
    for (const char c : hex)
        if (c != ' ')
            compact += c;
    return compact.substr(0, compact.size() - 2 * bytes);
}

// A page of numbered values, each the next number: the wire bytes and the
// record fields the named ones fill.
struct Page
{
    // Holds the message from its opcode on, as the case sends it.
    std::string hex;
    // Values are ready-made Lua literals, so tables and fractions can be set by hand beside the
    // numbered ones.
    std::map<std::string, std::string> fields;
    // Since each value differs from its neighbours, two swapped fields show up in the event.
    // One-byte fields limit it to 255.
    int next{1};

    // A value without a key still uses up its number: in the defence page dodgeBonus is 3, the
    // unnamed value 4 and dodgeWheel 5. The handler must read such a value, but the event does not
    // show it.
    Page& add(const std::string& wire, const std::string& key)
    {
        hex += wire;
        if (!key.empty())
            fields[key] = std::to_string(next);
        ++next;
        return *this;
    }
    // With 0 decimals the number arrives whole, so the plain text of next is the right literal.
    Page& dbl(const std::string& key = {}) { return add(number(0, next), key); }
    Page& u8v(const std::string& key = {}) { return add(u8(next), key); }
    Page& u16v(const std::string& key = {}) { return add(u16(next), key); }
    Page& u32v(const std::string& key = {}) { return add(u32(next), key); }
    // Leaves next alone and records no field; the caller sets what the event should show for these
    // bytes.
    Page& raw(const std::string& wire) { hex += wire; return *this; }
};

TEST_F(CyclopediaMessages, PagesWithoutContent)
{
    // No event is expected in these cases, so the closing hint alone shows that each page was read
    // to its end. The base page has mounts enabled but no mount on the wire; reading one would
    // take two bytes of what follows and shift the rest.
    check({
        {"a result code ends the page", 1332, {}, "da 01 01", ""},
        {"page 5 carries nothing", 1332, {}, "da 05 00", ""},
        {"page 12 carries nothing", 1332, {}, "da 0c 00", ""},
        {"an unknown page carries nothing", 1332, {}, "da 10 00", ""},
        {"the base page is read without the outfit's mount", 1332, {FeatureMounts, FeatureLooktypeU16, FeatureExtraField},
         "da 00 00" + str("a") + str("b") + u16(1) + u16(1) + "01 02 03 04" + "05 06" + str("c"), ""},
        {"titles are read and dropped", 1332, {}, "da 0b 00 01 02" + str("a") + str("b") + "01 02" + str("") + str("") + "00 00",
         ""},
    });
}

TEST_F(CyclopediaMessages, GeneralStatistics)
{
    // The two variants differ only in the extra four bytes. They go in as raw, so the numbering
    // and the expected fields stay the same with and without them.
    const auto page = [](bool extra) {
        Page p;
        // The experience needs more than 32 bits: 2^32 + 10 must arrive as 4294967306.
        p.raw("da 01 00" + u64((uint64_t{1} << 32) + 10)).u16v("level").u8v("levelPercent").u16v("baseExpGain");
        if (extra)
            p.raw(u32(0xdddddddd));
        p.u16v("lowLevelExpBonus").u16v("XpBoostPercent").u16v("staminaExpBonus").u16v("XpBoostBonusRemainingTime");
        p.u8v("canBuyXpBoost").u32v("health").u32v("maxHealth").u32v("mana").u32v("maxMana").u8v("soul");
        p.u16v("staminaMinutes").u16v("regenerationCondition").u16v("offlineTrainingTime").u16v("speed").u16v("baseSpeed");
        // The two zero bytes after freeCapacity are read and not reported.
        p.u32v("capacity").u32v("baseCapacity").u32v("freeCapacity").raw("00 00");
        p.u16v("magicLevel").u16v("baseMagicLevel").u16v("loyaltyMagicLevel").u16v("magicLevelPercent");
        // The last value of a skill is in hundredths and the event drops the fraction: 100 gives
        // 1, and 9999 gives 99 rather than 100. The zero before it is not reported.
        for (int i = 0; i < 7; ++i)
            p.raw("00" + u16(10 + i) + u16(20 + i) + u16(0) + u16(i == 6 ? 9999 : i * 100));
        // One entry, with key 2 and value 300: the {{2, 300}} at the end of the event.
        p.raw("01 02" + u16(300));
        // Set by hand because the value went in as raw; the key is spelt as the event has it.
        p.fields["xperiencee"] = "4294967306";
        return p;
    };
    const std::string skills = "{{10, 20, 0}, {11, 21, 1}, {12, 22, 2}, {13, 23, 3}, {14, 24, 4}, {15, 25, 5}, {16, 26, 99}}";
    const Page withExtra = page(true);
    const Page without = page(false);
    // The 15 bytes cut are the 4 of the last list, the 9 of the seventh skill and the last 2 of
    // the sixth. The hint's two bytes complete the sixth skill, and the seventh finds nothing
    // left.
    check({
        {"with the extra field", 1332, {FeatureExtraField}, withExtra.hex,
         "onParseCyclopediaCharacterGeneralStats(" + record(withExtra.fields) + ", " + skills + ", {{2, 300}})"},
        {"without it", 1332, {}, without.hex,
         "onParseCyclopediaCharacterGeneralStats(" + record(without.fields) + ", " + skills + ", {{2, 300}})"},
        {"cut in its skills", 1332, {}, cut(without.hex, 15), Cut},
    });
}

TEST_F(CyclopediaMessages, CombatStatisticsByFeatureAndVersion)
{
    // The indexed values come first, as pairs of which only the first half (100, 101 and so on) is
    // reported. They have no index or count on the wire, so the features and version alone decide
    // how many are read.
    const auto page = [](int absorbs, int skills) {
        std::string hex = "da 02 00";
        for (int i = 0; i < absorbs + skills; ++i)
            hex += u16(100 + i) + u16(0);
        // Of these nine values the event shows only the five in the middle, 1 to 5.
        hex += u16(0) + u16(0) + u16(0) + u16(1) + u16(2) + u16(3) + u16(4) + u16(5) + u16(0);
        // number(1, 25) is 25 with one decimal, the 2.5 after the first table. The two lists at
        // the end each start with a one-byte count; the first has a one-byte key, the second a
        // two-byte key.
        hex += "01 00" + u16(50) + "02 03 04" + u16(30) + u16(31) + number(1, 25) + "01 03" + u16(4) + "01" + u16(5) + u16(6);
        return hex;
    };
    // Only the indexed lists vary between the cases; the rest of the page is the same, so reading
    // one pair too many or too few would also upset these fixed values.
    const auto event = [](const std::string& absorbs, const std::string& skills) {
        return "onParseCyclopediaCharacterCombatStats({armor = 30, defense = 31, haveBlessings = 1, weaponElement = 2, "
               "weaponElementDamage = 3, weaponElementType = 4, weaponMaxHitChance = 50}, 2.5, " +
               absorbs + ", " + skills + ", {1, 2, 3, 4, 5}, {{3, 4}}, {{5, 6}})";
    };
    // The index is assigned by the client: without feature 109 the fourth absorb, 103, goes to 11
    // and 10 is skipped. The skills are tested on both sides of the change from 1331 to 1332.
    check({
        {"no indexed values", 1332, {}, page(0, 0), event("{}", "{}")},
        {"four absorbs", 1332, {FeatureCombatAbsorbs}, page(4, 0),
         event("{{7, 100}, {8, 101}, {9, 102}, {11, 103}}", "{}")},
        {"six absorbs", 1332, {FeatureCombatAbsorbs, FeatureCombatAllAbsorbs}, page(6, 0),
         event("{{7, 100}, {8, 101}, {9, 102}, {10, 103}, {11, 104}, {12, 105}}", "{}")},
        {"three skills at 1331", 1331, {FeatureCombatSkills}, page(0, 3), event("{}", "{{13, 100}, {14, 101}, {15, 102}}")},
        {"four skills at 1332", 1332, {FeatureCombatSkills}, page(0, 4),
         event("{}", "{{13, 100}, {14, 101}, {15, 102}, {16, 103}}")},
    });
}

TEST_F(CyclopediaMessages, DefenceOffenceAndMiscellaneousStatistics)
{
    // At 1500 one unnamed value follows the armour. It takes number 11, so defense is 11 without
    // it and 12 with it, and the later fields move along.
    const auto defence = [](bool armorField) {
        Page p;
        p.raw("da 0e 00").dbl("dodgeTotal").dbl("dodgeBase").dbl("dodgeBonus").dbl().dbl("dodgeWheel");
        p.u32v("magicShieldCapacity").u16v("magicShieldCapacityFlat").dbl("magicShieldCapacityPercent");
        p.u16v("reflectPhysical").u16v("armor");
        if (armorField)
            p.u16v();
        p.u16v("defense").u16v("defenseEquipment").u8v("defenseSkillType").u16v("shieldingSkill").u16v("defenseWheel").u16v();
        p.dbl("mitigation").dbl("mitigationBase").dbl("mitigationEquipment").dbl("mitigationShield").dbl("mitigationWheel");
        p.dbl("mitigationCombatTactics");
        // Kinds 4, 1, 4: two resistances.
        p.raw("03 04 01" + number(0, 20) + "01 04 02" + number(2, 25));
        // An entry of kind 1 is a lone byte without element or value, so three entries give two
        // resistances. number(2, 25) is 25 with two decimals, 0.25.
        p.fields["resistances"] = "{{element = 1, value = 20}, {element = 2, value = 0.25}}";
        return p;
    };
    // The 1510 layout adds one value after critChance, one after critDamage, two more perfect shot
    // values and a tail. The added values reach the event only in the perfect shots.
    const auto offence = [](bool extras) {
        Page p;
        p.raw("da 0d 00").dbl("critChance");
        if (extras)
            p.dbl();
        p.dbl().dbl().dbl().dbl().dbl("critDamage");
        if (extras)
            p.dbl();
        p.dbl("critDamageBase").dbl("critDamageImbuement").dbl("critDamageWheel").dbl();
        p.dbl("lifeLeech").dbl("lifeLeechBase").dbl("lifeLeechImbuement").dbl("lifeLeechWheel").dbl();
        p.dbl("manaLeech").dbl("manaLeechBase").dbl("manaLeechImbuement").dbl("manaLeechWheel").dbl();
        p.dbl("onslaught").dbl("onslaughtBase").dbl("onslaughtBonus").dbl().dbl("cleavePercent");
        std::string shots;
        // The values start at 200, away from the running numbers, and go in as raw so that the
        // numbering goes on unchanged after them. No count is on the wire: five or seven follows
        // from the version.
        for (int i = 0; i < (extras ? 7 : 5); ++i) {
            p.raw(u16(200 + i));
            shots += (i ? ", " : "") + std::to_string(200 + i);
        }
        p.fields["perfectShotDamage"] = "{" + shots + "}";
        p.u16v("flatDamage").u16v("flatDamageBase").u16v().u16v("weaponAttack").u16v("weaponFlatModifier");
        p.u16v("weaponDamage").u8v("weaponSkillType").u16v("weaponSkillLevel").u16v("weaponSkillModifier");
        p.u8v("weaponElement").dbl("weaponElementDamage").u8v("weaponElementType");
        // Two entries, each a zero byte and then a number; only the numbers, 1.5 and 3, are
        // reported.
        p.raw("02 00" + number(1, 15) + "00" + number(0, 3));
        p.fields["weaponAccuracy"] = "{1.5, 3}";
        // This tail has no field in the event. Its length is checked by the closing hint alone.
        if (extras)
            p.raw(number(0, 1) + u16(1) + "01" + number(0, 1) + number(0, 1) + "01" + number(0, 1) + number(0, 1) + u16(1) +
                  u16(1) + u16(1) + u16(1) + "01 01 01");
        return p;
    };
    const auto misc = [](bool extras) {
        Page p;
        p.raw("da 0f 00").dbl("momentumTotal").dbl("momentumBase").dbl("momentumBonus").dbl("momentumWheel").dbl();
        p.dbl("dodgeTotal").dbl("dodgeBase").dbl("dodgeBonus").dbl("dodgeWheel").dbl("damageReflectionTotal");
        p.dbl("damageReflectionBase").dbl("damageReflectionBonus").u8v("haveBlesses").u8v("totalBlesses");
        // Two concoctions, each an id, two bytes that are not reported, and a duration. The
        // duration is signed, so 0x80000000 becomes -2147483648.
        p.raw("02" + u16(7) + "01 02" + u32(60) + u16(8) + "00 00" + u32(0x80000000) + "00");
        p.fields["concoctions"] = "{{duration = 60, id = 7}, {duration = -2147483648, id = 8}}";
        if (extras)
            p.raw("01 02 03");
        return p;
    };
    const Page defence1499 = defence(false);
    const Page defence1500 = defence(true);
    const Page offence1509 = offence(false);
    const Page offence1510 = offence(true);
    const Page misc1509 = misc(false);
    const Page misc1510 = misc(true);
    // Each layout change is tested just below and at its version. The cut case lacks the three
    // bytes that 1510 adds, and the hint's two bytes cannot make up for them.
    check({
        {"defence at 1499", 1499, {}, defence1499.hex, "onCyclopediaCharacterDefenceStats(" + record(defence1499.fields) + ")"},
        {"defence at 1500", 1500, {}, defence1500.hex, "onCyclopediaCharacterDefenceStats(" + record(defence1500.fields) + ")"},
        {"offence at 1509", 1509, {}, offence1509.hex, "onCyclopediaCharacterOffenceStats(" + record(offence1509.fields) + ")"},
        {"offence at 1510", 1510, {}, offence1510.hex, "onCyclopediaCharacterOffenceStats(" + record(offence1510.fields) + ")"},
        {"miscellaneous at 1509", 1509, {}, misc1509.hex, "onCyclopediaCharacterMiscStats(" + record(misc1509.fields) + ")"},
        {"miscellaneous at 1510", 1510, {}, misc1510.hex, "onCyclopediaCharacterMiscStats(" + record(misc1510.fields) + ")"},
        {"miscellaneous cut in its last bytes", 1510, {}, cut(misc1510.hex, 3), Cut},
    });
}

TEST_F(CyclopediaMessages, DeathsKillsItemsAppearancesStoreAndBadges)
{
    using namespace panelitems;
    // The death and kill pages start with two numbers, 1 and 2, that the event leaves out. In the
    // stash, item 103 is not in the catalogue, so neither tier nor amount follows and the entry is
    // skipped. Outfit or mount colours are on the wire only if their list has entries; otherwise
    // they are 0. The store's fourth byte, 04, becomes true, and the bytes 00 and ff become 1000
    // and 1255.
    check({
        {"no deaths", 1332, {}, "da 03 00" + u16(1) + u16(2) + u16(0), "onCyclopediaCharacterRecentDeaths({})"},
        {"a death", 1332, {}, "da 03 00" + u16(1) + u16(2) + u16(1) + u32(100) + str("rat"),
         "onCyclopediaCharacterRecentDeaths({{cause = \"rat\", timestamp = 100}})"},
        {"a kill", 1332, {}, "da 04 00" + u16(1) + u16(2) + u16(1) + u32(5) + str("k") + "02",
         "onCyclopediaCharacterRecentKills({{description = \"k\", status = 2, timestamp = 5}})"},
        {"tiers of classified items; a stash id without a type is only its id", 1332, {},
         "da 06 00" + u16(2) + u16(Plain) + u32(3) + u16(Classified) + "02" + u32(1) + u16(0) + u16(2) + u16(Unknown) +
             u16(Classified) + "01" + u32(4) + u16(1) + u16(Stackable) + u32(5) + u16(0),
         "onUpdateCyclopediaCharacterItemSummary({depot = {{amount = 5, itemId = 101, tier = 0}}, inbox = {}, "
         "inventory = {{amount = 3, itemId = 100, tier = 0}, {amount = 1, itemId = 102, tier = 2}}, "
         "stash = {{amount = 4, itemId = 102, tier = 1}}, store = {}})"},
        {"no outfits, no outfit colours", 1332, {},
         "da 07 00" + u16(0) + u16(1) + u16(9) + str("m") + "01" + u32(1) + "01 02 03 04" + u16(0),
         "onParseCyclopediaCharacterAppearances({lookBody = 0, lookFeet = 0, lookHead = 0, lookLegs = 0, "
         "lookMountBody = 2, lookMountFeet = 4, lookMountHead = 1, lookMountLegs = 3}, {}, "
         "{{isCurrent = 1, mountId = 9, name = \"m\", type = 1}}, {})"},
        {"no mounts, no mount colours", 1332, {},
         "da 07 00" + u16(1) + u16(1) + str("o") + "03 00" + u32(0) + "05 06 07 08" + u16(0) + u16(1) + u16(2) + str("f") +
             "00" + u32(0xFFFFFFFF),
         "onParseCyclopediaCharacterAppearances({lookBody = 6, lookFeet = 8, lookHead = 5, lookLegs = 7, "
         "lookMountBody = 0, lookMountFeet = 0, lookMountHead = 0, lookMountLegs = 0}, "
         "{{addons = 3, isCurrent = 0, lookType = 1, name = \"o\", type = 0}}, {}, "
         "{{isCurrent = -1, lookType = 2, name = \"f\", type = 0}})"},
        {"store bytes become numbers from 1000", 1332, {},
         "da 08 00" + u32(5) + u32(6) + "01" + str("xp") + "02" + "01 02 03 04 05" + "02 00 ff" + "09" + u16(1) + u16(7) +
             str("house") + "01",
         "onParseCyclopediaStoreSummary(5, 6, {{\"xp\", 2}}, 1, 2, 3, true, 5, {1000, 1255}, {{7, \"house\", 1}})"},
        {"badges", 1332, {}, "da 0a 00 01 00 02" + str("t") + "01" + u32(4) + str("b"),
         "onParseCyclopediaCharacterBadges(1, 0, 2, \"t\", {{4, \"b\"}})"},
    });
}

// The outfit of the inspections with mounts and the outfit extras on: the
// extras come once, after the colours.
const std::string InspectedOutfit = u16(1) + "01 02 03 04" + u16(7) + u16(8) + u16(9) + str("s");
// The mount is 0 although mounts are enabled, since an inspection carries none. The 7, 8 and 9 are
// wings, auras and effects in wire order, while the keys here are sorted.
const std::string InspectedOutfitLiteral = "{auras = 8, auxType = 0, body = 2, effects = 9, feet = 4, head = 1, legs = 3, "
                                           "mount = 0, shaders = \"s\", type = 1, wings = 7}";
// The two player cases share this list, as both embed the same outfit bytes.
const std::vector<int> InspectionFeatures{FeatureMounts, FeatureLooktypeU16, FeatureOutfitExtras};

TEST_F(CyclopediaMessages, Inspections)
{
    using namespace panelitems;
    // The slot number comes first, then name, item, three imbuements and one description. Item 100
    // is not stackable, so no count byte follows its id and the event shows a count of 1.
    const std::string slot = "01" + str("sword") + u16(Plain) + "03" + u16(0) + u16(0) + u16(17) + "01" + str("k") + str("v");
    const std::string slotLiteral = "{descriptions = {{key = \"k\", value = \"v\"}}, imbuements = {0, 0, 17}, "
                                    "item = Item(100, 1), name = \"sword\", slot = 1}";
    // The byte after the creature id counts the slots of a player; for an item it is 00, yet one
    // item still follows. Creature ids are signed: 0x80000001 gives -2147483647. The unknown id
    // 103, which the stash list merely skips, ends the parse here with an error.
    check({
        {"the character page's inspection", 1332, InspectionFeatures,
         "da 09 00 01" + slot + str("Bob") + InspectedOutfit + "00",
         "onParseCyclopediaCharacterInspection({creatureId = 0, inspectionType = 3, inventoryItems = {" + slotLiteral +
             "}, outfit = " + InspectedOutfitLiteral + ", playerDescriptions = {}, playerName = \"Bob\"})"},
        {"a player is of inspection type 3 whatever the wire says", 1332, InspectionFeatures,
         "76 01 07" + u32(9) + "00" + str("Al") + InspectedOutfit + "01" + str("a") + str("b"),
         "onParseCharacterInspection({creatureId = 9, inspectionType = 3, inventoryItems = {}, outfit = " +
             InspectedOutfitLiteral + ", playerDescriptions = {{key = \"a\", value = \"b\"}}, playerName = \"Al\"})"},
        {"an item", 1332, {}, "76 00 05" + u32(0x80000001) + "00" + str("coins") + u16(Stackable) + "07" + "00" + "00",
         "onParseItemDetail({creatureId = -2147483647, descriptions = {}, imbuements = {}, inspectionType = 5, "
         "item = Item(101, 7), name = \"coins\"})"},
        {"an item that is no item", 1332, {}, "76 00 05" + u32(1) + "00" + str("x") + u16(Unknown) + "00 00",
         "no closing hint\nparse error: ProtocolGame::getItem: unable to create item with invalid id 103"},
        {"the inspection state", 1332, {}, "77" + u32(3) + "01", "onInspectionState(3, 1)"},
    });
}

TEST_F(CyclopediaMessages, Highscores)
{
    // Ends just before the first count, so that each case can put its own world list between head
    // and tail.
    const std::string head = "b1 00 00" + str("Valoria") + str("Magic") + "02 03";
    // One category, then page 1 of 4 and one entry. The zero bytes after the category and after
    // the score are not reported, and the score 2^40 + 3 needs its 64 bits.
    const std::string tail = u32(0) + "01 05" + str("Exp") + "00" + u16(1) + u16(4) + "01" + u32(1) + str("Al") + str("") +
                             "02" + str("Valoria") + u16(300) + "01" + u64((uint64_t{1} << 40) + 3) + "00 00 00" + u32(77);
    const std::string rest = "{{5, \"Exp\"}}, 1, 4, {{1, \"Al\", \"\", 2, \"Valoria\", 300, 1, 1099511627779}}, 77)";
    // The first pair, "All", is read whatever the count says and is not reported. A count of 3
    // therefore gives two worlds, and counts of 0 and 1 both give none. Below 1310 the opcode
    // stands alone, without any data.
    check({
        {"a first count of 0 still reads one pair", 1310, {}, head + "00" + u32(1) + str("All") + tail,
         "onProcessHighscores(\"Valoria\", \"Magic\", 2, 3, {}, " + rest},
        {"a first count of 1", 1310, {}, head + "01" + u32(1) + str("All") + tail,
         "onProcessHighscores(\"Valoria\", \"Magic\", 2, 3, {}, " + rest},
        {"a first count of 3 adds two worlds", 1310, {},
         head + "03" + u32(1) + str("All") + u32(2) + str("A") + u32(3) + str("B") + tail,
         "onProcessHighscores(\"Valoria\", \"Magic\", 2, 3, {{2, \"A\"}, {3, \"B\"}}, " + rest},
        {"a result code ends the message", 1310, {}, "b1 01", ""},
        {"before 1310 the opcode is a rule violation lock", 1309, {}, "b1", "onRuleViolationLock()"},
    });
}

TEST_F(CyclopediaMessages, DroppedNotices)
{
    // None of these raises an event, so a wrong length shows only as a missing closing hint. The
    // 0xC7 message must keep its count, 10, equal to the entries listed: three of kind 0, two each
    // of kinds 2, 3 and 4, and one of the unknown kind 9, which ends after its kind byte. Because
    // the entries follow each other without a length, one misread entry shifts those behind it.
    check({
        {"a notice without its flag byte", 1332, {}, "c3" + u32(1) + "00 05", ""},
        {"a notice with its flag byte", 1332, {}, "c3" + u32(1) + "01 05 06", ""},
        {"a summary", 1332, {}, "c6" + u32(1) + "01 02 03 04 05 06 07" + u32(2) + u16(2) + u32(3) + u32(4), ""},
        {"entries of every kind", 1332, {},
         "c7" + u16(10) +
             // kind 0 with an empty text, then with a text and its wide flag
             u32(1) + "00 00" + str("") + "01 00" + u32(1) + "00 00" + str("t") + "01 00" + u32(2) + u64(3) + u64(4) +
             // kind 0 with a text but no wide value
             u32(1) + "00 00" + str("t") + "00 00" + u32(2) + u64(3) +
             // kind 2 with and without its flag
             u32(1) + "00 02" + str("a") + u32(2) + "01 03 04" + u32(1) + "00 02" + str("a") + u32(2) + "00" +
             // kind 3 with a detail and a flag, then with neither
             u32(1) + "00 03" + str("a") + u32(2) + "01 05 06" + u32(7) + str("b") + "08" + u64(9) + "01 0a 0b" + "0c" +
             u32(1) + "00 03" + str("a") + u32(2) + "00" + u32(7) + str("b") + "08" + u64(9) + "00" +
             // kind 4 with and without its flag, and an unknown kind
             u32(1) + "00 04" + str("a") + u32(2) + "01 03 04" + u32(5) + "06" + u32(1) + "00 04" + str("a") + u32(2) + "00" +
             u32(5) + u32(1) + "00 09",
         ""},
    });
}

}

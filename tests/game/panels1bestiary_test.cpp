// The bestiary, charm, bosstiary and boss cooldown messages as the events
// they raise, through the panel harness.
#include "features/gamefeatures.h"
#include "panelharness.h"

namespace {

class BestiaryMessages : public PanelHarness
{
};

// The keys of a charm no message carries, in their sorted places.
std::string charm(const std::string& assigned, const std::string& description, int id, const std::string& name,
                  const std::string& tail)
{
    return "{asignedStatus = " + assigned + ", availableCharmSlots = 0, description = " + description +
           ", id = " + std::to_string(id) + ", name = " + name + ", " + tail + "}";
}

TEST_F(BestiaryMessages, TheHarnessSeesExactLayoutsCutMessagesAndTheNextMessage)
{
    check({
        {"a dropped notice", 1098, {}, "d9 0500", ""},
        {"a byte too many", 1098, {}, "d9 0500 00", "no closing hint"},
        {"cut in its cooldown", 1098, {}, "bd 0100 01000000", "no closing hint\nparse error: InputMessage eof reached"},
        {"an existing handler", 1098, {}, "e6 01 1400", "onPreyFreeRerolls(1, 20)"},
    });
}

TEST_F(BestiaryMessages, CharmsByVersion)
{
    check({
        {"tiers, a whole reset cost, a locked charm of three bytes, wide race ids", 1410, {},
         "d8" + u64((uint64_t{1} << 33) + 7) + "02 01 02 01" + u16(7) + u32(500) + "02 00 00 03" + u16(1) + u32(0x12345),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 3, charms = {" +
             charm("true", "\"\"", 1, "\"\"", "raceId = 7, removeRuneCost = 500, tier = 2, unlockPrice = 0, unlocked = true") +
             ", " +
             charm("false", "\"\"", 2, "\"\"", "raceId = 0, removeRuneCost = 0, tier = 0, unlockPrice = 0, unlocked = false") +
             "}, finishedMonsters = {9029}, points = 0, resetAllCharmsCost = 8589934599})"},
        {"names, prices, unassigned, locked and assigned charms", 1409, {},
         "d8" + u32(10) + "03" + "05" + str("a") + str("b") + "00" + u16(300) + "01 00" + "06" + str("") + str("") +
             "00" + u16(0) + "00 09" + "07" + str("") + str("") + "00" + u16(0) + "01 01" + u16(8) + u32(0xFFFFFFFF) +
             "04" + u16(1) + u16(0x1234),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 0, charms = {" +
             charm("false", "\"b\"", 5, "\"a\"", "raceId = 0, removeRuneCost = 0, tier = 1, unlockPrice = 300, unlocked = true") +
             ", " +
             charm("false", "\"\"", 6, "\"\"", "raceId = 0, removeRuneCost = 0, tier = 0, unlockPrice = 0, unlocked = false") +
             ", " +
             charm("true", "\"\"", 7, "\"\"", "raceId = 8, removeRuneCost = -1, tier = 1, unlockPrice = 0, unlocked = true") +
             "}, finishedMonsters = {4660}, points = 10, resetAllCharmsCost = 0})"},
        {"no charms", 1098, {}, "d8" + u32(10) + "00 00" + u16(0),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 0, charms = {}, finishedMonsters = {}, points = 10, "
         "resetAllCharmsCost = 0})"},
        {"a count beyond the message", 1410, {}, "d8" + u64(1) + "ff 01 01 01",
         "no closing hint\nparse error: InputMessage eof reached"},
    });
}

}

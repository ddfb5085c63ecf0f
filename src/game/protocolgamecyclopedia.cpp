// The server's cyclopedia messages: the character information pages, the
// inspection of a player or an item and the highscores go to Lua as
// records; three cyclopedia notices are read and dropped.
#include <tuple>

#include "game/characterstatspages.h"
#include "game/cyclopedialuacasts.h"
#include "game/cyclopediarecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "things/thingtypemanager.h"
#include "world/item.h"
#include "world/outfitluacasts.h"

namespace {

// With this feature the first character page has one more byte after the outfit and the byte
// behind it.
constexpr int FeatureExtraBaseField = 92;
constexpr uint16_t HighscoresVersion = 1310;
// Marks an inspected player; other subjects are read as an item.
constexpr uint8_t PlayerSubject = 1;

using wirecount::skip;

// Strings differ in length, so they are skipped by reading them; skip itself takes a fixed number
// of bytes.
void skipString(InputMessage& msg)
{
    msg.getString();
}

using wirecount::readList;
using wirecount::reserve;

void parseRecentDeaths(InputMessage& msg)
{
    skip(msg, 4);
    const uint16_t count = msg.getU16();
    // The least entry is 6 bytes: the time and the length of an empty string.
    const std::vector<RecentDeathEntry> deaths = readList(msg, count, 6, [&] {
        const uint32_t timestamp = msg.getU32();
        return RecentDeathEntry{timestamp, msg.getString()};
    });
    gameevent::raise("onCyclopediaCharacterRecentDeaths", deaths);
}

void parseRecentKills(InputMessage& msg)
{
    skip(msg, 4);
    const uint16_t count = msg.getU16();
    // As with deaths, plus the status byte: 4 + 2 + 1 = 7.
    const std::vector<RecentPvpKillEntry> kills = readList(msg, count, 7, [&] {
        RecentPvpKillEntry kill;
        kill.timestamp = msg.getU32();
        kill.description = msg.getString();
        kill.status = msg.getU8();
        return kill;
    });
    gameevent::raise("onCyclopediaCharacterRecentKills", kills);
}

// A list of the item summary; a stash entry of an id without a type is
// only its id.
std::vector<ItemSummaryEntry> readSummaryEntries(InputMessage& msg, bool stash)
{
    const uint16_t count = msg.getU16();
    std::vector<ItemSummaryEntry> entries;
    // The least entry is 2 bytes, because a stash entry without a type ends after its id. Such
    // entries are left out, so the result can be shorter than the count.
    reserve(entries, msg, count, 2);
    for (uint16_t i = 0; i < count; ++i) {
        ItemSummaryEntry entry;
        entry.itemId = msg.getU16();
        int classification = 0;
        // The classification comes from the client's own item data, not from the message, and
        // decides whether a tier byte is read. Data that disagrees with the server shifts
        // everything after that entry.
        if (stash) {
            const ThingTypePtr& type = g_things.getThingType(entry.itemId, ThingCategoryItem);
            if (!type || type->isNull())
                continue;
            classification = type->getClassification();
        } else {
            classification = Item::create(entry.itemId)->getClassification();
        }
        // A classified item takes 2 + 1 + 4 = 7 bytes, an unclassified one 6 and keeps the default
        // tier.
        if (classification != 0)
            entry.tier = msg.getU8();
        entry.amount = msg.getU32();
        entries.push_back(entry);
    }
    return entries;
}

void parseItemSummary(InputMessage& msg)
{
    // Five lists follow one another without markers, so the order of these calls is the wire
    // order. The stash alone uses the form with bare ids.
    CyclopediaCharacterItemSummary summary;
    summary.inventory = readSummaryEntries(msg, false);
    summary.store = readSummaryEntries(msg, false);
    summary.stash = readSummaryEntries(msg, true);
    summary.depot = readSummaryEntries(msg, false);
    summary.inbox = readSummaryEntries(msg, false);
    gameevent::raise("onUpdateCyclopediaCharacterItemSummary", summary);
}

void parseAppearances(InputMessage& msg)
{
    CharacterAppearanceColors colors;
    // At least 10 bytes an outfit: 2 + 2 + 1 + 1 + 4, with an empty name.
    const auto outfits = readList(msg, msg.getU16(), 10, [&] {
        CharacterOutfitEntry outfit;
        outfit.lookType = msg.getU16();
        outfit.name = msg.getString();
        outfit.addons = msg.getU8();
        outfit.type = msg.getU8();
        outfit.isCurrent = msg.getU32();
        return outfit;
    });
    // The four outfit colors are sent only after a list with entries. After an empty one the next
    // bytes are already the mount count, and the colors keep their defaults.
    if (!outfits.empty()) {
        colors.lookHead = msg.getU8();
        colors.lookBody = msg.getU8();
        colors.lookLegs = msg.getU8();
        colors.lookFeet = msg.getU8();
    }
    const auto mounts = readList(msg, msg.getU16(), 9, [&] {
        CharacterMountEntry mount;
        mount.mountId = msg.getU16();
        mount.name = msg.getString();
        mount.type = msg.getU8();
        mount.isCurrent = msg.getU32();
        return mount;
    });
    // The same rule for the mount colors, which depend on the mounts and not on the outfits.
    if (!mounts.empty()) {
        colors.lookMountHead = msg.getU8();
        colors.lookMountBody = msg.getU8();
        colors.lookMountLegs = msg.getU8();
        colors.lookMountFeet = msg.getU8();
    }
    // Familiars have the layout of mounts, at least 2 + 2 + 1 + 4 = 9 bytes, but no colors follow
    // them.
    const auto familiars = readList(msg, msg.getU16(), 9, [&] {
        CharacterFamiliarEntry familiar;
        familiar.lookType = msg.getU16();
        familiar.name = msg.getString();
        familiar.type = msg.getU8();
        familiar.isCurrent = msg.getU32();
        return familiar;
    });
    gameevent::raise("onParseCyclopediaCharacterAppearances", colors, outfits, mounts, familiars);
}

void parseStoreSummary(InputMessage& msg)
{
    const auto first = static_cast<int32_t>(msg.getU32());
    const auto second = static_cast<int32_t>(msg.getU32());
    const auto boosts = readList(msg, msg.getU8(), 3, [&] {
        // Taken out first, so that the name is read before the byte whatever order the tuple's
        // arguments are evaluated in.
        std::string name = msg.getString();
        return std::tuple(std::move(name), msg.getU8());
    });
    const uint8_t a = msg.getU8();
    const uint8_t b = msg.getU8();
    const uint8_t c = msg.getU8();
    const bool d = msg.getU8() != 0;
    const uint8_t e = msg.getU8();
    // A house is sent as one byte and offset by 1000: 5 becomes 1005. The sum no longer fits a
    // byte, hence the 16-bit result.
    const auto houses = readList(msg, msg.getU8(), 1, [&] { return static_cast<uint16_t>(msg.getU8() + 1000); });
    msg.getU8();
    // At least 5 bytes an item: the id, the length of an empty name and a final byte.
    const auto items = readList(msg, msg.getU16(), 5, [&] {
        const uint16_t id = msg.getU16();
        std::string name = msg.getString();
        return std::tuple(id, std::move(name), msg.getU8());
    });
    gameevent::raise("onParseCyclopediaStoreSummary", first, second, boosts, a, b, c, d, e, houses, items);
}

void parseBadges(InputMessage& msg)
{
    const uint8_t a = msg.getU8();
    const uint8_t b = msg.getU8();
    const uint8_t c = msg.getU8();
    const std::string title = msg.getString();
    const auto badges = readList(msg, msg.getU8(), 6, [&] {
        const auto id = static_cast<int32_t>(msg.getU32());
        return std::tuple(id, msg.getString());
    });
    gameevent::raise("onParseCyclopediaCharacterBadges", a, b, c, title, badges);
}

// Reads the titles page to its end and raises no event: two strings and two bytes for each title.
void skipTitles(InputMessage& msg)
{
    msg.getU8();
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        skipString(msg);
        skipString(msg);
        skip(msg, 2);
    }
}

void parseHighscores(InputMessage& msg)
{
    // Anything but 0 here ends the message: no table is read and Lua gets no event.
    if (msg.getU8() != 0)
        return;
    msg.getU8();
    const std::string world = msg.getString();
    const std::string category = msg.getString();
    const uint8_t vocation = msg.getU8();
    const uint8_t categoryId = msg.getU8();
    const uint8_t worldCount = msg.getU8();
    // The first pair always comes and is dropped: a count of 0 or 1 adds none.
    msg.getU32();
    skipString(msg);
    // The count includes the pair dropped above, so 5 leaves 4 to read. The test also keeps a
    // count of 0 from going below zero.
    const uint16_t more = worldCount > 1 ? worldCount - 1 : 0;
    const auto worlds = readList(msg, more, 6, [&] {
        const auto id = static_cast<int32_t>(msg.getU32());
        return std::tuple(id, msg.getString());
    });
    msg.getU32();
    const auto categories = readList(msg, msg.getU8(), 3, [&] {
        const uint8_t id = msg.getU8();
        return std::tuple(id, msg.getString());
    });
    msg.getU8();
    const uint16_t page = msg.getU16();
    const uint16_t pages = msg.getU16();
    using Entry = std::tuple<int32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;
    const auto entries = readList(msg, msg.getU8(), 24, [&] {
        // The fields go into locals in wire order; the 64-bit value is last and the sole read left
        // inside the constructor call, so argument order cannot disturb it.
        const auto rank = static_cast<int32_t>(msg.getU32());
        std::string name = msg.getString();
        std::string title = msg.getString();
        const uint8_t entryVocation = msg.getU8();
        std::string entryWorld = msg.getString();
        const uint16_t level = msg.getU16();
        const uint8_t self = msg.getU8();
        return Entry(rank, std::move(name), std::move(title), entryVocation, std::move(entryWorld), level, self,
                     msg.getU64());
    });
    skip(msg, 3);
    const auto time = static_cast<int32_t>(msg.getU32());
    gameevent::raise("onProcessHighscores", world, category, vocation, categoryId, worlds, categories, page, pages,
                     entries, time);
}

void parseCyclopediaNotice(InputMessage& msg)
{
    msg.getU32();
    // A value of 1 brings one more byte, making the notice 7 bytes long instead of 6.
    if (msg.getU8() == 1)
        msg.getU8();
    msg.getU8();
}

void parseCyclopediaSummary(InputMessage& msg)
{
    // Fifteen fixed bytes, then a count and that many 32-bit values, all dropped.
    skip(msg, 4 + 7 + 4);
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        msg.getU32();
}

// A flag byte, with two more bytes behind it when it is not 0.
void skipFlagPair(InputMessage& msg)
{
    if (msg.getU8() != 0)
        skip(msg, 2);
}

// Walks entries of different shapes to find where the message ends; no value is kept. Five bytes
// and a kind byte open an entry, and the kind decides the rest. A kind without a case adds
// nothing, so such an entry is 6 bytes.
void parseCyclopediaEntries(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        skip(msg, 5);
        switch (msg.getU8()) {
            case 0: {
                const std::string text = msg.getString();
                // Read before the text is tested, because this byte and the next are sent even
                // with an empty text. It counts only when there is a text: 12 bytes follow, or 20
                // if it is not 0.
                const uint8_t wide = msg.getU8();
                msg.getU8();
                if (!text.empty()) {
                    skip(msg, 4 + 8);
                    if (wide != 0)
                        msg.getU64();
                }
                break;
            }
            case 2:
                skipString(msg);
                msg.getU32();
                skipFlagPair(msg);
                break;
            case 3: {
                skipString(msg);
                msg.getU32();
                // Kept because it rules two places: two bytes right here and one more at the very
                // end of the entry.
                const uint8_t detail = msg.getU8();
                if (detail != 0)
                    skip(msg, 2);
                msg.getU32();
                skipString(msg);
                skip(msg, 1 + 8);
                skipFlagPair(msg);
                if (detail != 0)
                    msg.getU8();
                break;
            }
            case 4:
                skipString(msg);
                msg.getU32();
                // The flag chooses between 7 bytes and 4.
                if (msg.getU8() != 0)
                    skip(msg, 1 + 1 + 4 + 1);
                else
                    msg.getU32();
                break;
            default: break;
        }
    }
}

}

// Reads the page number and a status byte, then leaves the rest to the reader of that page. A
// status other than 0 ends the message, and no event is raised.
void ProtocolGame::parseCyclopediaCharacterInfo(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint8_t type = msg.getU8();
    if (msg.getU8() != 0)
        return;
    switch (type) {
        // The base page is read to its end and dropped. The outfit goes through getOutfit, as its
        // length is not fixed here.
        case 0:
            skipString(msg);
            skipString(msg);
            msg.getU16();
            getOutfit(message, false);
            msg.getU8();
            if (g_game.getFeature(FeatureExtraBaseField))
                msg.getU8();
            skipString(msg);
            break;
        case 1: characterstats::parseGeneralStats(msg); break;
        case 2: characterstats::parseCombatStats(msg); break;
        case 3: parseRecentDeaths(msg); break;
        case 4: parseRecentKills(msg); break;
        case 6: parseItemSummary(msg); break;
        case 7: parseAppearances(msg); break;
        case 8: parseStoreSummary(msg); break;
        case 9: {
            const uint8_t slots = msg.getU8();
            // The page names no creature, so the inspection gets id 0; parseCyclopediaInspection
            // passes the real id to the same reader.
            gameevent::raise("onParseCyclopediaCharacterInspection", readCharacterInspection(message, slots, 0));
            break;
        }
        case 10: parseBadges(msg); break;
        case 11: skipTitles(msg); break;
        case 13: characterstats::parseOffenceStats(msg); break;
        case 14: characterstats::parseDefenceStats(msg); break;
        case 15: characterstats::parseMiscStats(msg); break;
        // 5, 12 and unknown pages carry nothing more.
        default: break;
    }
}

void ProtocolGame::parseCyclopediaInspection(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint8_t subject = msg.getU8();
    const uint8_t inspectionType = msg.getU8();
    const uint32_t id = msg.getU32();
    // Both subjects share the three fields above. For a player the inspection type is not passed
    // on, and the rest is read by readCharacterInspection.
    if (subject == PlayerSubject) {
        const uint8_t slots = msg.getU8();
        gameevent::raise("onParseCharacterInspection", readCharacterInspection(message, slots, id));
        return;
    }
    CyclopediaItemDetail detail;
    detail.inspectionType = inspectionType;
    detail.creatureId = id;
    msg.getU8();
    detail.name = msg.getString();
    detail.item = getItem(message);
    // The imbuements are 16-bit ids, 2 bytes each, after a one-byte count.
    detail.imbuements = wirecount::readList(msg, msg.getU8(), 2, [&] { return msg.getU16(); });
    detail.descriptions = readDescriptionPairs(message, msg.getU8());
    gameevent::raise("onParseItemDetail", detail);
}

// Returns false, with nothing read, for opcodes it does not know and for 0xB1 on older clients.
// The handlers of 0xC3, 0xC6 and 0xC7 return true although they raise nothing, since the message
// has been consumed.
bool ProtocolGame::dispatchCyclopediaMessage(uint8_t opcode, const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    switch (opcode) {
        case 0x76: parseCyclopediaInspection(message); return true;
        case 0x77: {
            // Read ahead of the event call, which then reads just the state byte among its
            // arguments.
            const auto id = static_cast<int32_t>(msg.getU32());
            gameevent::raise("onInspectionState", id, msg.getU8());
            return true;
        }
        case 0xB1:
            // Older versions have another message here.
            if (g_game.getClientVersion() < HighscoresVersion)
                return false;
            parseHighscores(msg);
            return true;
        case 0xC3: parseCyclopediaNotice(msg); return true;
        case 0xC6: parseCyclopediaSummary(msg); return true;
        case 0xC7: parseCyclopediaEntries(msg); return true;
        case 0xDA: parseCyclopediaCharacterInfo(message); return true;
        default: return false;
    }
}

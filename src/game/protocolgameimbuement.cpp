// The imbuement messages: the window of an item, the scroll window, the
// tracker of active imbuements and the closing of the window.
#include <map>
#include <tuple>

#include "game/forgeluacasts.h"
#include "game/forgerecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/item.h"

namespace {

// From this client version the window message starts with a mode byte and a second byte; below it
// neither is on the wire.
constexpr uint16_t ImbuementModeVersion = 1510;
// Two bytes for the id and two for the count, both read for each entry.
constexpr size_t ItemEntryBytes = 4;

using ImbuedSlot = std::tuple<Imbuement, uint32_t, uint32_t>;

// The items the window offers, each with its count. The u32 count is
// checked against the unread bytes first: a forged one fails at once.
std::vector<ItemPtr> readImbuementItems(InputMessage& msg)
{
    const uint32_t count = msg.getU32();
    wirecount::require(msg, count, ItemEntryBytes);
    return wirecount::readList(msg, count, ItemEntryBytes, [&] {
        const uint16_t id = msg.getU16();
        const uint16_t itemCount = msg.getU16();
        const ItemPtr item = Item::create(id);
        item->setCount(itemCount);
        return item;
    });
}

std::vector<Imbuement> readImbuementList(ProtocolGame& protocol, const InputMessagePtr& message)
{
    // The u16 count is read while the arguments are evaluated, so it is off the message before the
    // first entry is parsed.
    return wirecount::readList(*message, message->getU16(), 20, [&] { return protocol.getImbuementInfo(message); });
}

} // namespace

void ProtocolGame::parseImbuementWindow(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    // Older clients have no mode byte, and the default of 1 sends them to the item branch.
    uint8_t mode = 1;
    if (g_game.getClientVersion() >= ImbuementModeVersion) {
        mode = msg.getU8();
        msg.getU8();
    }
    if (mode == 0) {
        const uint16_t first = msg.getU16();
        const uint32_t second = msg.getU32();
        gameevent::raise("onOpenImbuementWindow", first, second);
    } else if (mode == 1) {
        const uint16_t itemId = msg.getU16();
        // The extra byte comes only for such items; left unread, it would be taken for slotCount.
        if (hasClassification(itemId))
            msg.getU8();
        const uint8_t slotCount = msg.getU8();
        // Holds filled slots only: with slotCount 3 and flag bytes 1, 0, 1 the keys are 0 and 2.
        // slotCount goes out beside it, so the empty ones can still be told.
        std::map<uint8_t, ImbuedSlot> slots;
        for (uint8_t slot = 0; slot < slotCount; ++slot) {
            if (msg.getU8() != 1)
                continue;
            Imbuement imbuement = getImbuementInfo(message);
            const uint32_t first = msg.getU32();
            slots[slot] = {std::move(imbuement), first, msg.getU32()};
        }
        const std::vector<Imbuement> imbuements = readImbuementList(*this, message);
        const std::vector<ItemPtr> items = readImbuementItems(msg);
        gameevent::raise("onImbuementWindow", itemId, slotCount, slots, imbuements, items);
    } else if (mode == 2) {
        // Two bytes are skipped to reach the lists, which come in the same order as in mode 1.
        // Modes above 2 raise nothing.
        msg.getU8();
        msg.getU8();
        const std::vector<Imbuement> imbuements = readImbuementList(*this, message);
        const std::vector<ItemPtr> items = readImbuementItems(msg);
        gameevent::raise("onImbuementScroll", imbuements, items);
    }
}

void ProtocolGame::parseImbuementTracker(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const std::vector<ImbuementTrackerEntry> entries = wirecount::readList(msg, msg.getU8(), 4, [&] {
        ImbuementTrackerEntry entry;
        entry.slot = msg.getU8();
        entry.item = getItem(message);
        entry.totalSlots = msg.getU8();
        // A zero flag is the whole entry of an inactive slot, so the next byte belongs to the slot
        // after it. Active ones keep their index both as the key and as id.
        for (uint8_t slot = 0; slot < entry.totalSlots; ++slot) {
            if (msg.getU8() == 0)
                continue;
            ImbuementTrackerSlot active;
            active.id = slot;
            active.name = msg.getString();
            active.iconId = msg.getU16();
            active.duration = msg.getU32();
            active.state = msg.getU8() != 0;
            entry.slots[slot] = std::move(active);
        }
        return entry;
    });
    gameevent::raise("onUpdateImbuementTracker", entries);
}

void ProtocolGame::parseCloseImbuementWindow(const InputMessagePtr&)
{
    gameevent::raise("onCloseImbuementWindow");
}

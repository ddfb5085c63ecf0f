// The server's dialogs: the modal dialog, the text and list editors, the
// outfit window and the game master's action rights.
#include <tuple>

#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/item.h"
#include "world/outfit.h"

namespace {

// Decodes dialog messages and hands what they hold to g_game. The dispatcher picks a reader by
// opcode, and the reader takes its fields off the message strictly in wire order, since each read
// moves the position the next one starts from. Client version and feature flags decide which
// fields are present and how wide they are. A field with no use here is therefore still read and
// dropped, to keep the ones after it aligned.
constexpr int FeatureLooktypeU16 = 42;
constexpr int FeatureNewOutfitProtocol = 49;
constexpr int FeatureWriterAndDate = 51;
constexpr int FeatureEditTextItem = 101;
constexpr uint16_t SwappedDialogButtonsAfter = 970;
constexpr uint16_t EditTextItemVersion = 1010;
constexpr uint16_t ModesAfter = 1280;
constexpr uint16_t GMActionsAsTextVersion = 1200;

using wirecount::readList;
using wirecount::skip;

uint16_t version()
{
    return g_game.getClientVersion();
}

using DialogEntries = std::vector<std::tuple<uint8_t, std::string>>;

// Entries as (byte, text), though the text comes first on the wire.
DialogEntries readDialogEntries(InputMessage& msg)
{
    // The count byte is read before the first entry. The 3 is the least an entry can take: two
    // bytes of text length and the byte after the text.
    return readList(msg, msg.getU8(), 3, [&] {
        // The text gets its own statement because C++ does not fix the order in which the
        // arguments of one call are evaluated; with both reads inside the tuple, the byte could be
        // taken first.
        std::string text = msg.getString();
        return std::tuple(msg.getU8(), std::move(text));
    });
}

void parseModalDialog(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const std::string title = msg.getString();
    const std::string text = msg.getString();
    const DialogEntries buttons = readDialogEntries(msg);
    const DialogEntries choices = readDialogEntries(msg);
    const uint8_t first = msg.getU8();
    const uint8_t second = msg.getU8();
    // Above 970 the two bytes change places before they are passed on: bytes 1 and 2 reach the
    // game as 1, 2 at version 970 and as 2, 1 at 971.
    const bool swapped = version() > SwappedDialogButtonsAfter;
    const bool priority = msg.getU8() != 0;
    g_game.processModalDialog(id, title, text, buttons, swapped ? second : first, swapped ? first : second, choices,
                              priority);
}

void parseEditList(InputMessage& msg)
{
    // The door id comes first on the wire, although processEditList takes it second.
    const uint8_t doorId = msg.getU8();
    const uint32_t id = msg.getU32();
    g_game.processEditList(id, doorId, msg.getString());
}

void parseGMActions(InputMessage& msg)
{
    // From 1200 on the message holds a string instead of the byte table. It is read and dropped,
    // and the game is not called.
    if (version() >= GMActionsAsTextVersion) {
        msg.getString();
        return;
    }
    // The number of bytes depends on the version alone, as the message carries no count: 860 reads
    // 20, 845 reads 23 and 830 reads 32.
    const size_t count = version() >= 850 ? 20 : version() >= 840 ? 23 : 32;
    std::vector<uint8_t> actions(count);
    for (uint8_t& action : actions)
        action = msg.getU8();
    g_game.processGMActions(actions);
}

// The mode of an outfit or mount: a byte above 1280, with a u32 after a 1.
uint8_t readMode(InputMessage& msg)
{
    if (version() <= ModesAfter)
        return 0;
    const uint8_t mode = msg.getU8();
    // The extra u32 follows only a mode of 1. It is dropped, but leaving it unread would shift the
    // next list entry by four bytes.
    if (mode == 1)
        msg.getU32();
    return mode;
}

uint16_t readWindowCount(InputMessage& msg)
{
    // Outfits and mounts share this width rule: two bytes from 1281 on, one byte up to 1280.
    return version() > ModesAfter ? msg.getU16() : msg.getU8();
}

std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>> readOutfits(InputMessage& msg)
{
    if (g_game.getFeature(FeatureNewOutfitProtocol)) {
        // The 5 is a look type, an empty name's length and the addons byte. The mode is not
        // counted in it, as it exists only above 1280.
        return readList(msg, readWindowCount(msg), 5, [&] {
            const uint16_t lookType = msg.getU16();
            std::string name = msg.getString();
            const uint8_t addons = msg.getU8();
            return std::tuple(lookType, std::move(name), addons, readMode(msg));
        });
    }
    // The older form sends no list, only the first and last look type. Bounds of 128 and 134 give
    // seven entries with an empty name and zero addons and mode; a last below the first gives
    // none.
    const bool wide = g_game.getFeature(FeatureLooktypeU16);
    const uint16_t first = wide ? msg.getU16() : msg.getU8();
    const uint16_t last = wide ? msg.getU16() : msg.getU8();
    std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>> outfits;
    // A counter wider than the bounds: a last of 65535 (or 255) ends too.
    for (uint32_t lookType = first; lookType <= last; ++lookType)
        outfits.emplace_back(static_cast<uint16_t>(lookType), std::string(), 0, 0);
    return outfits;
}

Game::OutfitWindowList readIdNames(InputMessage& msg, size_t count)
{
    return readList(msg, count, 4, [&] {
        const uint16_t id = msg.getU16();
        return std::tuple(id, msg.getString());
    });
}

}

void ProtocolGame::parseEditText(const InputMessagePtr& message)
{
    // The reference and the pointer name the same message, so reads through msg and helpers that
    // take message advance one shared position.
    InputMessage& msg = *message;
    const uint32_t id = msg.getU32();
    uint16_t itemId = 0;
    // The newer form sends a whole item, which getItem must read in full even though only its id
    // is kept; the older form sends just the id.
    if (version() >= EditTextItemVersion || g_game.getFeature(FeatureEditTextItem))
        itemId = static_cast<uint16_t>(getItem(message)->getId());
    else
        itemId = msg.getU16();
    const uint16_t maxLength = msg.getU16();
    const std::string text = msg.getString();
    const std::string writer = msg.getString();
    // Above 1280 one more byte stands between the writer and the date.
    if (version() > ModesAfter)
        msg.getU8();
    // Without the feature no date is on the wire, and the game gets an empty one.
    const std::string date = g_game.getFeature(FeatureWriterAndDate) ? msg.getString() : std::string();
    g_game.processEditText(id, itemId, maxLength, text, writer, date);
}

void ProtocolGame::parseOpenOutfitWindow(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const bool modes = version() > ModesAfter;
    const Outfit current = getOutfit(message);
    // These bytes depend on the outfit just read: four more are present only when it has no mount.
    // The u16 after them is there in both cases.
    if (modes) {
        if (current.getMount() == 0)
            skip(msg, 4);
        msg.getU16();
    }
    const auto outfits = readOutfits(msg);
    std::vector<std::tuple<uint16_t, std::string, uint8_t>> mounts;
    if (g_game.getFeature(GameFeatures::FeaturePlayerMounts)) {
        mounts = readList(msg, readWindowCount(msg), 4, [&] {
            const uint16_t id = msg.getU16();
            std::string name = msg.getString();
            return std::tuple(id, std::move(name), readMode(msg));
        });
    }
    Game::OutfitWindowList familiars;
    // The familiar count is a u16 at any version, and the u32 after a 1 is not tied to the version
    // either, so neither readWindowCount nor readMode fits here.
    if (g_game.getFeature(GameFeatures::FeatureFamiliars)) {
        familiars = readList(msg, msg.getU16(), 5, [&] {
            const uint16_t id = msg.getU16();
            std::string name = msg.getString();
            if (msg.getU8() == 1)
                msg.getU32();
            return std::tuple(id, std::move(name));
        });
    }
    if (modes)
        skip(msg, 3);
    // The lists are filled in wire order and passed on in that same order. Without the feature all
    // four stay empty, and nothing is read for them.
    Game::OutfitWindowList extras[4];
    if (g_game.getFeature(GameFeatures::FeatureWingsAurasEffectsShader)) {
        for (Game::OutfitWindowList& list : extras)
            list = readIdNames(msg, msg.getU8());
    }
    g_game.processOpenOutfitWindow(current, outfits, mounts, familiars, extras[0], extras[1], extras[2], extras[3]);
}

// Returns false for an opcode it does not handle, with nothing read from the message, so the
// caller can still offer it elsewhere.
bool ProtocolGame::dispatchDialogMessage(uint8_t opcode, const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    switch (opcode) {
        case 0x0B: parseGMActions(msg); return true;
        case 0x96: parseEditText(message); return true;
        case 0x97: parseEditList(msg); return true;
        case 0xC8: parseOpenOutfitWindow(message); return true;
        case 0xFA: parseModalDialog(msg); return true;
        default: return false;
    }
}

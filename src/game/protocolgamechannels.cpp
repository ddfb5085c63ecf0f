// The server's chat channel messages: the channel list, opened, private,
// own and closed channels and channel events.
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

// With this feature an opened channel's name is followed by two lists of names.
constexpr int FeatureChannelPlayerList = 11;

void parseChannelList(InputMessage& msg)
{
    // The least entry is 4 bytes: a 2-byte id and the length of an empty name.
    const auto channels = wirecount::readList(msg, msg.getU8(), 4, [&] {
        // Read in its own statement, since C++ does not fix the order in which call arguments are
        // evaluated and the id comes first on the wire.
        const uint16_t id = msg.getU16();
        return std::tuple(id, msg.getString());
    });
    g_game.processChannelList(channels);
}

void parseOpenChannel(InputMessage& msg)
{
    const uint16_t id = msg.getU16();
    const std::string name = msg.getString();
    if (g_game.getFeature(FeatureChannelPlayerList)) {
        // The members, then the invited: formatted as names are, and dropped.
        for (int list = 0; list < 2; ++list) {
            // Both lists have their own count, and 0 leaves just the count to read. Skipping them
            // unread would leave the names in front of whatever is read next.
            const uint16_t count = msg.getU16();
            for (uint16_t i = 0; i < count; ++i)
                g_game.formatCreatureName(msg.getString());
        }
    }
    g_game.processOpenChannel(id, name);
}

void parseOpenOwnPrivateChannel(InputMessage& msg)
{
    const uint16_t id = msg.getU16();
    g_game.processOpenOwnPrivateChannel(id, msg.getString());
}

void parseChannelEvent(InputMessage& msg)
{
    const uint16_t id = msg.getU16();
    const std::string name = msg.getString();
    gameevent::raise("onChannelEvent", id, name, msg.getU8());
}

}

// Tells whether the opcode was handled. On false nothing has been read, so the caller can still
// offer the message to another dispatcher.
bool ProtocolGame::dispatchChannelMessage(uint8_t opcode, const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    switch (opcode) {
        case 0xAB: parseChannelList(msg); return true;
        case 0xAC: parseOpenChannel(msg); return true;
        case 0xAD: g_game.processOpenPrivateChannel(g_game.formatCreatureName(msg.getString())); return true;
        case 0xB2: parseOpenOwnPrivateChannel(msg); return true;
        case 0xB3: g_game.processCloseChannel(msg.getU16()); return true;
        case 0xF3: parseChannelEvent(msg); return true;
        default: return false;
    }
}

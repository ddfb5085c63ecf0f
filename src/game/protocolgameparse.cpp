// The dispatch of one received message: opcode after opcode, each offered
// to the Lua field "onOpcode" first, timed into the statistics, and a
// message that fails to parse logged and kept in "packet.log".
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "game/game.h"
#include "game/opcodetimes.h"
#include "game/packetlog.h"
#include "game/protocolgame.h"
#include "lua/luacalls.h"
#include "net/inputmessage.h"
#include "stdext/exception.h"

namespace {

// The last opcode that may come before the game starts.
constexpr uint8_t LastLoginOpcode = 0x32;
// Caps the hex dump in the unhandled-opcode warning; the exception path passes the full unread
// size instead and dumps the whole rest.
constexpr int UnhandledShownBytes = 32;

// The unread bytes of a message from its read position, at most `limit`.
std::string unreadBytes(InputMessage& message, int limit)
{
    // The clamp turns a negative size into 0 and a large one into the limit: 50 unread bytes with
    // limit 32 give 32.
    const int count = std::clamp(message.getUnreadSize(), 0, limit);
    return packetlog::hexBytes(message.getReadBuffer(), count);
}

}

// Loops until the message is used up, so a handler must consume exactly its own bytes: one too few
// or too many and the next getU8 takes data for an opcode. A stdext::exception from a handler ends
// the loop, and the rest of the message is not dispatched.
void ProtocolGame::parseMessage(const InputMessagePtr& message)
{
    int opcode = -1;
    int previousOpcode = -1;
    // Whether a script takes opcodes: looked up once per message.
    bool hooked = false;
    if (g_lua.canCallLua() && LuaInterface::isCallAllowed()) {
        // The object and its field are both on the Lua stack after these calls, hence the pop of
        // two; leaving one behind would grow the stack with each message.
        g_lua.pushObject(asLuaObject());
        g_lua.getField("onOpcode");
        hooked = g_lua.isFunction();
        g_lua.pop(2);
    }

    OpcodeTimes times;
    try {
        while (!message->eof()) {
            opcode = message->getU8();
            // Runs before the opcode is offered to the script or to dispatch, so the handler of an
            // in-game message comes after startGame. Opcode 0x32 does not trigger it, 0x33 does,
            // unless a login is pending.
            if (opcode > LastLoginOpcode && !m_gameInitialized && !g_game.getFeature(GameFeatures::FeatureLoginPending))
                startGame();

            if (hooked) {
                const uint16_t readPos = message->getReadPos();
                if (callLuaField<bool>("onOpcode", opcode, message)) {
                    times.finish(static_cast<uint8_t>(opcode));
                    continue;
                }
                // A script that read some bytes and then declined must not shift the built-in
                // handler: with readPos 20 and a script that read on to 26 the argument is -6,
                // back to the first byte after the opcode.
                message->skipBytes(readPos - message->getReadPos());
            }

            if (!dispatch(static_cast<uint8_t>(opcode), message)) {
                g_logger.warning("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{:02X} ({}); "
                                 "next bytes: {}",
                                 g_game.getClientVersion(), opcode, opcode, message->getUnreadSize(), previousOpcode,
                                 previousOpcode, unreadBytes(*message, UnhandledShownBytes));
                // The length of an unknown message cannot be told, so nothing after it can be
                // found either; dropping the rest ends the loop.
                message->skipBytes(message->getUnreadSize());
            }
            previousOpcode = opcode;
            times.finish(static_cast<uint8_t>(opcode));
        }
    } catch (const stdext::exception& e) {
        const int unread = message->getUnreadSize();
        const uint16_t readPos = message->getReadPos();
        const std::string bytes = unreadBytes(*message, unread);
        g_logger.error("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{:02X} ({:d}), "
                       "prev opcode: 0x{:02X} ({:d}), protocol: {}): {}\nNext unread bytes: {}\n",
                       message->getMessageSize(), unread, readPos, opcode, opcode, previousOpcode, previousOpcode,
                       g_game.getProtocolVersion(), e.what(), bytes);
        packetlog::append(fmt::format("[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{:02X} ({:d}), "
                                      "prev: 0x{:02X} ({:d}), error: {}\nBytes: {}\n",
                                      unread, readPos, g_game.getProtocolVersion(), opcode, opcode, previousOpcode,
                                      previousOpcode, e.what(), bytes));
    }
}

// The handlers by opcode; an opcode whose handler this client does not
// have yet takes the unhandled path.
bool ProtocolGame::dispatch(uint8_t opcode, const InputMessagePtr& message)
{
    const auto has = [](int feature) { return g_game.getFeature(feature); };
    switch (opcode) {
        case 0x0A:
            if (has(GameFeatures::FeatureLoginPending))
                parsePendingGame(message);
            else
                parseLogin(message);
            return true;
        case 0x0F: parseEnterGame(message); return true;
        case 0x14: parseLoginError(message); return true;
        case 0x15: parseLoginAdvice(message); return true;
        case 0x16: parseLoginWait(message); return true;
        case 0x17: parseLogin(message); return true;
        case 0x1A: parseCanReportBugs(message); return true;
        // Without the feature the two swap: 0x1D gives false == false and is the ping back, 0x1E
        // gives true == false and is the ping.
        case 0x1D:
        case 0x1E:
            // With feature 24 the server answers on 0x1E and pings on 0x1D.
            if ((opcode == 0x1E) == has(GameFeatures::FeatureClientPing))
                parsePingBack(message);
            else
                parsePing(message);
            return true;
        case 0x1F: parseLoginChallenge(message); return true;
        case 0x28: parseDeath(message); return true;
        case 0x32: parseExtendedOpcode(message); return true;
        case 0x43: parseFeatures(message); return true;
        // Before the forge, 0x8A carries nothing.
        case 0x8A: return g_game.getClientVersion() < 1281 || dispatchFeaturePanelMessage(opcode, message);
        case 0xED: parseServerError(message); return true;
        default:
            // The groups are asked in this order and || stops at the first that returns true, so
            // an opcode claimed by two groups goes to the earlier one. A group that declines must
            // not have read anything, or the next would start at a shifted position.
            return dispatchMapMessage(opcode, message) || dispatchCreatureMessage(opcode, message) ||
                   dispatchPlayerMessage(opcode, message) || dispatchPanelMessage(opcode, message) ||
                   dispatchFeaturePanelMessage(opcode, message) || dispatchTalkMessage(opcode, message) ||
                   dispatchBestiaryMessage(opcode, message) || dispatchTradeMessage(opcode, message) ||
                   dispatchCyclopediaMessage(opcode, message) || dispatchChannelMessage(opcode, message) ||
                   dispatchDialogMessage(opcode, message) || dispatchWalkMessage(opcode, message);
    }
}

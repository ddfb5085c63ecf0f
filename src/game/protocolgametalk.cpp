// The talk, text-message and notice messages: speech and server texts go
// to Lua with the client's message modes, damage, healing and experience
// numbers rise from the map, and a few notices are only read past.
#include <memory>
#include <string>

#include "core/logger.h"
#include "features/messagemodes.h"
#include "game/gameevent.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "stdext/exception.h"
#include "world/animatedtext.h"
#include "world/map.h"

namespace {

// The version from which a talk with a statement id carries one more byte.
constexpr uint16_t StatementByteVersion = 1281;
// The first version in which opcode 0xAF is no longer taken here; the next constant does the same
// for 0xB1.
constexpr uint16_t RuleViolationRemoveBefore = 1200;
constexpr uint16_t RuleViolationLockBefore = 1310;
constexpr uint16_t TaskStateByteVersion = 1285;
constexpr uint16_t WideExperienceVersion = 1332;

// Reads past `count` records of `bytes` bytes each; a message too short
// for them fails as a short read does.
void skipRecords(InputMessage& message, int count, int bytes)
{
    // The product is computed as an int, which is wide enough for the counts used here: the
    // largest is 65535 records of 3 bytes, or 196605.
    if (message.getUnreadSize() < count * bytes)
        throw stdext::exception("InputMessage: {} records of {} bytes overrun the message", count, bytes);
    message.skipBytes(count * bytes);
}

} // namespace

// Returns true once the opcode's message has been handled, and false with nothing read from it, so
// that after a false the message still stands at the same byte. Each case must consume its whole
// body, because the next opcode starts right behind it.
bool ProtocolGame::dispatchTalkMessage(uint8_t opcode, const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    switch (opcode) {
        case 0x11: parseUpdateNeeded(message); return true;
        case 0x18: parseSessionEnd(message); return true;
        case 0x5C:
            // A triple notice: read and dropped.
            message->getU16();
            message->getU32();
            message->getU8();
            return true;
        case 0xA8: message->getU8(); return true;
        case 0xAA: parseTalk(message); return true;
        case 0xAE: parseRuleViolationChannel(message); return true;
        case 0xAF:
            // The version is tested before any read, so a refused opcode leaves the message
            // untouched.
            if (version >= RuleViolationRemoveBefore)
                return false;
            parseRuleViolationRemove(message);
            return true;
        case 0xB0: parseRuleViolationCancel(message); return true;
        case 0xB1:
            if (version >= RuleViolationLockBefore)
                return false;
            g_game.processRuleViolationLock();
            return true;
        case 0xB4: parseTextMessage(message); return true;
        case 0xBA: parseTaskListNotice(message); return true;
        case 0xBB: parseTaskStateNotice(message); return true;
        case 0xC4: parsePairListNotice(message); return true;
        case 0xDC: parseTutorialHint(message); return true;
        case 0xE1:
            message->getU32();
            message->getU8();
            return true;
        default: return false;
    }
}

void ProtocolGame::parseUpdateNeeded(const InputMessagePtr& message)
{
    const std::string signature = message->getString();
    gameevent::raise("onUpdateNeeded", signature);
}

void ProtocolGame::parseSessionEnd(const InputMessagePtr& message)
{
    const uint8_t reason = message->getU8();
    gameevent::raise("onSessionEnd", reason);
}

void ProtocolGame::parseTalk(const InputMessagePtr& message)
{
    // The optional fields surround the name: the statement id comes before it, the level after it.
    // When a feature is off, its field is absent from the wire and counts as 0.
    const uint32_t statementId = g_game.getFeature(GameFeatures::FeatureMessageStatement) ? message->getU32() : 0;
    const std::string name = g_game.formatCreatureName(message->getString());
    // The extra byte depends on the id's value as well as on the version: a talk with statement id
    // 0 does not carry it even from 1281 on.
    if (statementId != 0 && g_game.getClientVersion() >= StatementByteVersion)
        message->getU8();
    const uint16_t level = g_game.getFeature(GameFeatures::FeatureMessageLevel) ? message->getU16() : 0;
    const uint8_t serverMode = message->getU8();
    const uint8_t mode = messagemodes::translateMessageModeFromServer(serverMode);

    Position position;
    uint16_t channelId = 0;
    // The client mode tells what stands between the mode byte and the text: a position, a channel
    // id, a dropped 32-bit value or nothing. A mode listed in the wrong group would make the text
    // start at the wrong byte. An unknown mode throws, since the place of its text cannot be
    // known. Fields a mode does not carry reach processTalk with their initial values.
    switch (mode) {
        case 1: case 2: case 3: case 9: case 11: case 34: case 35: case 43: case 44: case 51: case 56:
            position = getPosition(message);
            break;
        case 4: case 5: case 10: case 12: case 14: case 48: case 49:
            break;
        case 6: case 7: case 8: case 13:
            channelId = message->getU16();
            break;
        case 47:
            message->getU32();
            break;
        default:
            throw stdext::exception("ProtocolGame::parseTalk: unknown message mode {}", serverMode);
    }
    const std::string text = message->getString();
    g_game.processTalk(name, level, mode, text, channelId, position);
}

void ProtocolGame::parseTextMessage(const InputMessagePtr& message)
{
    const uint8_t serverMode = message->getU8();
    const uint8_t mode = messagemodes::translateMessageModeFromServer(serverMode);
    g_logger.debug("[ProtocolGame::parseTextMessage] code: {}, mode: {}", serverMode, mode);

    // Each layout reads its text once: an empty text is the text, and the
    // next opcode starts right after it.
    std::string text;
    // The client mode selects the layout. Modes without a case of their own carry just the text,
    // while a server code with no translation throws, naming the server's code rather than the
    // client's.
    switch (mode) {
        case 6: case 31: case 32: case 33:
            message->getU16(); // channel id
            text = message->getString();
            break;
        // Two numbers with a colour each share one position. The text is read before either number
        // is added, so a message that breaks off in the text puts nothing on the map.
        case 21: case 22: case 25: {
            const Position position = getPosition(message);
            const uint32_t first = message->getU32();
            const uint8_t firstColor = message->getU8();
            const uint32_t second = message->getU32();
            const uint8_t secondColor = message->getU8();
            text = message->getString();
            addAnimatedNumber(position, first, firstColor);
            addAnimatedNumber(position, second, secondColor);
            break;
        }
        case 23: case 26: case 41:
        case 24: case 27: {
            const Position position = getPosition(message);
            // Only modes 24 and 27 widen to 64 bits, and only from version 1332; modes 23, 26 and
            // 41 stay at 32 bits. Reading the wrong width would shift the colour and the text by
            // four bytes.
            const bool wide = (mode == 24 || mode == 27) && g_game.getClientVersion() >= WideExperienceVersion;
            const uint64_t value = wide ? message->getU64() : message->getU32();
            const uint8_t color = message->getU8();
            text = message->getString();
            addAnimatedNumber(position, value, color);
            break;
        }
        case messagemodes::Untranslatable:
            throw stdext::exception("ProtocolGame::parseTextMessage: unknown message mode {}", serverMode);
        default: text = message->getString(); break;
    }
    g_game.processTextMessage(mode, text);
}

void ProtocolGame::addAnimatedNumber(const Position& position, uint64_t value, uint8_t color)
{
    // A zero is not shown, so a message with the two values 120 and 0 raises the single number
    // 120.
    if (value == 0)
        return;
    g_map.addAnimatedText(std::make_shared<AnimatedText>(std::to_string(value), color), position);
}

void ProtocolGame::parseRuleViolationChannel(const InputMessagePtr& message)
{
    g_game.processRuleViolationChannel(message->getU16());
}

void ProtocolGame::parseRuleViolationRemove(const InputMessagePtr& message)
{
    g_game.processRuleViolationRemove(message->getString());
}

void ProtocolGame::parseRuleViolationCancel(const InputMessagePtr& message)
{
    g_game.processRuleViolationCancel(message->getString());
}

void ProtocolGame::parseTutorialHint(const InputMessagePtr& message) { g_game.processTutorialHint(message->getU8()); }

void ProtocolGame::parseTaskListNotice(const InputMessagePtr& message)
{
    // Entries of (u16, u8), then records of (u8, u8, 4 x u16).
    skipRecords(*message, message->getU16(), 3);
    // The second count stands behind the first list, so the two skips cannot change places. A
    // record takes 1 + 1 + 4 * 2 = 10 bytes, and a count of 3 skips 30.
    skipRecords(*message, message->getU8(), 10);
}

void ProtocolGame::parseTaskStateNotice(const InputMessagePtr& message)
{
    message->getU8();
    const uint8_t kind = message->getU8();
    // The kind fixes the length of the middle part, and a kind without a case has none. Kind 4
    // takes 2 + 1 + 2 + 2 + 1 = 8 bytes; kind 5 takes 7, or 8 from version 1285 on.
    switch (kind) {
        case 0: message->getU8(); break;
        case 2:
        case 3: skipRecords(*message, message->getU16(), 3); break;
        case 4:
            message->getU16();
            message->getU8();
            message->getU16();
            message->getU16();
            message->getU8();
            break;
        case 5:
            message->getU16();
            message->getU8();
            message->getU16();
            message->getU16();
            if (g_game.getClientVersion() >= TaskStateByteVersion)
                message->getU8();
            break;
        default: break;
    }
    // These four bytes close the message for each kind, including the unlisted ones, so they are
    // read after the switch.
    message->getU32();
}

void ProtocolGame::parsePairListNotice(const InputMessagePtr& message)
{
    message->getU16();
    message->getU32();
    skipRecords(*message, message->getU8(), 2);
}

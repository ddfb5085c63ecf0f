// The session-level server messages: login and its answers, the login
// challenge, pings, death, extended opcodes, the feature list and a few flags.
#include "game/protocolgame.h"

#include "game/game.h"
#include "lua/luacalls.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "world/creaturewalkvalues.h"
#include "world/localplayer.h"

namespace {

// Reads the server's session messages and passes their contents to g_game, the local player, the
// walk values or Lua. The parse methods take fields strictly in wire order, so a field this client
// has no use for must still be read, or later reads would start at the wrong byte. Features and
// the client version decide which fields are present.
bool has(int feature)
{
    return g_game.getFeature(feature);
}

uint16_t version()
{
    return g_game.getClientVersion();
}

// The extended opcodes the protocol keeps for itself.
constexpr uint8_t ExtendedOpcodesEnable = 0;
// Handled like an ordinary ping answer; opcodes other than this one and the enabling one are
// passed on to Lua.
constexpr uint8_t ExtendedOpcodePing = 2;
constexpr int DefaultDeathPenalty = 100;

}

void ProtocolGame::parseLogin(const InputMessagePtr& message)
{
    const uint32_t playerId = message->getU32();
    const uint16_t serverBeat = message->getU16();
    if (has(GameFeatures::FeatureSpeedFormula)) {
        // The coefficients of the creatures' step-duration formula.
        g_creatureWalkValues.speedA = message->getDouble();
        g_creatureWalkValues.speedB = message->getDouble();
        g_creatureWalkValues.speedC = message->getDouble();
    }
    // The short circuit matters: with the feature on, no byte is read and the flag is false.
    const bool canReportBugs = !has(GameFeatures::FeatureNoReportBugsByte) && message->getU8() != 0;
    // Read and discarded to keep the following fields aligned; a client at 1058 or later skips two
    // bytes in all.
    if (version() >= 1054)
        message->getU8();
    if (version() >= 1058)
        message->getU8();
    if (has(GameFeatures::FeatureStoreInit)) {
        const std::string url = message->getString();
        const uint16_t coinsPacketSize = message->getU16();
        g_lua.callGlobalField<void>("g_game", "onStoreInit", url, coinsPacketSize);
    }
    if (version() >= 1281) {
        g_game.setExivaOptions(message->getU8() != 0);
        if (has(GameFeatures::FeatureExivaOptionsByte))
            message->getU8();
    }

    // The id is stored only if a local player exists; the rest of the login continues either way.
    if (m_localPlayer)
        m_localPlayer->setId(playerId);
    g_game.setServerBeat(serverBeat);
    // The beat is kept in two places, the game and the walk values, and both must be updated
    // together.
    g_creatureWalkValues.serverBeat = serverBeat;
    g_game.setCanReportBugs(canReportBugs);
    // Comes last, so the login handler runs after the player id, beat and bug-report flag are set.
    g_game.processLogin();
}

void ProtocolGame::parsePendingGame(const InputMessagePtr&)
{
    g_game.processPendingGame();
}

void ProtocolGame::parseEnterGame(const InputMessagePtr&)
{
    g_game.processEnterGame();
    // startGame runs on the first entry alone, provided it sets the flag; the game is told of
    // every entry.
    if (!m_gameInitialized)
        startGame();
}

void ProtocolGame::parseLoginError(const InputMessagePtr& message)
{
    g_game.processLoginError(message->getString());
}

void ProtocolGame::parseLoginAdvice(const InputMessagePtr& message)
{
    g_game.processLoginAdvice(message->getString());
}

void ProtocolGame::parseLoginWait(const InputMessagePtr& message)
{
    // Reading into locals fixes the wire order, since C++ leaves the evaluation order of call
    // arguments unspecified.
    const std::string text = message->getString();
    const uint8_t seconds = message->getU8();
    g_game.processLoginWait(text, seconds);
}

void ProtocolGame::parseLoginChallenge(const InputMessagePtr& message)
{
    const uint32_t timestamp = message->getU32();
    const uint8_t random = message->getU8();
    if (version() >= gamewire::BlockFramesVersion)
        message->skipBytes(1);
    // During a replay the challenge is still read in full but not answered.
    if (!m_replaying)
        trySendLogin(timestamp, random);
}

void ProtocolGame::parsePing(const InputMessagePtr&)
{
    g_game.processPing();
}

void ProtocolGame::parsePingBack(const InputMessagePtr&)
{
    g_game.processPingBack();
}

void ProtocolGame::parseDeath(const InputMessagePtr& message)
{
    const int deathType = has(GameFeatures::FeatureDeathType) ? message->getU8() : 0;
    int penalty = DefaultDeathPenalty;
    // The penalty byte is present only for death type 0, which is also the value assumed without
    // the death type feature. Type 1 reads none and keeps 100.
    if (has(GameFeatures::FeaturePenalityOnDeath) && deathType == 0)
        penalty = message->getU8();
    if (version() >= 1281)
        message->getU8();
    g_game.processDeath(deathType, penalty);
}

void ProtocolGame::parseExtendedOpcode(const InputMessagePtr& message)
{
    const uint8_t opcode = message->getU8();
    // The buffer is read before the opcode is examined, so the message is consumed even when the
    // protocol handles the opcode itself.
    const std::string buffer = message->getString();
    if (opcode == ExtendedOpcodesEnable)
        m_extendedOpcodes = true;
    else if (opcode == ExtendedOpcodePing)
        g_game.processPingBack();
    else
        callLuaField("onExtendedOpcode", opcode, buffer);
}

void ProtocolGame::parseFeatures(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    // Each entry takes two bytes, an id and a flag, so a count of 3 reads 6 bytes. Features not
    // listed are left alone.
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t feature = message->getU8();
        const bool enabled = message->getU8() != 0;
        g_game.setFeature(feature, enabled);
    }
}

void ProtocolGame::parseCanReportBugs(const InputMessagePtr& message)
{
    g_game.setCanReportBugs(message->getU8() != 0);
}

void ProtocolGame::parseServerError(const InputMessagePtr& message)
{
    const uint8_t code = message->getU8();
    const std::string text = message->getString();
    g_game.processServerError(code, text);
}

#include "game/protocolgame.h"

#include "core/logger.h"
#include "game/game.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "stdext/exception.h"

void ProtocolGame::login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
                         uint16_t port, const std::string& characterName, const std::string& authenticatorToken,
                         const std::string& sessionKey)
{
    m_accountName = accountName;
    m_accountPassword = accountPassword;
    m_authenticatorToken = authenticatorToken;
    m_sessionKey = sessionKey;
    m_characterName = characterName;
    connect(host, port);
}

void ProtocolGame::replay(const std::shared_ptr<PacketPlayer>& player)
{
    m_replaying = true;
    playRecord(player);
}

void ProtocolGame::onConnect()
{
    m_firstMessageExpected = true;
    Protocol::onConnect();
    m_localPlayer = g_game.getLocalPlayer();
    if (g_game.getFeature(GameFeatures::FeatureProtocolChecksum))
        enableChecksum();
    // A replay sends nothing anywhere: it needs no login (nor its key).
    if (!m_replaying && !g_game.getFeature(GameFeatures::FeatureChallengeOnLogin) && !trySendLogin(0, 0))
        return;
    // A block frame's padding count that no XTEA step reads is the first
    // message's own byte to skip.
    framer().leaveNextPaddingCount();
    recv();
}

bool ProtocolGame::trySendLogin(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    try {
        sendLoginPacket(challengeTimestamp, challengeRandom);
        return true;
    } catch (const stdext::exception& e) {
        // A login that cannot be sent ends the session at once instead of
        // leaving it waiting for an answer that never comes.
        g_logger.error("ProtocolGame::trySendLogin: the login message cannot be made: {}", e.what());
        onError(std::make_error_code(std::errc::invalid_argument));
        return false;
    }
}

bool ProtocolGame::readFirstMessageHeader(InputMessage& message)
{
    if (g_game.getClientVersion() >= gamewire::BlockFramesVersion) {
        // With XTEA the framer has read the padding count already.
        if (framer().isXteaEnabled())
            return true;
        const uint8_t padding = message.canRead(1) ? message.getU8() : 0xFF;
        if (padding > 7 || padding > message.getUnreadSize()) {
            g_logger.logFunc(Fw::LogError, "invalid message padding", __PRETTY_FUNCTION__);
            return false;
        }
        message.setMessageSize(static_cast<uint16_t>(message.getMessageSize() - padding));
        return true;
    }
    if (g_game.getFeature(GameFeatures::FeatureMessageSizeCheck)) {
        const int size = message.canRead(2) ? message.getU16() : -1;
        if (size != message.getUnreadSize()) {
            g_logger.logFunc(Fw::LogError, "invalid message size", __PRETTY_FUNCTION__);
            return false;
        }
    }
    return true;
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    ++m_receivedMessages;
    m_receivedBytes += message->getMessageSize();
    if (m_firstMessageExpected) {
        m_firstMessageExpected = false;
        // Nothing more is read on this connection after a bad first message.
        if (!readFirstMessageHeader(*message))
            return;
    }
    // A packet recorder attached to the protocol records from here, where
    // the parsing starts.
    parseMessage(message);
    recv();
}

void ProtocolGame::onError(const std::error_code& error)
{
    // Only the session's own connection ends the session: a late error of
    // an ended one, or of a protocol a script made, leaves it alone.
    if (g_game.getProtocolGame().get() == this)
        g_game.processConnectionError(error);
    disconnect();
}

void ProtocolGame::startGame()
{
    g_game.processGameStart();
    m_gameInitialized = true;
}

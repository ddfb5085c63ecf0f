#pragma once

#include <cstdint>
#include <string>

#include "game/declarations.h"
#include "net/protocol.h"
#include "world/declarations.h"

// The connection of one character session to a game server: the login,
// the first-message rules, the dispatch of every incoming opcode (offered
// to the Lua field "onOpcode" first) and the messages the client sends.
class ProtocolGame : public Protocol
{
public:
    // Stores the credentials that the login message carries, then connects.
    void login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
               uint16_t port, const std::string& characterName, const std::string& authenticatorToken,
               const std::string& sessionKey);

    // Plays a record file in place of a connection.
    void replay(const std::shared_ptr<PacketPlayer>& player);

    // The first message of a connection: who plays, and the keys that
    // protect the rest of it.
    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);
    void sendEnterGame();
    void sendLogout();
    void sendPing();
    void sendPingBack();
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    // Refused with a log until the server has enabled extended opcodes.
    void sendExtendedOpcode(uint8_t opcode, const std::string& buffer);

    bool isGameInitialized() const { return m_gameInitialized; }
    bool isMapKnown() const { return m_mapKnown; }
    void setMapKnown(bool known) { m_mapKnown = known; }
    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodes; }
    uint32_t getReceivedMessages() const { return m_receivedMessages; }
    uint32_t getReceivedBytes() const { return m_receivedBytes; }

    // Every server message of one received message, in order.
    void parseMessage(const InputMessagePtr& message);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const std::error_code& error) override;
    void onSend() override {}

private:
    // Sends the login message; false, with the session ended, when it
    // cannot be made.
    bool trySendLogin(uint32_t challengeTimestamp, uint8_t challengeRandom);
    // False when the first message is to be dropped.
    bool readFirstMessageHeader(InputMessage& message);
    // False for an opcode without a handler.
    bool dispatch(uint8_t opcode, const InputMessagePtr& message);
    void startGame();

    // The session-level server messages.
    void parseLogin(const InputMessagePtr& message);
    void parsePendingGame(const InputMessagePtr& message);
    void parseEnterGame(const InputMessagePtr& message);
    void parseLoginError(const InputMessagePtr& message);
    void parseLoginAdvice(const InputMessagePtr& message);
    void parseLoginWait(const InputMessagePtr& message);
    void parseLoginChallenge(const InputMessagePtr& message);
    void parsePing(const InputMessagePtr& message);
    void parsePingBack(const InputMessagePtr& message);
    void parseDeath(const InputMessagePtr& message);
    void parseExtendedOpcode(const InputMessagePtr& message);
    void parseFeatures(const InputMessagePtr& message);
    void parseCanReportBugs(const InputMessagePtr& message);
    void parseServerError(const InputMessagePtr& message);

    bool m_extendedOpcodes{false};
    bool m_gameInitialized{false};
    bool m_mapKnown{false};
    bool m_firstMessageExpected{true};
    bool m_replaying{false};
    int64_t m_lastPartyAnalyzerEvent{0};
    uint32_t m_receivedMessages{0};
    uint32_t m_receivedBytes{0};
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
};

#pragma once

#include <cstdint>
#include <string>

#include "game/declarations.h"
#include "game/wirerecords.h"
#include "net/protocol.h"
#include "world/declarations.h"
#include "world/position.h"

class OutputMessage;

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

    // The building blocks of server messages. Each reads exactly its
    // layout, also when it cannot find or make its object (then it logs
    // and returns an empty result), so the next field is read in step.
    Position getPosition(const InputMessagePtr& message);
    static void addPosition(OutputMessage& message, const Position& position);
    ThingPtr getThing(const InputMessagePtr& message);
    // An id of 0 is read from the message first, as is a marker of 0.
    ItemPtr getItem(const InputMessagePtr& message, uint16_t id = 0);
    CreaturePtr getCreature(const InputMessagePtr& message, uint16_t marker = 0);
    Outfit getOutfit(const InputMessagePtr& message, bool parseMount = true);
    PaperdollPtr getPaperdoll(const InputMessagePtr& message);
    ThingPtr getMappedThing(const InputMessagePtr& message);
    void addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId);
    PreyMonster getPreyMonster(const InputMessagePtr& message);
    std::vector<PreyMonster> getPreyMonsters(const InputMessagePtr& message);
    Imbuement getImbuementInfo(const InputMessagePtr& message);
    static uint8_t getMarketDescriptionCount(uint16_t version);

    // The map's areas: every floor of a rectangle around floor z, one
    // floor (returning the skip count it leaves for the next) and one tile
    // (returning the skip count of its end marker).
    void setMapDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height);
    int setFloorDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height, int offset,
                            int skip);
    int setTileDescription(const InputMessagePtr& message, const Position& position);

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
    // The local player of the connection, or the game's when not connected.
    const LocalPlayerPtr& localPlayer();
    // False for an opcode that is not a map or tile message.
    bool dispatchMapMessage(uint8_t opcode, const InputMessagePtr& message);
    // False for an opcode that is not a creature, container, inventory,
    // effect, player-info or automap message.
    bool dispatchCreatureMessage(uint8_t opcode, const InputMessagePtr& message);
    bool dispatchContainerMessage(uint8_t opcode, const InputMessagePtr& message);
    bool dispatchEffectMessage(uint8_t opcode, const InputMessagePtr& message);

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

    // The creature messages.
    void parseCreatureHealth(const InputMessagePtr& message);
    void parseCreatureLight(const InputMessagePtr& message);
    void parseCreatureOutfit(const InputMessagePtr& message);
    void parseCreatureSpeed(const InputMessagePtr& message);
    void parseCreatureSkulls(const InputMessagePtr& message);
    void parseCreatureShields(const InputMessagePtr& message);
    void parseCreatureUnpass(const InputMessagePtr& message);
    void parseCreatureType(const InputMessagePtr& message);
    void parseCreatureTyping(const InputMessagePtr& message);
    void parseCreatureShader(const InputMessagePtr& message);
    void parseCreatureMark(const InputMessagePtr& message);
    void parseCreatureSquare(const InputMessagePtr& message);
    void parseCreatureData(const InputMessagePtr& message);
    void parseCreatureMove(const InputMessagePtr& message);
    void parseAttachedEffect(const InputMessagePtr& message);
    void parseDetachEffect(const InputMessagePtr& message);
    void parseAttachedPaperdoll(const InputMessagePtr& message);
    void parseDetachPaperdoll(const InputMessagePtr& message);

    // The container and inventory messages.
    void parseOpenContainer(const InputMessagePtr& message);
    void parseCloseContainer(const InputMessagePtr& message);
    void parseContainerAddItem(const InputMessagePtr& message);
    void parseContainerUpdateItem(const InputMessagePtr& message);
    void parseContainerRemoveItem(const InputMessagePtr& message);
    void parseAddInventoryItem(const InputMessagePtr& message);

    // Effects, missiles, texts, the player's information and the automap.
    void parseMagicEffect(const InputMessagePtr& message);
    void parseDistanceMissile(const InputMessagePtr& message);
    void parseAnimatedText(const InputMessagePtr& message);
    void parsePlayerInfo(const InputMessagePtr& message);
    void parseMultiUseCooldown(const InputMessagePtr& message);
    void parseAutomapFlag(const InputMessagePtr& message);

    // The map, floor and tile messages.
    void parseMapDescription(const InputMessagePtr& message);
    void parseFloorDescription(const InputMessagePtr& message);
    void parseMapMoveNorth(const InputMessagePtr& message);
    void parseMapMoveEast(const InputMessagePtr& message);
    void parseMapMoveSouth(const InputMessagePtr& message);
    void parseMapMoveWest(const InputMessagePtr& message);
    void parseFloorChangeUp(const InputMessagePtr& message);
    void parseFloorChangeDown(const InputMessagePtr& message);
    void parseChangeMapAwareRange(const InputMessagePtr& message);
    void parseMapShader(const InputMessagePtr& message);
    void parseUpdateTile(const InputMessagePtr& message);
    void parseTileAddThing(const InputMessagePtr& message);
    void parseTileTransformThing(const InputMessagePtr& message);
    void parseTileRemoveThing(const InputMessagePtr& message);
    void parseRemoveMagicEffect(const InputMessagePtr& message);
    void parseWorldLight(const InputMessagePtr& message);
    void parseWorldTime(const InputMessagePtr& message);
    // The position of a move or floor change: on the wire with feature 31,
    // else the map's central position.
    Position readMovePosition(const InputMessagePtr& message);
    // A full or central-floor description moves the map's centre (and
    // first places the local player), returning the player's old position;
    // then tells Lua.
    Position placeCentralPosition(const Position& position);
    void announceCentralPosition(const Position& position, const Position& oldPosition);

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

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/declarations.h"
#include "game/sharedrecords.h"
#include "game/wirerecords.h"
#include "net/protocol.h"
#include "world/declarations.h"
#include "world/position.h"

class Outfit;
class OutputMessage;

// The connection of one character session to a game server: the login,
// the first-message rules, the dispatch of every incoming opcode (offered
// to the Lua field "onOpcode" first) and the messages the client sends.
class ProtocolGame : public Protocol
{
public:
    // A longer inventory list is refused.
    static constexpr uint16_t MaxInventoryEntries = 10000;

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

    // Walking, turning and fighting.
    void sendAutoWalk(const std::vector<Kvn::Direction>& path);
    void sendWalkNorth();
    void sendWalkEast();
    void sendWalkSouth();
    void sendWalkWest();
    void sendStop();
    void sendWalkNorthEast();
    void sendWalkSouthEast();
    void sendWalkSouthWest();
    void sendWalkNorthWest();
    void sendTurnNorth();
    void sendTurnEast();
    void sendTurnSouth();
    void sendTurnWest();
    void sendGmTeleport(const Position& position);
    void sendAttack(uint32_t creatureId, uint32_t sequence);
    void sendFollow(uint32_t creatureId, uint32_t sequence);
    void sendCancelAttackAndFollow();
    void sendChangeMapAwareRange(uint8_t xrange, uint8_t yrange);
    void sendMountStatus(bool mount);
    void sendTyping(bool typing);

    // Things, items and containers.
    void sendEquipItem(uint16_t itemId, uint16_t countOrSubType);
    void sendEquipItemId(uint16_t itemId, uint8_t tier);
    void sendMove(const Position& fromPos, uint16_t thingId, uint8_t stackPos, const Position& toPos, uint16_t count);
    void sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index);
    void sendUseItemWith(const Position& fromPos, uint16_t itemId, uint8_t fromStackPos, const Position& toPos,
                         uint16_t toThingId, uint8_t toStackPos);
    void sendUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId);
    void sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendWrapItem(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendLookCreature(uint32_t creatureId);
    void sendCloseContainer(uint8_t containerId);
    void sendUpContainer(uint8_t containerId);
    void sendRefreshContainer(uint8_t containerId);
    void sendBrowseField(const Position& position);
    void sendSeekInContainer(uint8_t containerId, uint16_t index);
    void sendEditText(uint32_t id, const std::string& text);
    void sendEditList(uint32_t id, uint8_t doorId, const std::string& text);
    void sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index);
    void sendInspectionNormalObject(const Position& position);
    void sendInspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t itemCount);
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void sendStashStow(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action);
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos);
    void sendQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds);
    void sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                    uint8_t stackPos, bool useMainAsFallback);

    // Trade with players and NPCs.
    void sendInspectNpcTrade(uint16_t itemId, uint16_t count);
    void sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack);
    void sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped);
    void sendCloseNpcTrade();
    void sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId);
    void sendInspectTrade(bool counterOffer, uint8_t index);
    void sendAcceptTrade();
    void sendRejectTrade();

    // Talk, channels, party and VIPs.
    void sendTalk(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& message);
    void sendRequestChannels();
    void sendJoinChannel(uint16_t channelId);
    void sendLeaveChannel(uint16_t channelId);
    void sendOpenPrivateChannel(const std::string& receiver);
    void sendOpenRuleViolation(const std::string& reporter);
    void sendCloseRuleViolation(const std::string& reporter);
    void sendCancelRuleViolation();
    void sendCloseNpcChannel();
    void sendOpenOwnChannel();
    void sendInviteToOwnChannel(const std::string& name);
    void sendExcludeFromOwnChannel(const std::string& name);
    void sendInviteToParty(uint32_t creatureId);
    void sendJoinParty(uint32_t creatureId);
    void sendRevokeInvitation(uint32_t creatureId);
    void sendPassLeadership(uint32_t creatureId);
    void sendLeaveParty();
    void sendShareExperience(bool active);
    void sendPartyAnalyzerAction(uint8_t action);
    void sendAddVip(const std::string& name);
    void sendRemoveVip(uint32_t playerId);
    void sendEditVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notify,
                     const std::vector<uint8_t>& groupIds);
    void sendEditVipGroups(uint8_t action, uint8_t groupId, const std::string& groupName);
    void sendBugReport(const std::string& comment);
    void sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                           const std::string& statement, uint16_t statementId, bool ipBanishment);
    void sendDebugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);

    // Market, store and coins.
    void sendMarketLeave();
    void sendMarketBrowse(uint8_t browseId, uint16_t browseType, uint8_t tier);
    void sendMarketCreateOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                               uint8_t anonymous);
    void sendMarketCancelOffer(uint32_t timestamp, uint16_t counter);
    void sendMarketAcceptOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);
    void sendOpenStore(uint8_t serviceType, const std::string& category);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestStoreOffers(const std::string& categoryName, const std::string& subCategory, uint8_t sortOrder,
                                uint8_t serviceType);
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(const std::string& searchText, uint8_t sortOrder, uint8_t serviceType);
    void sendBuyStoreOffer(uint32_t offerId, uint8_t action, const std::string& name, uint8_t type,
                           const std::string& location);
    void sendOpenTransactionHistory(uint8_t entriesPerPage);
    void sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    void sendTransferCoins(const std::string& recipient, uint16_t amount);

    // The game's panels: outfit, quests, prey, imbuing, forge, wheel,
    // bestiary, bosstiary, cyclopedia, highscores and rewards.
    void sendRequestOutfit();
    void sendChangeOutfit(const Outfit& outfit);
    void sendRequestQuestLog();
    void sendRequestQuestLine(uint16_t questId);
    void sendRequestTrackerQuestLog(const std::map<uint16_t, std::string>& quests);
    void sendPreyAction(uint8_t slot, uint8_t actionType, uint16_t index);
    void sendPreyRequest();
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm);
    void sendClearImbuement(uint8_t slot);
    void sendCloseImbuingWindow();
    void sendImbuementDurations(bool isOpen);
    void sendOpenPortableForge();
    void sendForgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t firstTier,
                          uint16_t secondItem, bool improveChance, bool tierLoss);
    void sendForgeBrowseHistoryRequest(uint16_t page);
    void sendOpenWheel(uint32_t playerId);
    void sendOpenWheelOfDestiny(uint32_t playerId);
    void sendApplyWheelOfDestiny(const std::vector<uint16_t>& points, const std::vector<uint16_t>& gems);
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                              uint16_t acquaGem, uint16_t purpleGem);
    void sendWheelGemAction(uint8_t action, uint8_t param, uint8_t pos);
    void sendRequestBestiary();
    void sendRequestBestiaryOverview(const std::string& category, bool search, const std::vector<uint16_t>& raceIds);
    void sendRequestBestiarySearch(uint16_t raceId);
    void sendBuyCharmRune(uint8_t action, uint8_t runeId, uint16_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void sendRequestBosstiaryInfo();
    void sendRequestBossSlootInfo();
    void sendRequestBossSlotAction(uint8_t action, uint32_t raceId);
    void sendCyclopediaRequestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage,
                                            uint16_t page);
    void sendInspectCharacter(uint32_t creatureId, uint8_t inspectionType);
    void sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bidValue,
                                    const std::string& name);
    void sendHighscoreInfo(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                           uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t totalPages);
    void sendRequestBless();
    void sendOpenRewardWall();
    void sendOpenRewardHistory();
    void sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip, bool allowBlockedAll,
                          bool allowBlockedGuild, const std::vector<std::string>& allowedPlayers,
                          const std::vector<std::string>& allowedGuilds, const std::vector<std::string>& blockedPlayers,
                          const std::vector<std::string>& blockedGuilds);

    // The millisecond clock the party analyzer reads (Clock::realMillis);
    // tests drive it, nullptr restores it.
    using MillisClock = int64_t (*)();
    static void setAnalyzerClock(MillisClock clock);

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

    // The records several handlers share. Each reads exactly its layout.
    // A count: one byte below 64, two below 128, else four.
    static uint32_t readCompactCount(const InputMessagePtr& message);
    static DescriptionPairs readDescriptionPairs(const InputMessagePtr& message, size_t count);
    // Whether the item type exists and has a classification (tiered items).
    static bool hasClassification(uint16_t itemId);
    // A tier byte only above 1280 and for a classified item; else 0.
    static uint8_t readItemTier(const InputMessagePtr& message, uint16_t itemId, uint16_t version);
    static std::map<uint16_t, std::string> readMarketDescriptions(const InputMessagePtr& message, uint16_t version);
    // Raises onMarketReadOffer on g_game.
    MarketOffer readMarketOffer(const InputMessagePtr& message, uint8_t side, uint16_t browseKind);
    static std::vector<MarketStatistic> readMarketStatistics(const InputMessagePtr& message, uint8_t side,
                                                             int64_t baseTime, bool wide);
    CharacterInspection readCharacterInspection(const InputMessagePtr& message, size_t itemCount, uint32_t playerId);
    static DailyRewardEntry readDailyRewardEntry(const InputMessagePtr& message);
    static void setCreatureVocation(const InputMessagePtr& message, uint32_t creatureId);
    // Up to `count` of the next bytes, none consumed.
    static std::string peekUnreadBytes(const InputMessagePtr& message, uint8_t count);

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
    // False for an opcode that is not a VIP, supply stash, prey, quest,
    // tracker, reward history or trappers message.
    bool dispatchPanelMessage(uint8_t opcode, const InputMessagePtr& message);
    // False for an opcode that is not the attack or walk cancel.
    bool dispatchWalkMessage(uint8_t opcode, const InputMessagePtr& message);
    void parsePlayerCancelAttack(const InputMessagePtr& message);
    void parsePlayerCancelWalk(const InputMessagePtr& message);

    // The VIP, supply stash, prey, quest, tracker and reward messages.
    void parseSupplyStash(const InputMessagePtr& message);
    void parseVipAdd(const InputMessagePtr& message);
    void parseVipState(const InputMessagePtr& message);
    void parseVipGroupData(const InputMessagePtr& message);
    void parseTrappers(const InputMessagePtr& message);
    void parseUpdateImpactTracker(const InputMessagePtr& message);
    void parseUpdateSupplyTracker(const InputMessagePtr& message);
    void parseUpdateLootTracker(const InputMessagePtr& message);
    void parseQuestTracker(const InputMessagePtr& message);
    void parseRewardHistory(const InputMessagePtr& message);
    void parsePreyFreeRerolls(const InputMessagePtr& message);
    void parsePreyTimeLeft(const InputMessagePtr& message);
    void parsePreyData(const InputMessagePtr& message);
    void parsePreyRerollPrice(const InputMessagePtr& message);
    void parseQuestLog(const InputMessagePtr& message);
    void parseQuestLine(const InputMessagePtr& message);
    // False for an opcode that is not a bestiary, charm, bosstiary or
    // boss cooldown message (protocolgamebestiary.cpp).
    bool dispatchBestiaryMessage(uint8_t opcode, const InputMessagePtr& message);
    // False for an opcode that is not a forge, imbuement, wheel, blessing,
    // reward, exiva, kill tracker, quick-loot, analyzer, passive, harmony,
    // helper, item information or dropped notice message.
    bool dispatchFeaturePanelMessage(uint8_t opcode, const InputMessagePtr& message);
    // The forge, imbuement and wheel messages.
    void parseForgeData(const InputMessagePtr& message);
    void parseOpenForge(const InputMessagePtr& message);
    void parseForgeResult(const InputMessagePtr& message);
    void parseBrowseForgeHistory(const InputMessagePtr& message);
    void parseCloseForgeWindow(const InputMessagePtr& message);
    void parseImbuementWindow(const InputMessagePtr& message);
    void parseImbuementTracker(const InputMessagePtr& message);
    void parseCloseImbuementWindow(const InputMessagePtr& message);
    void parseOpenWheelWindow(const InputMessagePtr& message);
    // Blessings, rewards, trackers, the analyzer, helpers and notices.
    void parseBlessDialog(const InputMessagePtr& message);
    void parseBlessings(const InputMessagePtr& message);
    void parseDailyReward(const InputMessagePtr& message);
    void parseDailyRewardCollectionState(const InputMessagePtr& message);
    void parseOpenRewardWall(const InputMessagePtr& message);
    void parseExivaOptions(const InputMessagePtr& message);
    void parseKillTracker(const InputMessagePtr& message);
    void parseLootContainers(const InputMessagePtr& message);
    void parsePartyAnalyzer(const InputMessagePtr& message);
    void parsePassiveData(const InputMessagePtr& message);
    void parseHarmonyState(const InputMessagePtr& message);
    void parsePlayerHelpers(const InputMessagePtr& message);
    void parseItemInfo(const InputMessagePtr& message);
    void parseItemList(const InputMessagePtr& message);
    void parseKindIdNotice(const InputMessagePtr& message);
    void parseByteListNotice(const InputMessagePtr& message);
    void parseDoublePairNotice(const InputMessagePtr& message);
    void parseIdFlagNotice(const InputMessagePtr& message);
    // False for an opcode that is not a cyclopedia, inspection or
    // highscore message (protocolgamecyclopedia.cpp).
    bool dispatchCyclopediaMessage(uint8_t opcode, const InputMessagePtr& message);
    void parseCyclopediaCharacterInfo(const InputMessagePtr& message);
    void parseCyclopediaInspection(const InputMessagePtr& message);
    // False for an opcode that is not a chat channel message
    // (protocolgamechannels.cpp).
    bool dispatchChannelMessage(uint8_t opcode, const InputMessagePtr& message);
    // False for an opcode that is not a modal dialog, editor, outfit window
    // or GM actions message (protocolgamedialogs.cpp).
    bool dispatchDialogMessage(uint8_t opcode, const InputMessagePtr& message);
    void parseEditText(const InputMessagePtr& message);
    void parseOpenOutfitWindow(const InputMessagePtr& message);
    // False for an opcode that is not a talk, text or notice message.
    bool dispatchTalkMessage(uint8_t opcode, const InputMessagePtr& message);

    // False for an opcode that is not a market, store, coin or trade message.
    bool dispatchTradeMessage(uint8_t opcode, const InputMessagePtr& message);
    // The market, store, coin and trade messages. The coin balance also
    // leads the store categories up to 1100.
    void parseMarketEnter(const InputMessagePtr& message);
    void parseMarketEnterOld(const InputMessagePtr& message);
    void parseMarketBrowse(const InputMessagePtr& message);
    void parseMarketDetail(const InputMessagePtr& message);
    void parseCoinBalance(const InputMessagePtr& message);
    void parseCoinBalanceUpdating(const InputMessagePtr& message);
    void parseCompleteStorePurchase(const InputMessagePtr& message);
    void parseOwnTrade(const InputMessagePtr& message);
    void parseCounterTrade(const InputMessagePtr& message);
    void parseOpenNpcTrade(const InputMessagePtr& message);
    void parsePlayerGoods(const InputMessagePtr& message);
    void parseStoreByteNotice(const InputMessagePtr& message);
    void parseStoreError(const InputMessagePtr& message);
    void parseStoreOfferDescriptions(const InputMessagePtr& message);
    void parseStoreCategories(const InputMessagePtr& message);
    void parseStoreOffers(const InputMessagePtr& message);
    void parseStoreTransactionHistory(const InputMessagePtr& message);

    // False for an opcode that is not a player-state message.
    bool dispatchPlayerMessage(uint8_t opcode, const InputMessagePtr& message);
    // The local player's numbers, cooldowns, modes and walk wait.
    void parseSpecialContainerFlag(const InputMessagePtr& message);
    void parseTakeScreenshot(const InputMessagePtr& message);
    void parseRemoveInventoryItem(const InputMessagePtr& message);
    void parsePlayerTriggers(const InputMessagePtr& message);
    void parsePlayerStats(const InputMessagePtr& message);
    void parsePlayerSkills(const InputMessagePtr& message);
    void readCombatValues(const InputMessagePtr& message);
    void parsePlayerState(const InputMessagePtr& message);
    void parseSpellCooldown(const InputMessagePtr& message);
    void parseSpellGroupCooldown(const InputMessagePtr& message);
    void parsePlayerModes(const InputMessagePtr& message);
    void parseRestingAreaState(const InputMessagePtr& message);
    void parseWalkWait(const InputMessagePtr& message);
    void parseUnjustifiedStats(const InputMessagePtr& message);
    void parseOpenPvpSituations(const InputMessagePtr& message);
    void parseResourceBalance(const InputMessagePtr& message);
    void parsePlayerInventory(const InputMessagePtr& message);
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

    // Talk, text messages and notices.
    void parseUpdateNeeded(const InputMessagePtr& message);
    void parseSessionEnd(const InputMessagePtr& message);
    void parseTalk(const InputMessagePtr& message);
    void parseTextMessage(const InputMessagePtr& message);
    void parseRuleViolationChannel(const InputMessagePtr& message);
    void parseRuleViolationRemove(const InputMessagePtr& message);
    void parseRuleViolationCancel(const InputMessagePtr& message);
    void parseTutorialHint(const InputMessagePtr& message);
    void parseTaskListNotice(const InputMessagePtr& message);
    void parseTaskStateNotice(const InputMessagePtr& message);
    void parsePairListNotice(const InputMessagePtr& message);
    // Puts the value on the map as a rising number; nothing for 0.
    void addAnimatedNumber(const Position& position, uint64_t value, uint8_t color);

    bool m_extendedOpcodes{false};
    bool m_gameInitialized{false};
    bool m_mapKnown{false};
    bool m_firstMessageExpected{true};
    bool m_replaying{false};
    // None until the analyzer's first event.
    std::optional<int64_t> m_lastPartyAnalyzerEvent;
    uint32_t m_receivedMessages{0};
    uint32_t m_receivedBytes{0};
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
};

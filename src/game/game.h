/*
 * Declares the session object in which Lua events, the game protocol and the walking code meet.
 * Reports from the protocol enter through the process methods, while the player's actions test
 * canPerformGameAction and then call m_protocolGame. Both directions share the targets, the modes,
 * the containers and m_sequence, which ties a server's attack cancel to the attack it answers. A
 * session has its connection before it is online, and resetGameStates returns the session's state
 * to its defaults while keeping settings such as the ping delay and the frame rate control.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/clock.h"
#include "core/timer.h"
#include "events/scheduledevent.h"
#include "features/gamefeatures.h"
#include "game/declarations.h"
#include "game/unjustifiedpoints.h"
#include "world/declarations.h"
#include "world/outfit.h"
#include "world/position.h"

// One entry of the VIP list.
struct Vip
{
    std::string name;
    std::string description;
    uint32_t iconId{0};
    bool notifyAtLogin{false};
    uint8_t status{0};
    std::vector<uint8_t> groups;
};

// The game session: whether a session is being opened, is online or has
// died, its connection, the ping measurement and the modes sent with every
// mode change. Its versions and features are those of the features layer
// (`g_gameFeatures`); changing a version is refused while online. The
// session's Lua events are raised on the table g_game.
class Game
{
public:
    // Both the starting value and the one resetGameStates restores, so a beat set in one session
    // does not reach the next.
    static constexpr uint16_t DefaultServerBeat = 50;
    static constexpr uint16_t DefaultPingDelay = 1000;
    // The frame rate the application returns to when a game ends.
    static constexpr uint16_t OfflineTargetFps = 60;
    // A connection that received nothing for this long is failing.
    static constexpr int64_t ConnectionOkMillis = 5000;
    static constexpr int32_t ConnectionCheckMillis = 1000;

    // The application's target frame rate lives above the game: the
    // program installs how to read and set it.
    struct FrameRateControl
    {
        std::function<uint16_t()> getTargetFps;
        // An empty setter is allowed: the private setTargetFps tests it before the call, so
        // without an installed control the frame rate is simply left alone.
        std::function<void(uint16_t)> setTargetFps;
    };
    // Replaces both functions together. resetGameStates leaves them installed, so one call serves
    // later sessions too.
    void setFrameRateControl(FrameRateControl control) { m_frameRate = std::move(control); }

    // Opening and closing a session.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, int worldPort, const std::string& characterName,
                    const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordFile);
    void playRecord(const std::string& file);
    void cancelLogin();
    void forceLogout();
    void safeLogout();

    bool isVidida() const { return m_online; }
    bool isOnline() const { return m_online; }
    // Kept apart from m_online, since a dead session may still be online. canPerformGameAction
    // tests both, so a dead player's actions are not sent.
    bool isDead() const { return m_dead; }
    // There is no flag for this state: it is a connection object without the online flag.
    // resetGameStates clears m_online but leaves m_protocolGame alone, so this returns true after
    // a reset for as long as the connection object is held.
    bool isLogging() const { return !m_online && m_protocolGame; }
    bool isConnectionOk() const;
    // True needs a session that is online and not dead, a local player, and a connection object
    // that reports itself connected. The actions dereference m_localPlayer and m_protocolGame
    // right after this test with no null check of their own, so a condition dropped here would
    // break them.
    bool canPerformGameAction() const;

    void ping();
    // Returns -1 after a reset until a ping is stored, so a caller that shows or adds up the value
    // must treat a negative one as unknown.
    int getPing() const { return static_cast<int>(m_ping); }
    // The delay must lie in 0 to 65535, because the member keeps only 16 bits: 65536 would be
    // stored as 0. resetGameStates does not touch it, so the value outlives a session.
    void setPingDelay(int delay) { m_pingDelay = static_cast<uint16_t>(delay); }

    uint16_t getServerBeat() const { return m_serverBeat; }
    void setServerBeat(uint16_t beat) { m_serverBeat = beat; }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(bool enabled) { m_canReportBugs = enabled; }
    bool canExivaOptions() const { return m_canUseExivaOptions; }
    void setExivaOptions(bool enabled) { m_canUseExivaOptions = enabled; }
    uint8_t getWalkMaxSteps() const { return m_walkMaxSteps; }
    // The value starts at 1 and is not changed by resetGameStates, so one set here stays for later
    // sessions.
    void setWalkMaxSteps(uint8_t steps) { m_walkMaxSteps = steps; }
    uint8_t getOpenPvpSituations() const { return m_openPvpSituations; }
    const std::string& getCharacterName() const { return m_characterName; }
    const std::string& getWorldName() const { return g_gameFeatures.getWorldName(); }
    // Null again after resetGameStates. The reference is to the member itself, so a caller that
    // must keep the player across a reset needs its own copy of the pointer.
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocolGame; }
    // Derived from the action list, not from a flag: one entry makes it true, and the clear in
    // resetGameStates makes it false again.
    bool isGM() const { return !m_gmActions.empty(); }
    const std::vector<uint8_t>& getGMActions() const { return m_gmActions; }
    // Without a connection object both counts read 0, so callers need not test for one first.
    uint32_t getRecivedPacketsCount() const;
    uint32_t getRecivedPacketsSize() const;

    uint8_t getFightMode() const { return m_fightMode; }
    uint8_t getChaseMode() const { return m_chaseMode; }
    uint8_t getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }

    void enableTileThingLuaCallback(bool enabled) { m_tileThingLuaCallback = enabled; }
    bool isTileThingLuaCallbackEnabled() const { return m_tileThingLuaCallback; }

    // This is the live map, not a copy. Closing a container while walking it can erase the entry
    // the iterator stands on, which is why resetGameStates walks a copy.
    const std::map<int, ContainerPtr>& getContainers() const { return m_containers; }
    // None for an id without an open container.
    ContainerPtr getContainer(int id) const;
    const UnjustifiedPoints& getUnjustifiedPoints() const { return m_unjustifiedPoints; }
    const std::map<uint32_t, Vip>& getVips() const { return m_vips; }

    uint16_t getClientVersion() const { return g_gameFeatures.getClientVersion(); }
    // Throws stdext::exception when the value differs from the current one while m_online is set.
    // The flag is still false while logging in, so a change is accepted then.
    void setClientVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return g_gameFeatures.getProtocolVersion(); }
    void setProtocolVersion(uint16_t version);

    bool getFeature(int feature) const { return g_gameFeatures.getFeature(feature); }
    // Unlike the version setters, the feature setters pass straight through with no online check,
    // so this class does not stop a switch in the middle of a session.
    void enableFeature(int feature) { g_gameFeatures.enableFeature(feature); }
    void disableFeature(int feature) { g_gameFeatures.disableFeature(feature); }
    void setFeature(int feature, bool enabled) { g_gameFeatures.setFeature(feature, enabled); }

    uint16_t getOs() const { return g_gameFeatures.getOs(); }
    void setCustomOs(uint16_t os) { g_gameFeatures.setCustomOs(os); }
    bool isUsingProtobuf() const { return g_gameFeatures.isUsingProtobuf(); }
    std::string formatCreatureName(const std::string& name) const { return g_gameFeatures.formatCreatureName(name); }

    // The first map data after a walk request stores the time it took.
    void recordMapUpdate()
    {
        // A set flag means that no walk is being timed. forceWalk clears it and restarts the
        // timer; the first map data after that stores the time and sets it again. If data arrives
        // at 80 and 95 ticks, the first call stores 80 and the second returns here, so 80 stays.
        if (m_mapUpdatePending)
            return;
        // Only the low 16 bits are kept: 65600 ticks would be stored as 64.
        m_mapUpdateLatency = static_cast<uint16_t>(m_mapUpdateTimer.ticksElapsed());
        m_mapUpdatePending = true;
    }
    // Holds the last finished measurement, or 0 after a reset, so while a walk is being timed it
    // still shows the one before.
    uint16_t getMapUpdateLatency() const { return m_mapUpdateLatency; }

    // The session's own state back to that of a fresh session.
    void resetGameStates();
    void processDisconnect();

    // What the game protocol reports; each raises its Lua event on g_game.
    void processLogin();
    void processLoginError(const std::string& message);
    void processLoginAdvice(const std::string& message);
    void processLoginWait(const std::string& message, int seconds);
    void processPendingGame();
    void processEnterGame();
    void processGameStart();
    void processGameEnd();
    void processConnectionError(const std::error_code& error);
    void processDeath(int deathType, int penalty);
    void processPing();
    void processPingBack();
    void processGMActions(const std::vector<uint8_t>& actions);
    void processServerError(uint8_t code, const std::string& message);

    // The world's messages. Containers, VIPs, the inventory, the modes and
    // the PvP counters keep their state first; the rest only raise their
    // Lua event on g_game.
    void processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
                              bool hasParent, const std::vector<ItemPtr>& items, bool unlocked, bool hasPages,
                              uint16_t size, uint16_t firstIndex);
    void processCloseContainer(uint8_t id);
    void processContainerAddItem(uint8_t id, const ItemPtr& item, uint16_t slot);
    void processContainerRemoveItem(uint8_t id, uint16_t slot, const ItemPtr& lastItem);
    void processContainerUpdateItem(uint8_t id, uint16_t slot, const ItemPtr& item);
    void processInventoryChange(uint8_t slot, const ItemPtr& item);
    // The order is the one sendFightModes uses: fight, chase, safe fight, PvP. Three of the four
    // are uint8_t, so swapped arguments would compile without complaint.
    void processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    void processOpenPvpSituationsChange(uint8_t count);
    void processUnjustifiedPointsChange(const UnjustifiedPoints& points);
    void processAddVip(uint32_t id, const std::string& name, uint8_t status, const std::string& description,
                       uint32_t iconId, bool notifyAtLogin, const std::vector<uint8_t>& groups);
    void processVipStateChange(uint32_t id, uint8_t status);
    // Groups as (id, name, editable), then how many may still be made.
    void processVipGroupChange(const std::vector<std::tuple<uint8_t, std::string, bool>>& groups, uint8_t groupsLeft);
    // Outfits as (look type, name, addons, mode), mounts as (id, name,
    // mode), the rest as (id, name).
    using OutfitWindowList = std::vector<std::tuple<uint16_t, std::string>>;
    void processOpenOutfitWindow(const Outfit& currentOutfit,
                                 const std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>>& outfits,
                                 const std::vector<std::tuple<uint16_t, std::string, uint8_t>>& mounts,
                                 const OutfitWindowList& familiars, const OutfitWindowList& wings,
                                 const OutfitWindowList& auras, const OutfitWindowList& effects,
                                 const OutfitWindowList& shaders);

    void processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processChannelList(const std::vector<std::tuple<uint16_t, std::string>>& channels);
    void processOpenChannel(uint16_t channelId, const std::string& name);
    void processOpenPrivateChannel(const std::string& name);
    void processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name);
    void processCloseChannel(uint16_t channelId);
    void processRuleViolationChannel(uint16_t channelId);
    void processRuleViolationRemove(const std::string& name);
    void processRuleViolationCancel(const std::string& name);
    void processRuleViolationLock();
    // The mode is the client's message mode (messagemodes).
    void processTalk(const std::string& name, uint16_t level, uint8_t mode, const std::string& text,
                     uint16_t channelId, const Position& position);
    void processTextMessage(uint8_t mode, const std::string& text);
    // Goods as (item, name, weight, buy price, sell price).
    void processOpenNpcTrade(const std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>>& goods);
    void processPlayerGoods(uint64_t money, const std::vector<std::tuple<ItemPtr, uint32_t>>& goods);
    void processCloseNpcTrade();
    void processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCloseTrade();
    void processEditText(uint32_t id, uint16_t itemId, uint16_t maxLength, const std::string& text,
                         const std::string& writer, const std::string& date);
    void processEditList(uint32_t id, uint8_t doorId, const std::string& text);
    // Buttons and choices as (id, text).
    void processModalDialog(uint32_t id, const std::string& title, const std::string& message,
                            const std::vector<std::tuple<uint8_t, std::string>>& buttons, uint8_t enterButton,
                            uint8_t escapeButton, const std::vector<std::tuple<uint8_t, std::string>>& choices,
                            bool priority);
    // Quests as (id, name, completed).
    void processQuestLog(const std::vector<std::tuple<uint16_t, std::string, bool>>& quests);
    void processTutorialHint(uint8_t hintId);
    void processInspectionState(uint32_t playerId, uint8_t state);
    void processPlayerHelpers(uint16_t helpers);

    // Walking, turning and fighting. Every action does nothing unless the
    // session may act (canPerformGameAction).
    bool walk(Kvn::Direction direction);
    // An empty path or one of more than 127 steps sends nothing, and no result tells the caller.
    // An accepted path first ends a follow, but without stopping the auto walk that is about to
    // replace it.
    void autoWalk(const std::vector<Kvn::Direction>& directions, const Position& startPos);
    // Sends the step without raising onWalk, and raises onForceWalk after it. walk calls this once
    // its own event has been raised, so calling both for one step would send it twice.
    void forceWalk(Kvn::Direction direction);
    void turn(Kvn::Direction direction);
    void stop();
    // Attacking (following) the current target again stops it.
    void attack(CreaturePtr creature);
    // The null creature skips the toggle and reaches the server as id 0. The session gate applies
    // here too: when the session may not act, the stored target stays.
    void cancelAttack() { attack(nullptr); }
    void follow(CreaturePtr creature);
    // Also stops the player's auto walk, which is why autoWalk drops its follow through
    // changeFollow with false instead.
    void cancelFollow() { follow(nullptr); }
    void cancelAttackAndFollow();
    // Setting the mode already in force sends nothing and raises no event; the other mode setters
    // follow the same rule.
    void setChaseMode(uint8_t mode);
    void setFightMode(uint8_t mode);
    // Also needs the PvP mode feature to be enabled; without it the stored mode and the server are
    // left alone.
    void setPVPMode(uint8_t mode);
    void setSafeFight(bool on);
    // False for a target that reports itself removed, even while the pointer is still stored.
    bool isAttacking() const;
    bool isFollowing() const;
    // May return a creature that is already removed, since this getter does not test for that. Ask
    // isAttacking first when the target must still be there.
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    void changeMapAwareRange(uint8_t xrange, uint8_t yrange);
    void mount(bool mount);
    void sendGmTeleport(const Position& position);
    // The server cancelled the attack: of sequence 0 or the current one.
    void processAttackCancel(uint32_t sequence);
    // The server refused the local player's step (gamewalk.cpp).
    void processWalkCancel(Kvn::Direction direction);

    // Things, items and containers.
    void look(const ThingPtr& thing, bool isBattleList);
    void move(const ThingPtr& thing, const Position& toPos, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    void rotate(const ThingPtr& thing);
    void wrap(const ThingPtr& thing);
    void use(const ThingPtr& thing);
    void useWith(const ItemPtr& item, const ThingPtr& toThing);
    void useInventoryItem(uint16_t itemId);
    void useInventoryItemWith(uint16_t itemId, const ThingPtr& toThing);
    ItemPtr findItemInContainers(uint32_t itemId, int subType, uint8_t tier);
    // The id the server will open the container in; -1 when nothing was sent.
    int open(const ItemPtr& item, const ContainerPtr& previousContainer);
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);
    void seekInContainer(uint8_t containerId, uint16_t index);
    void browseField(const Position& position);
    // The lowest id that holds no container.
    int findEmptyContainerId();
    void equipItem(const ItemPtr& item);
    void equipItemId(uint16_t itemId, uint8_t tier);
    void requestItemInfo(const ItemPtr& item, uint8_t index);
    void inspectionNormalObject(const Position& position);
    void inspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t itemCount);
    void stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action);
    void sendQuickLoot(uint8_t variant, const ItemPtr& item);
    void requestQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds);
    void openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                uint8_t stackPos, bool useMainAsFallback);

    // Talk, channels, party and VIPs.
    void talk(const std::string& message);
    void talkChannel(uint8_t mode, uint16_t channelId, const std::string& message);
    void talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message);
    void openPrivateChannel(const std::string& receiver);
    void requestChannels();
    void joinChannel(uint16_t channelId);
    void leaveChannel(uint16_t channelId);
    void closeNpcChannel();
    void openOwnChannel();
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);
    void partyInvite(uint32_t creatureId);
    void partyJoin(uint32_t creatureId);
    void partyRevokeInvitation(uint32_t creatureId);
    void partyPassLeadership(uint32_t creatureId);
    void partyLeave();
    void partyShareExperience(bool active);
    void sendPartyAnalyzerReset();
    void sendPartyAnalyzerPriceType();
    void sendPartyAnalyzerPriceValue();
    void addVip(const std::string& name);
    void removeVip(uint32_t playerId);
    void editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                 const std::vector<uint8_t>& groupIds);
    void editVipGroups(uint8_t action, uint8_t groupId, const std::string& groupName);
    // Called by the local player's typing state.
    void sendTyping(bool typing);

    // Trade, NPC trade, market and store.
    void inspectNpcTrade(const ItemPtr& item);
    void buyItem(const ItemPtr& item, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack);
    void sellItem(const ItemPtr& item, uint16_t amount, bool ignoreEquipped);
    void closeNpcTrade();
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void inspectTrade(bool counterOffer, uint8_t index);
    void acceptTrade();
    void rejectTrade();
    void leaveMarket();
    void browseMarket(uint8_t browseId, uint16_t browseType, uint8_t tier);
    void createMarketOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                           uint8_t anonymous);
    void cancelMarketOffer(uint32_t timestamp, uint16_t counter);
    void acceptMarketOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);
    void openStore(uint8_t serviceType, const std::string& category);
    void requestStoreOffers(const std::string& categoryName, const std::string& subCategory, uint8_t sortOrder,
                            uint8_t serviceType);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(const std::string& searchText, uint8_t sortOrder, uint8_t serviceType);
    void buyStoreOffer(uint32_t offerId, uint8_t action, const std::string& name, uint8_t type,
                       const std::string& location);
    void requestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    void openTransactionHistory(uint8_t entriesPerPage);
    void transferCoins(const std::string& recipient, uint16_t amount);

    // The game's panels, reports and dialogs.
    void requestOutfit();
    void changeOutfit(const Outfit& outfit);
    void requestQuestLog();
    void requestQuestLine(uint16_t questId);
    // Being a map, the argument holds each id once and yields them in ascending order.
    void sendRequestTrackerQuestLog(const std::map<uint16_t, std::string>& quests);
    void editText(uint32_t id, const std::string& text);
    void editList(uint32_t id, uint8_t doorId, const std::string& text);
    void answerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);
    void openRuleViolation(const std::string& reporter);
    void closeRuleViolation(const std::string& reporter);
    void cancelRuleViolation();
    void reportBug(const std::string& comment);
    void reportRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                             const std::string& statement, uint16_t statementId, bool ipBanishment);
    // Sent whenever a connection exists, even while logging in.
    void debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void preyAction(uint8_t slot, uint8_t actionType, uint16_t index);
    void preyRequest();
    void applyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm);
    void clearImbuement(uint8_t slot);
    void closeImbuingWindow();
    void imbuementDurations(bool isOpen);
    void openPortableForgeRequest();
    void forgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t firstTier, uint16_t secondItem,
                      bool improveChance, bool tierLoss);
    void sendForgeBrowseHistoryRequest(uint16_t page);
    void openWheel(uint32_t playerId);
    void openWheelOfDestiny(uint32_t playerId);
    void applyWheelOfDestiny(const std::vector<uint16_t>& points, const std::vector<uint16_t>& gems);
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                              uint16_t acquaGem, uint16_t purpleGem);
    void gemAction(uint8_t action, uint8_t param, uint8_t pos);
    void requestBestiary();
    void requestBestiaryOverview(const std::string& category, bool search, const std::vector<uint16_t>& raceIds);
    void requestBestiarySearch(uint16_t raceId);
    void BuyCharmRune(uint8_t action, uint8_t runeId, uint16_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void requestBosstiaryInfo();
    void requestBossSlootInfo();
    void requestBossSlotAction(uint8_t action, uint32_t raceId);
    void requestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage, uint16_t page);
    void inspectCharacter(uint32_t creatureId, uint8_t inspectionType);
    void sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bidValue,
                                    const std::string& name);
    void requestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                          uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t totalPages);
    void requestBless();
    void sendOpenRewardWall();
    void requestOpenRewardHistory();
    void requestGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip, bool allowBlockedAll,
                          bool allowBlockedGuild, const std::vector<std::string>& allowedPlayers,
                          const std::vector<std::string>& allowedGuilds, const std::vector<std::string>& blockedPlayers,
                          const std::vector<std::string>& blockedGuilds);

private:
    // Stores the target and raises the change event, but sends nothing and does not test the
    // session. Callers send the message themselves; a target equal to the stored one raises no
    // event.
    void setAttackingCreature(const CreaturePtr& creature);
    void setFollowingCreature(const CreaturePtr& creature);
    // follow; `stopAutoWalk` false keeps the auto walk that replaces it.
    void changeFollow(CreaturePtr creature, bool stopAutoWalk);
    // Lets the local player's walking reach this session (gamewalk.cpp).
    static void installWalkPoster();
    // The sequence number that an attack or follow of this creature sends.
    uint32_t nextSequence(const CreaturePtr& creature);
    // Reads the modes from the members and dereferences m_protocolGame unchecked. A caller must
    // pass canPerformGameAction and store the new mode first.
    void sendFightModes();
    // Calls a builder of the game protocol when the session may act.
    template<typename Send, typename... Args>
    void whenAble(Send send, const Args&... args);
    void checkCanLogin() const;
    void checkConnection();
    void schedulePing();
    void setTargetFps(uint16_t fps) const;

    LocalPlayerPtr m_localPlayer;
    // The two targets exclude each other: attack cancels a follow before it sets its own target,
    // and changeFollow cancels an attack. Either pointer may still name a removed creature until
    // the next change or reset.
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    // Not cleared by resetGameStates, so it can be set while m_online is false; isLogging reads
    // that pairing as a login.
    ProtocolGamePtr m_protocolGame;
    // The starting modes equal those in resetGameStates. Change both places together, or the first
    // session would start with other modes than the later ones.
    uint8_t m_fightMode{2};
    uint8_t m_chaseMode{0};
    uint8_t m_pvpMode{0};
    UnjustifiedPoints m_unjustifiedPoints;
    ScheduledEventPtr m_pingEvent;
    ScheduledEventPtr m_connectionCheckEvent;
    bool m_tileThingLuaCallback{false};
    bool m_online{false};
    bool m_dead{false};
    bool m_connectionFailingWarned{false};
    bool m_safeFight{true};
    bool m_canReportBugs{false};
    bool m_canUseExivaOptions{false};
    uint16_t m_mapUpdateLatency{0};
    bool m_mapUpdatePending{true};
    Timer m_mapUpdateTimer;
    uint8_t m_walkMaxSteps{1};
    uint8_t m_openPvpSituations{0};
    uint16_t m_serverBeat{DefaultServerBeat};
    uint16_t m_pingDelay{DefaultPingDelay};
    // The two counts go back to 0 together; resetting one alone would leave a difference that no
    // ping of the new session explains.
    uint32_t m_pingsSent{0};
    uint32_t m_pingsReceived{0};
    // Holds two kinds of number. Below protocol version 963 it counts attacks and follows, cancels
    // included; from 963 on it is the id of the last creature attacked or followed.
    // setProtocolVersion refuses a change while online, which keeps the two kinds from mixing
    // within a session.
    uint32_t m_sequence{0};
    std::string m_characterName;
    std::vector<uint8_t> m_gmActions;
    // Keyed by container id. getContainer returns none for an id that is not open, and
    // resetGameStates tests each pointer for null before it closes the container.
    std::map<int, ContainerPtr> m_containers;
    // Vip has no id field, so the key is where an entry's id is kept. Iteration runs by id, not by
    // name or status.
    std::map<uint32_t, Vip> m_vips;
    MicroStamp m_pingSent;
    // Signed, so that -1 can stand for no measurement yet.
    int64_t m_ping{-1};
    FrameRateControl m_frameRate;
};

// Refers to the object held in game.cpp. The reference is constinit there, so it is bound before
// the dynamic initializers of other files run, whatever their order.
extern Game& g_game;

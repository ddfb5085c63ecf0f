// The player's requests of the game's panels, reports and dialogs.
#include "game/gameactionforward.h"

// Passes the player's requests about outfits, quests, reports, prey, imbuements, the forge, the
// wheel, the bestiary, highscores and rewards on to the server. Nearly every method pairs one
// ProtocolGame sender with its arguments and hands both to whenAble(), keeping no state and
// returning nothing. Answers therefore reach the client separately, as the quest log does through
// processQuestLog(). A few methods test something first: a zero id is dropped for two of them, and
// the exiva options depend on a flag. The debug report skips whenAble() and talks to the protocol
// directly.
void Game::requestOutfit() { whenAble(&ProtocolGame::sendRequestOutfit); }
// The outfit is sent and nothing local is changed, so a caller can't count on the new look being
// in place when this returns.
void Game::changeOutfit(const Outfit& outfit) { whenAble(&ProtocolGame::sendChangeOutfit, outfit); }
void Game::requestQuestLog() { whenAble(&ProtocolGame::sendRequestQuestLog); }
void Game::requestQuestLine(uint16_t questId) { whenAble(&ProtocolGame::sendRequestQuestLine, questId); }

// Being a map, quests holds one text for each id and is walked in ascending id order, whatever
// order the caller added them in.
void Game::sendRequestTrackerQuestLog(const std::map<uint16_t, std::string>& quests)
{
    whenAble(&ProtocolGame::sendRequestTrackerQuestLog, quests);
}

void Game::editText(uint32_t id, const std::string& text) { whenAble(&ProtocolGame::sendEditText, id, text); }

void Game::editList(uint32_t id, uint8_t doorId, const std::string& text)
{
    whenAble(&ProtocolGame::sendEditList, id, doorId, text);
}

// Answers a dialog announced by processModalDialog(). Its buttons and choices reach Lua as pairs
// of an 8-bit id and a text, and it is those ids that belong here, not positions in the lists.
void Game::answerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice)
{
    whenAble(&ProtocolGame::sendAnswerModalDialog, dialogId, button, choice);
}

void Game::openRuleViolation(const std::string& reporter) { whenAble(&ProtocolGame::sendOpenRuleViolation, reporter); }
void Game::closeRuleViolation(const std::string& reporter) { whenAble(&ProtocolGame::sendCloseRuleViolation, reporter); }
void Game::cancelRuleViolation() { whenAble(&ProtocolGame::sendCancelRuleViolation); }
void Game::reportBug(const std::string& comment) { whenAble(&ProtocolGame::sendBugReport, comment); }

// Reason and action are both uint8_t, and target, comment and statement are all strings, so
// swapped arguments compile without a word. Keep the order equal to that of sendRuleViolation.
void Game::reportRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                               const std::string& statement, uint16_t statementId, bool ipBanishment)
{
    whenAble(&ProtocolGame::sendRuleViolation, target, reason, action, comment, statement, statementId, ipBanishment);
}

// Needs just a protocol object and doesn't ask canPerformGameAction(), so a report can go out even
// when game actions are refused. Without a protocol object it is dropped silently.
void Game::debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    if (m_protocolGame)
        m_protocolGame->sendDebugReport(a, b, c, d);
}

void Game::preyAction(uint8_t slot, uint8_t actionType, uint16_t index)
{
    whenAble(&ProtocolGame::sendPreyAction, slot, actionType, index);
}

void Game::preyRequest() { whenAble(&ProtocolGame::sendPreyRequest); }

void Game::applyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm)
{
    whenAble(&ProtocolGame::sendApplyImbuement, slot, imbuementId, protectionCharm);
}

void Game::clearImbuement(uint8_t slot) { whenAble(&ProtocolGame::sendClearImbuement, slot); }
void Game::closeImbuingWindow() { whenAble(&ProtocolGame::sendCloseImbuingWindow); }
// One message serves both cases: true when the display opens, false when it closes.
void Game::imbuementDurations(bool isOpen) { whenAble(&ProtocolGame::sendImbuementDurations, isOpen); }
void Game::openPortableForgeRequest() { whenAble(&ProtocolGame::sendOpenPortableForge); }

// Every argument is sent whatever the action is, so callers must fill in those their action has no
// use for. A tier is given for the first item alone.
void Game::forgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t firstTier, uint16_t secondItem,
                        bool improveChance, bool tierLoss)
{
    whenAble(&ProtocolGame::sendForgeRequest, action, convergence, firstItem, firstTier, secondItem, improveChance,
             tierLoss);
}

void Game::sendForgeBrowseHistoryRequest(uint16_t page) { whenAble(&ProtocolGame::sendForgeBrowseHistoryRequest, page); }
// Passes any id on, 0 included, while openWheelOfDestiny() drops 0 and uses another sender.
void Game::openWheel(uint32_t playerId) { whenAble(&ProtocolGame::sendOpenWheel, playerId); }

// An id of 0 names no player, so the request ends here without a message or an error.
void Game::openWheelOfDestiny(uint32_t playerId)
{
    if (playerId != 0)
        whenAble(&ProtocolGame::sendOpenWheelOfDestiny, playerId);
}

// Takes the gems as one list; sendApplyWheelPoints() sends the same kind of points with four
// separate gem values and through a different message. The position of a value in points is its
// sole label, so the order must be kept.
void Game::applyWheelOfDestiny(const std::vector<uint16_t>& points, const std::vector<uint16_t>& gems)
{
    whenAble(&ProtocolGame::sendApplyWheelOfDestiny, points, gems);
}

void Game::sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                                uint16_t acquaGem, uint16_t purpleGem)
{
    whenAble(&ProtocolGame::sendApplyWheelPoints, points, greenGem, redGem, acquaGem, purpleGem);
}

void Game::gemAction(uint8_t action, uint8_t param, uint8_t pos) { whenAble(&ProtocolGame::sendWheelGemAction, action, param, pos); }
void Game::requestBestiary() { whenAble(&ProtocolGame::sendRequestBestiary); }

void Game::requestBestiaryOverview(const std::string& category, bool search, const std::vector<uint16_t>& raceIds)
{
    whenAble(&ProtocolGame::sendRequestBestiaryOverview, category, search, raceIds);
}

void Game::requestBestiarySearch(uint16_t raceId) { whenAble(&ProtocolGame::sendRequestBestiarySearch, raceId); }

void Game::BuyCharmRune(uint8_t action, uint8_t runeId, uint16_t raceId)
{
    whenAble(&ProtocolGame::sendBuyCharmRune, action, runeId, raceId);
}

void Game::sendStatusTrackerBestiary(uint16_t raceId, bool status)
{
    whenAble(&ProtocolGame::sendStatusTrackerBestiary, raceId, status);
}

void Game::requestBosstiaryInfo() { whenAble(&ProtocolGame::sendRequestBosstiaryInfo); }
void Game::requestBossSlootInfo() { whenAble(&ProtocolGame::sendRequestBossSlootInfo); }

void Game::requestBossSlotAction(uint8_t action, uint32_t raceId)
{
    whenAble(&ProtocolGame::sendRequestBossSlotAction, action, raceId);
}

// A playerId of 0 is passed on to the server, unlike in inspectCharacter(), which drops it.
void Game::requestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage, uint16_t page)
{
    whenAble(&ProtocolGame::sendCyclopediaRequestCharacterInfo, playerId, infoType, entriesPerPage, page);
}

// Id 0 stands for no creature and sends nothing.
void Game::inspectCharacter(uint32_t creatureId, uint8_t inspectionType)
{
    if (creatureId != 0)
        whenAble(&ProtocolGame::sendInspectCharacter, creatureId, inspectionType);
}

// The same message carries every type of auction request, so all five values go out each time,
// also those a given type has no use for.
void Game::sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bidValue,
                                      const std::string& name)
{
    whenAble(&ProtocolGame::sendCyclopediaHouseAuction, type, houseId, timestamp, bidValue, name);
}

void Game::requestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                            uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t totalPages)
{
    whenAble(&ProtocolGame::sendHighscoreInfo, action, category, vocation, world, worldType, battlEye, page,
             totalPages);
}

void Game::requestBless() { whenAble(&ProtocolGame::sendRequestBless); }
void Game::sendOpenRewardWall() { whenAble(&ProtocolGame::sendOpenRewardWall); }
void Game::requestOpenRewardHistory() { whenAble(&ProtocolGame::sendOpenRewardHistory); }

// The map allows one entry per key, so amounts for the same key have to be added up by the caller
// first, and each amount must fit in 8 bits: 255 at most.
void Game::requestGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    whenAble(&ProtocolGame::sendGetRewardDaily, bonusShrine, items);
}

// Silently does nothing while m_canUseExivaOptions is false. The six flags share one type and so
// do the four lists, so a changed order here or in the sender still compiles but grants or blocks
// the wrong people.
void Game::sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip, bool allowBlockedAll,
                            bool allowBlockedGuild, const std::vector<std::string>& allowedPlayers,
                            const std::vector<std::string>& allowedGuilds,
                            const std::vector<std::string>& blockedPlayers,
                            const std::vector<std::string>& blockedGuilds)
{
    if (m_canUseExivaOptions)
        whenAble(&ProtocolGame::sendExivaOptions, allowAll, allowGuild, allowParty, allowVip, allowBlockedAll,
                 allowBlockedGuild, allowedPlayers, allowedGuilds, blockedPlayers, blockedGuilds);
}

// The world's messages that only tell Lua: each raises its event on g_game
// with what the handler read.
#include "game/game.h"
#include "game/gameevent.h"
#include "lua/luavaluecasts.h"
#include "world/item.h"
#include "world/luapositioncasts.h"

using gameevent::raise;

// The event is found by its name at run time, so a misspelt or renamed one raises no compile error
// and simply isn't heard. The order of the arguments is likewise a contract with the Lua function.
void Game::processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raise("onAddAutomapFlag", position, icon, description);
}

void Game::processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raise("onRemoveAutomapFlag", position, icon, description);
}

// Each tuple pairs a channel id with its name; that id is what joinChannel() and leaveChannel()
// take.
void Game::processChannelList(const std::vector<std::tuple<uint16_t, std::string>>& channels)
{
    raise("onChannelList", channels);
}

void Game::processOpenChannel(uint16_t channelId, const std::string& name)
{
    raise("onOpenChannel", channelId, name);
}

// Carries just a name, as private talk is addressed by receiver; see talkPrivate(). The player's
// own private channel below has an id as well.
void Game::processOpenPrivateChannel(const std::string& name)
{
    raise("onOpenPrivateChannel", name);
}

void Game::processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name)
{
    raise("onOpenOwnPrivateChannel", channelId, name);
}

void Game::processCloseChannel(uint16_t channelId)
{
    raise("onCloseChannel", channelId);
}

void Game::processRuleViolationChannel(uint16_t channelId)
{
    raise("onRuleViolationChannel", channelId);
}

void Game::processRuleViolationRemove(const std::string& name)
{
    raise("onRuleViolationRemove", name);
}

void Game::processRuleViolationCancel(const std::string& name)
{
    raise("onRuleViolationCancel", name);
}

void Game::processRuleViolationLock()
{
    raise("onRuleViolationLock");
}

// Talk of every mode ends up in this one event, with channel id and position both passed each
// time. The Lua side has to look at mode to know which of them matters.
void Game::processTalk(const std::string& name, uint16_t level, uint8_t mode, const std::string& text,
                       uint16_t channelId, const Position& position)
{
    raise("onTalk", name, level, mode, text, channelId, position);
}

void Game::processTextMessage(uint8_t mode, const std::string& text)
{
    raise("onTextMessage", mode, text);
}

// The three numbers at the end of each tuple have the same type and no names, so their order is
// all that tells them apart; a change has to be made on the Lua side too.
void Game::processOpenNpcTrade(const std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>>& goods)
{
    raise("onOpenNpcTrade", goods);
}

void Game::processPlayerGoods(uint64_t money, const std::vector<std::tuple<ItemPtr, uint32_t>>& goods)
{
    raise("onPlayerGoods", money, goods);
}

void Game::processCloseNpcTrade()
{
    raise("onCloseNpcTrade");
}

// Has the same form as processCounterTrade(); just the event name tells Lua whose side of the
// trade the items belong to.
void Game::processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    raise("onOwnTrade", name, items);
}

void Game::processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    raise("onCounterTrade", name, items);
}

void Game::processCloseTrade()
{
    raise("onCloseTrade");
}

// The item comes as a bare 16-bit id, not as an ItemPtr as in the trade events. The id in front
// identifies the edit window, and editText() takes one of the same type for the reply.
void Game::processEditText(uint32_t id, uint16_t itemId, uint16_t maxLength, const std::string& text,
                           const std::string& writer, const std::string& date)
{
    raise("onEditText", id, itemId, maxLength, text, writer, date);
}

void Game::processEditList(uint32_t id, uint8_t doorId, const std::string& text)
{
    raise("onEditList", id, doorId, text);
}

// Buttons and choices are pairs of id and text. enterButton and escapeButton are such 8-bit ids
// too, telling which button a key stands for. The reply goes through answerModalDialog() with the
// dialog's id.
void Game::processModalDialog(uint32_t id, const std::string& title, const std::string& message,
                              const std::vector<std::tuple<uint8_t, std::string>>& buttons, uint8_t enterButton,
                              uint8_t escapeButton, const std::vector<std::tuple<uint8_t, std::string>>& choices,
                              bool priority)
{
    raise("onModalDialog", id, title, message, buttons, enterButton, escapeButton, choices, priority);
}

void Game::processQuestLog(const std::vector<std::tuple<uint16_t, std::string, bool>>& quests)
{
    raise("onQuestLog", quests);
}

void Game::processTutorialHint(uint8_t hintId)
{
    raise("onTutorialHint", hintId);
}

void Game::processInspectionState(uint32_t playerId, uint8_t state)
{
    raise("onInspectionState", playerId, state);
}

// The event name ends in Update, which the method name lacks; elsewhere in these handlers the
// event is the method name with "process" replaced by "on".
void Game::processPlayerHelpers(uint16_t helpers)
{
    raise("onPlayerHelpersUpdate", helpers);
}

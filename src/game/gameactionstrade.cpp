// The player's trade with players and NPCs, the market, the store and
// coin transfers.
#include "game/gameactionforward.h"
#include "game/gameevent.h"
#include "world/creature.h"
#include "world/item.h"

// Turns trading with NPCs and players, market offers, store requests and coin transfers into
// messages to the server. Methods that take an item or creature first drop null pointers, then
// copy out the ids and counts the message needs, so no object is handed to the sender. The rest
// pass plain values to whenAble(). Nothing is stored here, and leaving the market is the one
// action that also raises a Lua event.
void Game::inspectNpcTrade(const ItemPtr& item)
{
    // A stack of 25 is asked about with 25; an item that can't be stacked is asked about with 1,
    // whatever its count says.
    if (item)
        whenAble(&ProtocolGame::sendInspectNpcTrade, static_cast<uint16_t>(item->getId()),
                 static_cast<uint16_t>(item->isStackable() ? item->getCount() : 1));
}

// The item tells what to buy, through its id and its count or sub type; how many to buy comes from
// amount alone.
void Game::buyItem(const ItemPtr& item, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack)
{
    if (item)
        whenAble(&ProtocolGame::sendBuyItem, static_cast<uint16_t>(item->getId()),
                 static_cast<uint8_t>(item->getCountOrSubType()), amount, ignoreCapacity, buyWithBackpack);
}

// Sends the sub type, where buyItem() sends the count or sub type. The number sold is amount, not
// the size of the item's stack.
void Game::sellItem(const ItemPtr& item, uint16_t amount, bool ignoreEquipped)
{
    if (item)
        whenAble(&ProtocolGame::sendSellItem, static_cast<uint16_t>(item->getId()),
                 static_cast<uint8_t>(item->getSubType()), amount, ignoreEquipped);
}

void Game::closeNpcTrade() { whenAble(&ProtocolGame::sendCloseNpcTrade); }

// The item is named by position, id and stack position together, since the id alone wouldn't tell
// two items of the same type apart.
void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    if (item && creature)
        whenAble(&ProtocolGame::sendRequestTrade, item->getPosition(), static_cast<uint16_t>(item->getId()),
                 static_cast<uint8_t>(item->getStackPos()), creature->getId());
}

void Game::inspectTrade(bool counterOffer, uint8_t index) { whenAble(&ProtocolGame::sendInspectTrade, counterOffer, index); }
void Game::acceptTrade() { whenAble(&ProtocolGame::sendAcceptTrade); }
void Game::rejectTrade() { whenAble(&ProtocolGame::sendRejectTrade); }

// Does its own check instead of using whenAble(), so that the event is raised just when the
// message has been sent. Lua hears of it at once, without an answer from the server.
void Game::leaveMarket()
{
    if (!canPerformGameAction())
        return;
    m_protocolGame->sendMarketLeave();
    gameevent::raise("onMarketLeave");
}

void Game::browseMarket(uint8_t browseId, uint16_t browseType, uint8_t tier)
{
    whenAble(&ProtocolGame::sendMarketBrowse, browseId, browseType, tier);
}

void Game::createMarketOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                             uint8_t anonymous)
{
    whenAble(&ProtocolGame::sendMarketCreateOffer, type, itemId, tier, amount, price, anonymous);
}

// An offer has no single id: timestamp and counter together name it, here and in
// acceptMarketOffer(), so both must be kept from the offer as it was listed.
void Game::cancelMarketOffer(uint32_t timestamp, uint16_t counter)
{
    whenAble(&ProtocolGame::sendMarketCancelOffer, timestamp, counter);
}

void Game::acceptMarketOffer(uint32_t timestamp, uint16_t counter, uint16_t amount)
{
    whenAble(&ProtocolGame::sendMarketAcceptOffer, timestamp, counter, amount);
}

void Game::openStore(uint8_t serviceType, const std::string& category)
{
    whenAble(&ProtocolGame::sendOpenStore, serviceType, category);
}

// The service type comes last here but first in openStore(), and it sits next to another uint8_t,
// so a swap with the sort order compiles unnoticed.
void Game::requestStoreOffers(const std::string& categoryName, const std::string& subCategory, uint8_t sortOrder,
                              uint8_t serviceType)
{
    whenAble(&ProtocolGame::sendRequestStoreOffers, categoryName, subCategory, sortOrder, serviceType);
}

void Game::sendRequestStoreHome() { whenAble(&ProtocolGame::sendRequestStoreHome); }
void Game::sendRequestStorePremiumBoost() { whenAble(&ProtocolGame::sendRequestStorePremiumBoost); }
void Game::sendRequestUsefulThings(uint8_t offerId) { whenAble(&ProtocolGame::sendRequestUsefulThings, offerId); }

void Game::sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType)
{
    whenAble(&ProtocolGame::sendRequestStoreOfferById, offerId, sortOrder, serviceType);
}

void Game::sendRequestStoreSearch(const std::string& searchText, uint8_t sortOrder, uint8_t serviceType)
{
    whenAble(&ProtocolGame::sendRequestStoreSearch, searchText, sortOrder, serviceType);
}

void Game::buyStoreOffer(uint32_t offerId, uint8_t action, const std::string& name, uint8_t type,
                         const std::string& location)
{
    whenAble(&ProtocolGame::sendBuyStoreOffer, offerId, action, name, type, location);
}

// Page and page size are 32 bits wide here, while openTransactionHistory() takes a page size of at
// most 255 and no page.
void Game::requestTransactionHistory(uint32_t page, uint32_t entriesPerPage)
{
    whenAble(&ProtocolGame::sendRequestTransactionHistory, page, entriesPerPage);
}

void Game::openTransactionHistory(uint8_t entriesPerPage)
{
    whenAble(&ProtocolGame::sendOpenTransactionHistory, entriesPerPage);
}

void Game::transferCoins(const std::string& recipient, uint16_t amount)
{
    whenAble(&ProtocolGame::sendTransferCoins, recipient, amount);
}

// The messages of the trade with players and NPCs, the market, the store
// and coin transfers.
#include "game/protocolgame.h"
#include "game/protocolgamesendmessage.h"
#include "things/thingtypemanager.h"

using namespace sendmessage;

namespace {

// Builds the messages for trading with NPCs and players, for the market, and for the store with
// its coin transfers and history. Item ids, amounts and prices go out as the caller gives them;
// the code decides which fields to include and how wide they are. That choice rests on the client
// version, on features, on whether an item has a classification, or on an action byte. Several
// store requests share one opcode and are told apart by the byte after it.
constexpr int FeatureDoubleShopAmount = 39;
constexpr int FeatureStoreServiceType = 75;
// Last version that gets the bare browse type; 1251 and later get the browse id first.
constexpr uint16_t LastPlainMarketBrowseVersion = 1250;
// Last version with the two-byte page number in the history request; 1097 switches to the other
// layout.
constexpr uint16_t LastShortHistoryVersion = 1096;
// The one browse id for which sendMarketBrowse may add a tier.
constexpr uint8_t MarketBrowseItem = 3;

// Keeps the width of a shop amount in one place, so that buying and selling follow the same
// feature and cannot drift apart.
void addAmount(OutputMessage& message, uint16_t amount)
{
    addU8OrU16(message, has(FeatureDoubleShopAmount), amount);
}

}

void ProtocolGame::sendInspectNpcTrade(uint16_t itemId, uint16_t count)
{
    const OutputMessagePtr message = withOpcode(0x79);
    message->addU16(itemId);
    // Goes through addCount, not the addAmount used for buying and selling, so
    // FeatureDoubleShopAmount is not consulted in this method.
    addCount(*message, count);
    send(message);
}

void ProtocolGame::sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity,
                               bool buyWithBackpack)
{
    const OutputMessagePtr message = withOpcode(0x7A);
    message->addU16(itemId);
    message->addU8(subType);
    addAmount(*message, amount);
    message->addU8(ignoreCapacity ? 1 : 0);
    message->addU8(buyWithBackpack ? 1 : 0);
    send(message);
}

void ProtocolGame::sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped)
{
    const OutputMessagePtr message = withOpcode(0x7B);
    message->addU16(itemId);
    message->addU8(subType);
    addAmount(*message, amount);
    message->addU8(ignoreEquipped ? 1 : 0);
    send(message);
}

void ProtocolGame::sendCloseNpcTrade() { send(withOpcode(0x7C)); }

void ProtocolGame::sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId)
{
    const OutputMessagePtr message = withOpcode(0x7D);
    // The thing is written first and identifies what is offered; the creature id after it names
    // the trade partner.
    addThing(*message, position, thingId, stackPos);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendInspectTrade(bool counterOffer, uint8_t index)
{
    const OutputMessagePtr message = withOpcode(0x7E);
    message->addU8(counterOffer ? 1 : 0);
    message->addU8(index);
    send(message);
}

void ProtocolGame::sendAcceptTrade() { send(withOpcode(0x7F)); }
void ProtocolGame::sendRejectTrade() { send(withOpcode(0x80)); }
void ProtocolGame::sendMarketLeave() { send(withOpcode(0xF4)); }

void ProtocolGame::sendMarketBrowse(uint8_t browseId, uint16_t browseType, uint8_t tier)
{
    const OutputMessagePtr message = withOpcode(0xF5);
    // Up to 1250 the message is the two-byte browse type alone, and browseId and tier are ignored.
    if (clientVersion() <= LastPlainMarketBrowseVersion) {
        message->addU16(browseType);
    } else {
        message->addU8(browseId);
        // A browse type of 0 means there is no item to name, so the message ends after the browse
        // id.
        if (browseType != 0) {
            message->addU16(browseType);
            // Both conditions must hold. Browse id 3 with a classified item 500 and tier 2 writes
            // 3, 500, 2; the same item without a classification writes 3, 500.
            if (browseId == MarketBrowseItem && hasClassification(browseType))
                message->addU8(tier);
        }
    }
    send(message);
}

void ProtocolGame::sendMarketCreateOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                                         uint8_t anonymous)
{
    const OutputMessagePtr message = withOpcode(0xF6);
    message->addU8(type);
    message->addU16(itemId);
    // The tier byte exists for classified items alone. Sending it for another item would push the
    // amount and price one byte out of place.
    if (hasClassification(itemId))
        message->addU8(tier);
    message->addU16(amount);
    message->addU64(price);
    message->addU8(anonymous);
    send(message);
}

void ProtocolGame::sendMarketCancelOffer(uint32_t timestamp, uint16_t counter)
{
    const OutputMessagePtr message = withOpcode(0xF7);
    // Timestamp and counter together name the offer, here and in sendMarketAcceptOffer, so both
    // values must come from the same offer.
    message->addU32(timestamp);
    message->addU16(counter);
    send(message);
}

void ProtocolGame::sendMarketAcceptOffer(uint32_t timestamp, uint16_t counter, uint16_t amount)
{
    const OutputMessagePtr message = withOpcode(0xF8);
    message->addU32(timestamp);
    message->addU16(counter);
    message->addU16(amount);
    send(message);
}

void ProtocolGame::sendOpenStore(uint8_t serviceType, const std::string& category)
{
    const OutputMessagePtr message = withOpcode(0xFA);
    // Without the feature the request is the bare opcode, and both arguments are ignored.
    if (has(FeatureStoreServiceType)) {
        message->addU8(serviceType);
        message->addString(category);
    }
    send(message);
}

void ProtocolGame::sendRequestStoreHome()
{
    // The byte after opcode 0xFB selects the kind of store request: 0 here, then 1 to 5 in the
    // methods below. Each kind has its own fields, so selector and layout must change together.
    send(withU8(0xFB, 0));
}

void ProtocolGame::sendRequestStorePremiumBoost()
{
    const OutputMessagePtr message = withOpcode(0xFB);
    message->addU8(1);
    message->addU8(1);
    send(message);
}

void ProtocolGame::sendRequestStoreOffers(const std::string& categoryName, const std::string& subCategory,
                                          uint8_t sortOrder, uint8_t serviceType)
{
    const OutputMessagePtr message = withOpcode(0xFB);
    message->addU8(2);
    message->addString(categoryName);
    message->addString(subCategory);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendRequestUsefulThings(uint8_t offerId)
{
    const OutputMessagePtr message = withOpcode(0xFB);
    message->addU8(3);
    message->addU8(offerId);
    send(message);
}

void ProtocolGame::sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType)
{
    const OutputMessagePtr message = withOpcode(0xFB);
    message->addU8(4);
    // The offer id takes four bytes here, but one byte in sendRequestUsefulThings.
    message->addU32(offerId);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendRequestStoreSearch(const std::string& searchText, uint8_t sortOrder, uint8_t serviceType)
{
    const OutputMessagePtr message = withOpcode(0xFB);
    message->addU8(5);
    message->addString(searchText);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendBuyStoreOffer(uint32_t offerId, uint8_t action, const std::string& name, uint8_t type,
                                     const std::string& location)
{
    const OutputMessagePtr message = withOpcode(0xFC);
    message->addU32(offerId);
    message->addU8(action);
    // The three tests add fields cumulatively, in a fixed order. Action 1 sends the name, 3 the
    // name and type, and 5 the name, type and location. Action 0 or anything above 5 ends after
    // the action byte.
    if (action >= 1 && action <= 5)
        message->addString(name);
    if (action == 3 || action == 5)
        message->addU8(type);
    if (action == 5)
        message->addString(location);
    send(message);
}

void ProtocolGame::sendOpenTransactionHistory(uint8_t entriesPerPage)
{
    send(withU8(0xFD, entriesPerPage));
}

void ProtocolGame::sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage)
{
    const OutputMessagePtr message = withOpcode(0xFE);
    // The two layouts swap their widths. After 1096 the page takes four bytes and the page size
    // one, 5 in all; up to 1096 the page takes two and the page size four, 6 in all.
    if (clientVersion() > LastShortHistoryVersion) {
        message->addU32(page);
        message->addU8(static_cast<uint8_t>(entriesPerPage));
    } else {
        message->addU16(static_cast<uint16_t>(page));
        message->addU32(entriesPerPage);
    }
    send(message);
}

void ProtocolGame::sendTransferCoins(const std::string& recipient, uint16_t amount)
{
    const OutputMessagePtr message = withOpcode(0xEF);
    message->addString(recipient);
    // The amount is widened to four bytes on the wire, although the parameter limits it to 65535.
    message->addU32(amount);
    send(message);
}

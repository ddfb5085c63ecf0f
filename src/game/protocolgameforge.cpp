// The exaltation forge's messages: its price and dust tables, the open
// forge's item lists, a fusion's or transfer's result and the history.
#include "game/forgeluacasts.h"
#include "game/forgerecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

// Reads the forge's messages into plain records and raises each as an event, without keeping any
// state here. The small readers nest: a list reader calls an item or price reader for its entries,
// and each list passes the least number of bytes an entry can take. Version and features change
// both the width and the presence of fields, so the order of the reads is the format itself and
// must not be rearranged.
constexpr int FeatureForgeDust = 93;
constexpr int FeatureForgeConvergence = 119;
constexpr uint16_t WideDustVersion = 1316;

bool has(int feature)
{
    return g_game.getFeature(feature);
}

std::vector<ForgeTierPrice> readTierPrices(InputMessage& msg)
{
    // Nine bytes an entry: the tier and a u64 price.
    return wirecount::readList(msg, msg.getU8(), 9, [&] {
        ForgeTierPrice price;
        price.tier = msg.getU8();
        price.price = msg.getU64();
        return price;
    });
}

uint16_t readDustValue(InputMessage& msg)
{
    // Both dust limits use this width, and the skipped length in parseForgeData counts on the same
    // version bound.
    return g_game.getClientVersion() >= WideDustVersion ? msg.getU16() : msg.getU8();
}

ForgeItem readForgeItem(InputMessage& msg, bool withTier = true)
{
    ForgeItem item;
    item.id = msg.getU16();
    // Without a tier on the wire, item.tier keeps the value ForgeItem starts with.
    if (withTier)
        item.tier = msg.getU8();
    item.count = msg.getU16();
    return item;
}

std::vector<ForgeItem> readForgeItems(InputMessage& msg, uint32_t count, bool withTier = true)
{
    // The entry size follows withTier: id and count take four bytes, the tier makes it five.
    return wirecount::readList(msg, count, withTier ? 5 : 4, [&] { return readForgeItem(msg, withTier); });
}

std::vector<ForgeTransfer> readTransfers(InputMessage& msg)
{
    // The 4 stands for the two u16 counts of a transfer whose lists are both empty. Donors carry a
    // tier and receivers do not.
    return wirecount::readList(msg, msg.getU8(), 4, [&] {
        ForgeTransfer transfer;
        transfer.donors = readForgeItems(msg, msg.getU16());
        transfer.receivers = readForgeItems(msg, msg.getU16(), false);
        return transfer;
    });
}

} // namespace

void ProtocolGame::parseForgeData(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    ForgeData data;
    // A class takes at least two bytes, its id and the count of a price list that may be empty.
    data.classPrices = wirecount::readList(msg, msg.getU8(), 2, [&] {
        ForgeClassPrice price;
        price.classId = msg.getU8();
        price.tiers = readTierPrices(msg);
        return price;
    });
    const bool convergence = has(FeatureForgeConvergence);
    data.hasConvergence = convergence;
    if (!has(FeatureForgeDust)) {
        // Equals the size of the single fields read in the other branch: eleven bytes, two more
        // when both dust limits are u16, and two more for the convergence dust values. Version
        // 1316 with convergence skips 15. A field added there changes this sum too.
        const int ignored = (g_game.getClientVersion() >= WideDustVersion ? 13 : 11) + (convergence ? 2 : 0);
        wirecount::skip(msg, ignored);
    } else {
        data.fusionGrades = wirecount::readList(msg, msg.getU8(), 2, [&] {
            ForgeFusionGrade grade;
            grade.tier = msg.getU8();
            grade.exaltedCores = msg.getU8();
            return grade;
        });
        if (convergence) {
            data.convergenceFusionPrices = readTierPrices(msg);
            data.convergenceTransferPrices = readTierPrices(msg);
        }
        data.dustPercent = msg.getU8();
        data.dustToSliver = msg.getU8();
        data.sliverToCore = msg.getU8();
        data.dustPercentUpgrade = msg.getU8();
        data.maxDustLevel = readDustValue(msg);
        data.maxDustCap = readDustValue(msg);
        data.normalDustFusion = msg.getU8();
        // The convergence values sit between the normal ones on the wire, so they cannot be
        // gathered into one block.
        if (convergence)
            data.convergenceDustFusion = msg.getU8();
        data.normalDustTransfer = msg.getU8();
        if (convergence)
            data.convergenceDustTransfer = msg.getU8();
        data.fusionChanceBase = msg.getU8();
        data.fusionChanceImproved = msg.getU8();
        data.fusionReduceTierLoss = msg.getU8();
    }
    gameevent::raise("forgeData", data);
}

void ProtocolGame::parseOpenForge(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    ForgeOpenData data;
    // Each entry has a leading byte that is dropped before the item, hence 6 rather than 5.
    data.fusionItems = wirecount::readList(msg, msg.getU16(), 6, [&] {
        msg.getU8();
        return readForgeItem(msg);
    });
    // A list of lists: the 1 is the count byte of an inner list with no items.
    data.convergenceFusion =
        wirecount::readList(msg, msg.getU16(), 1, [&] { return readForgeItems(msg, msg.getU8()); });
    data.transfers = readTransfers(msg);
    data.convergenceTransfers = readTransfers(msg);
    // A u16 at any version here, unlike the limits read through readDustValue.
    data.dustLevel = msg.getU16();
    gameevent::raise("onOpenForge", data);
}

void ProtocolGame::parseForgeResult(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    ForgeResult result;
    result.actionType = msg.getU8();
    // Only a 1 counts as true for this flag and the next; any other value is false.
    result.convergence = msg.getU8() == 1;
    result.success = msg.getU8() == 1;
    result.leftItemId = msg.getU16();
    result.leftTier = msg.getU8();
    result.rightItemId = msg.getU16();
    result.rightTier = msg.getU8();
    // For action type 1 the last byte is dropped, and bonus keeps its initial value.
    if (result.actionType == 1) {
        msg.getU8();
    } else {
        result.bonus = msg.getU8();
        // The bonus decides what follows: 2 brings a core count, 4 to 8 bring an item and tier
        // that replace the left ones read above, and other values bring nothing. With a bonus of 5
        // the event thus shows the new left item beside the unchanged right one.
        if (result.bonus == 2) {
            result.coreCount = msg.getU8();
        } else if (result.bonus >= 4 && result.bonus <= 8) {
            result.leftItemId = msg.getU16();
            result.leftTier = msg.getU8();
        }
    }
    gameevent::raise("forgeResultData", result);
}

void ProtocolGame::parseBrowseForgeHistory(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint16_t first = msg.getU16();
    const uint16_t second = msg.getU16();
    // Kept in a variable because the event passes the count as well as the entries. An entry takes
    // at least eight bytes: 4 + 1 + 2 + 1, with an empty description.
    const uint8_t count = msg.getU8();
    const std::vector<ForgeHistoryEntry> entries = wirecount::readList(msg, count, 8, [&] {
        ForgeHistoryEntry entry;
        entry.createdAt = msg.getU32();
        entry.actionType = msg.getU8();
        entry.description = msg.getString();
        entry.bonus = msg.getU8();
        return entry;
    });
    gameevent::raise("onBrowseForgeHistory", first, second, count, entries);
}

void ProtocolGame::parseCloseForgeWindow(const InputMessagePtr&)
{
    gameevent::raise("onCloseForgeCloseWindows");
}

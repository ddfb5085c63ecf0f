// The blessing dialog and the player's blessings, the daily reward, its
// collection state and the reward wall.
#include "game/blessrecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/rewardluacasts.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/localplayer.h"

namespace {

// From this client version on, the blessings message ends in a flag byte; for older clients
// parseBlessings hands 0 to Lua.
constexpr uint16_t BlessingsFlagVersion = 1200;

}

void ProtocolGame::parseBlessDialog(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    BlessDialogData data;
    data.totalBless = msg.getU8();
    // The 4 is the least wire size of an entry, 2 + 1 + 1 bytes, and has to follow any change to
    // the fields read here.
    data.blesses = wirecount::readList(msg, data.totalBless, 4, [&] {
        BlessEntry entry;
        entry.blessBitwise = msg.getU16();
        entry.playerBlessCount = msg.getU8();
        entry.store = msg.getU8();
        return entry;
    });
    // Nine one-byte values, stored as they arrive: the list of pointers is the wire order, so
    // moving one swaps values between fields.
    for (uint8_t* field : {&data.premium, &data.promotion, &data.pvpMinXpLoss, &data.pvpMaxXpLoss, &data.pveExpLoss,
                           &data.equipPvpLoss, &data.equipPveLoss, &data.skull, &data.aol})
        *field = msg.getU8();
    // The least entry is 7 bytes: 4 for the time, 1 for the color and 2 for the length of an empty
    // message.
    data.logs = wirecount::readList(msg, msg.getU8(), 7, [&] {
        BlessLogEntry entry;
        entry.timestamp = msg.getU32();
        entry.colorMessage = msg.getU8();
        entry.historyMessage = msg.getString();
        return entry;
    });
    gameevent::raise("onUpdateBlessDialog", data);
}

void ProtocolGame::parseBlessings(const InputMessagePtr& message)
{
    const uint16_t blessings = message->getU16();
    const uint8_t flag = g_game.getClientVersion() >= BlessingsFlagVersion ? message->getU8() : 0;
    // A protocol made from Lua has no player to bless.
    if (const LocalPlayerPtr& player = localPlayer())
        player->setBlessings(blessings);
    // Raised with or without a player, after the player, if there is one, holds the new value.
    gameevent::raise("onBlessingsChange", blessings, flag);
}

void ProtocolGame::parseDailyReward(const InputMessagePtr& message)
{
    DailyRewardData data;
    data.days = message->getU8();
    // Free and premium rewards alternate on the wire: two days come as free, premium, free,
    // premium, and index 1 of both lists is the second day.
    for (uint8_t day = 0; day < data.days; ++day) {
        data.freeRewards.push_back(readDailyRewardEntry(message));
        data.premiumRewards.push_back(readDailyRewardEntry(message));
    }
    data.bonuses = wirecount::readList(*message, message->getU8(), 3, [&] {
        DailyRewardBonus bonus;
        bonus.name = message->getString();
        bonus.id = message->getU8();
        return bonus;
    });
    data.maxUnlockableDragons = message->getU8();
    gameevent::raise("onDailyReward", data);
}

void ProtocolGame::parseDailyRewardCollectionState(const InputMessagePtr& message)
{
    gameevent::raise("onDailyRewardCollectionState", message->getU8());
}

void ProtocolGame::parseOpenRewardWall(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint8_t a = msg.getU8();
    const uint32_t b = msg.getU32();
    const uint8_t c = msg.getU8();
    const uint8_t d = msg.getU8();
    std::string s;
    uint16_t e = 0;
    uint32_t f = 0;
    // d picks the layout. Nonzero: a string, a marker byte and, if that is not 0, e; f stays 0.
    // Zero: one dropped byte, then f before e, and s stays empty. g follows either form.
    if (d != 0) {
        s = msg.getString();
        if (msg.getU8() != 0)
            e = msg.getU16();
    } else {
        msg.getU8();
        f = msg.getU32();
        e = msg.getU16();
    }
    const uint16_t g = msg.getU16();
    gameevent::raise("onOpenRewardWall", a, b, c, d, s, e, f, g);
}

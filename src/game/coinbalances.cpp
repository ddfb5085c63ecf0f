/*
 * Takes up to four coin balances from a message and, as a separate step, writes such a list into a
 * player's resources by position.
 */
#include "game/coinbalances.h"

#include "game/game.h"
#include "net/inputmessage.h"
#include "world/localplayer.h"

namespace {

constexpr int FeatureFourthCoinBalance = 92;
constexpr uint16_t ThirdCoinVersion = 1281;
// The resource type of the first balance.
constexpr uint8_t FirstCoinType = 90;

} // namespace

namespace coinbalances {

std::vector<uint32_t> read(InputMessage& msg)
{
    if (msg.getU8() == 0)
        return {};
    std::vector<uint32_t> balances{msg.getU32()};
    balances.push_back(msg.getU32());
    // The fourth balance needs both this version and its feature; reading one too many or too few
    // would misplace whatever is read next.
    if (g_game.getClientVersion() >= ThirdCoinVersion) {
        balances.push_back(msg.getU32());
        if (g_game.getFeature(FeatureFourthCoinBalance))
            balances.push_back(msg.getU32());
    }
    return balances;
}

void store(const LocalPlayerPtr& player, const std::vector<uint32_t>& balances)
{
    if (!player)
        return;
    // The position gives the type: balances[2] goes to type 90 + 2 = 92.
    for (size_t i = 0; i < balances.size(); ++i)
        player->setResourceBalance(static_cast<Kvn::ResourceTypes_t>(FirstCoinType + i), balances[i]);
}

}

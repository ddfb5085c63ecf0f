#pragma once

#include <cstdint>
#include <vector>

#include "world/declarations.h"

class InputMessage;

// The coin balances of 0xDF, also leading the store's category list in
// older versions: read apart from storing them, so that a message cut
// after them changes nothing.
namespace coinbalances {

// The balances in resource order from type 90; none when the update flag
// is 0.
std::vector<uint32_t> read(InputMessage& message);
// Each balance into the player's resources (raising an event per change);
// nothing without a player.
void store(const LocalPlayerPtr& player, const std::vector<uint32_t>& balances);

}

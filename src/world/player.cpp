/*
 * Passes a player's new vocation to changeAndRaise with the event's name.
 */
#include "world/player.h"

#include "world/luastatechange.h"

void Player::setVocation(uint8_t vocation)
{
    changeAndRaise(*this, "onVocationChange", std::tie(m_playerVocation), std::tuple(vocation));
}

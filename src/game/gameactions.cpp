// The player's walking, turning and fighting.
#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

// Longer paths do not fit the auto-walk message's step count.
constexpr size_t MaxAutoWalkSteps = 127;
// From this protocol version an attack carries the creature's id in place
// of a counted sequence.
constexpr uint16_t CreatureSequenceVersion = 963;
constexpr int FeaturePvpMode = 50;

}

bool Game::walk(Kvn::Direction direction)
{
    // Both tests come before onWalk, so Lua hears of no step that is refused here. forceWalk tests
    // the session again because it is also public, and because an onWalk handler runs in between.
    if (!canPerformGameAction() || direction == Kvn::InvalidDirection)
        return false;
    gameevent::raise("onWalk", direction);
    forceWalk(direction);
    return true;
}

void Game::forceWalk(Kvn::Direction direction)
{
    if (!canPerformGameAction())
        return;
    // A timing starts when none is running, and starts over when the predicted step count is
    // exactly 1. With a timing running and a count of 3, the clock is left alone, so
    // recordMapUpdate measures from the earlier request.
    if (m_mapUpdatePending || (m_localPlayer && m_localPlayer->getPredictedStepCount() == 1)) {
        m_mapUpdateTimer.restart();
        m_mapUpdatePending = false;
    }
    switch (direction) {
        case Kvn::North: m_protocolGame->sendWalkNorth(); break;
        case Kvn::East: m_protocolGame->sendWalkEast(); break;
        case Kvn::South: m_protocolGame->sendWalkSouth(); break;
        case Kvn::West: m_protocolGame->sendWalkWest(); break;
        case Kvn::NorthEast: m_protocolGame->sendWalkNorthEast(); break;
        case Kvn::SouthEast: m_protocolGame->sendWalkSouthEast(); break;
        case Kvn::SouthWest: m_protocolGame->sendWalkSouthWest(); break;
        case Kvn::NorthWest: m_protocolGame->sendWalkNorthWest(); break;
        default: break;
    }
    gameevent::raise("onForceWalk", direction);
}

void Game::autoWalk(const std::vector<Kvn::Direction>& directions, const Position& startPos)
{
    if (!canPerformGameAction() || directions.empty())
        return;
    // A path of 127 steps is sent; one of 128 is dropped whole rather than cut, and the follow is
    // left as it was.
    if (directions.size() > MaxAutoWalkSteps) {
        g_logger.error("Auto walk path too great");
        return;
    }
    // The auto walk replaces the follow: it must not stop itself.
    if (isFollowing())
        changeFollow(nullptr, false);
    const Position first = positionTowards(startPos, directions.front());
    const TilePtr& tile = g_map.getTile(first);
    // The first step is predicted only if the player is already pre-walking, the path starts at
    // the last predicted position, and the tile exists and can be walked on. When a condition
    // fails the path is still sent; only the local prediction is skipped.
    if (tile && m_localPlayer->isPreWalking() && m_localPlayer->getLastPredictedPosition() == startPos &&
        tile->isWalkable(false) && !m_localPlayer->isWalking() && m_localPlayer->canWalk(true))
        m_localPlayer->preWalk(directions.front());
    gameevent::raise("onAutoWalk", m_localPlayer, directions);
    m_protocolGame->sendAutoWalk(directions);
}

void Game::turn(Kvn::Direction direction)
{
    if (!canPerformGameAction())
        return;
    // Diagonal directions match no case, so they send nothing.
    switch (direction) {
        case Kvn::North: m_protocolGame->sendTurnNorth(); break;
        case Kvn::East: m_protocolGame->sendTurnEast(); break;
        case Kvn::South: m_protocolGame->sendTurnSouth(); break;
        case Kvn::West: m_protocolGame->sendTurnWest(); break;
        default: break;
    }
}

void Game::stop()
{
    if (!canPerformGameAction())
        return;
    if (isFollowing())
        cancelFollow();
    m_protocolGame->sendStop();
}

uint32_t Game::nextSequence(const CreaturePtr& creature)
{
    // Below version 963 every call counts up, cancels included: from 7, an attack gets 8 and its
    // cancel 9. From 963 on the number is the creature's id, and a null creature leaves the last
    // id in place, so cancelling an attack on creature 500 sends 500 again.
    if (getProtocolVersion() < CreatureSequenceVersion)
        ++m_sequence;
    else if (creature)
        m_sequence = creature->getId();
    return m_sequence;
}

void Game::attack(CreaturePtr creature)
{
    if (!canPerformGameAction() || creature == m_localPlayer)
        return;
    if (creature && creature == m_attackingCreature)
        creature = nullptr;
    // The follow ends before the attack is numbered. Below version 963, starting from sequence 4,
    // its cancel sends 5 and the attack 6, so m_sequence holds the attack's number when
    // processAttackCancel compares it.
    if (creature && isFollowing())
        cancelFollow();
    setAttackingCreature(creature);
    m_localPlayer->stopAutoWalk();
    const uint32_t sequence = nextSequence(creature);
    m_protocolGame->sendAttack(creature ? creature->getId() : 0, sequence);
}

void Game::follow(CreaturePtr creature)
{
    changeFollow(std::move(creature), true);
}

void Game::changeFollow(CreaturePtr creature, bool stopAutoWalk)
{
    if (!canPerformGameAction() || creature == m_localPlayer)
        return;
    if (creature && creature == m_followingCreature)
        creature = nullptr;
    if (creature && isAttacking())
        cancelAttack();
    setFollowingCreature(creature);
    if (stopAutoWalk)
        m_localPlayer->stopAutoWalk();
    const uint32_t sequence = nextSequence(creature);
    m_protocolGame->sendFollow(creature ? creature->getId() : 0, sequence);
}

void Game::setAttackingCreature(const CreaturePtr& creature)
{
    if (creature == m_attackingCreature)
        return;
    // Copied before the member is overwritten, so the event can carry both the new and the old
    // target.
    const CreaturePtr old = m_attackingCreature;
    m_attackingCreature = creature;
    gameevent::raise("onAttackingCreatureChange", creature, old);
}

void Game::setFollowingCreature(const CreaturePtr& creature)
{
    if (creature == m_followingCreature)
        return;
    const CreaturePtr old = m_followingCreature;
    m_followingCreature = creature;
    gameevent::raise("onFollowingCreatureChange", creature, old);
}

void Game::cancelAttackAndFollow()
{
    if (!canPerformGameAction())
        return;
    // The private setters change the targets and raise their events but send nothing. cancelFollow
    // and cancelAttack would each send a message of their own ahead of the single combined one.
    if (isFollowing())
        setFollowingCreature(nullptr);
    if (isAttacking())
        setAttackingCreature(nullptr);
    m_localPlayer->stopAutoWalk();
    m_protocolGame->sendCancelAttackAndFollow();
    gameevent::raise("onCancelAttackAndFollow");
}

// With sequence 9 current, a cancel of 8 is ignored, while 9 or 0 ends the attack. Ending it goes
// through cancelAttack, which also stops the auto walk and sends an attack on id 0.
void Game::processAttackCancel(uint32_t sequence)
{
    // A cancel of an earlier attack leaves the current one standing.
    if (isAttacking() && (sequence == 0 || sequence == m_sequence))
        cancelAttack();
}

bool Game::isAttacking() const
{
    return m_attackingCreature && !m_attackingCreature->isRemoved();
}

bool Game::isFollowing() const
{
    return m_followingCreature && !m_followingCreature->isRemoved();
}

void Game::sendFightModes()
{
    // One message carries all four modes, so a setter stores its new value before calling this;
    // otherwise the old value would go out.
    m_protocolGame->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
}

void Game::setChaseMode(uint8_t mode)
{
    if (!canPerformGameAction() || m_chaseMode == mode)
        return;
    m_chaseMode = mode;
    sendFightModes();
    gameevent::raise("onChaseModeChange", mode);
}

void Game::setFightMode(uint8_t mode)
{
    if (!canPerformGameAction() || m_fightMode == mode)
        return;
    m_fightMode = mode;
    sendFightModes();
    gameevent::raise("onFightModeChange", mode);
}

void Game::setSafeFight(bool on)
{
    if (!canPerformGameAction() || m_safeFight == on)
        return;
    m_safeFight = on;
    sendFightModes();
    gameevent::raise("onSafeFightChange", on);
}

void Game::setPVPMode(uint8_t mode)
{
    if (!canPerformGameAction() || !getFeature(FeaturePvpMode) || m_pvpMode == mode)
        return;
    m_pvpMode = mode;
    sendFightModes();
    gameevent::raise("onPVPModeChange", mode);
}

void Game::changeMapAwareRange(uint8_t xrange, uint8_t yrange)
{
    // Only sends the request; the aware range held by g_map is not changed here.
    if (canPerformGameAction())
        m_protocolGame->sendChangeMapAwareRange(xrange, yrange);
}

void Game::mount(bool mount)
{
    if (canPerformGameAction())
        m_protocolGame->sendMountStatus(mount);
}

void Game::sendGmTeleport(const Position& position)
{
    if (canPerformGameAction())
        m_protocolGame->sendGmTeleport(position);
}

// The walking half of the local player: steps shown ahead of the server,
// their confirmation or undoing, the walk lock's uses and the auto walk.
#include <algorithm>

#include "core/global.h"
#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"
#include "world/walkposter.h"

namespace {

Global<WalkPoster> s_walkPoster;

// The longest path one auto-walk message carries.
constexpr size_t MaxAutoWalkSteps = 127;
constexpr uint16_t CancelLockMillis = 250;
constexpr int32_t RetryAfterCancelMillis = 200;
constexpr uint8_t MaxCancelRetries = 3;
constexpr int32_t MaxAdjustMillis = 1000;
constexpr int32_t AdjustMarginMillis = 100;

// Cancelling and clearing go together: cancelWalk reads a set m_adjustEvent as steps still
// awaiting the server.
void forget(ScheduledEventPtr& event)
{
    if (event)
        event->cancel();
    event = nullptr;
}

} // namespace

WalkPoster& g_walkPoster = s_walkPoster.object;

bool LocalPlayer::canWalk(bool ignoreLock)
{
    if (getHealthPercent() == 0)
        return false;
    if (isWalkLocked() && !ignoreLock)
        return false;
    // A maximum of 0 allows no unconfirmed step at all, so the predicted position must equal the
    // confirmed one; a maximum of 2 lets this check pass with up to two queued.
    const uint8_t maxSteps = g_walkPoster.getWalkMaxSteps();
    if (maxSteps != 0 ? m_predictedPositions.size() > maxSteps : getLastPredictedPosition() != m_position)
        return false;
    // During a step, an auto walk may go on at once and a predicted step blocks another; a server
    // step falls through to the timing check below.
    if (isWalking()) {
        if (isAutoWalking())
            return true;
        if (isPreWalking())
            return false;
    }
    return getWalkTicksElapsed() >= getStepDuration(false, Kvn::InvalidDirection);
}

// Steps chain: the next starts where the newest prediction ends, and queueing it first makes
// getPosition() report the target before the base class runs. The base versions are called by name
// because this class's walk() would take a first step for the server's confirmation and remove it
// from the queue, and its onPositionChange() returns while predictions exist.
void LocalPlayer::preWalk(Kvn::Direction direction)
{
    const Position from = getLastPredictedPosition();
    const Position to = positionTowards(from, direction);
    m_predictedPositions.push_back(to);
    Creature::walk(from, to);
    Creature::onPositionChange(m_lastStepTo, m_lastStepFrom);
    registerAdjustInvalidPosEvent();
}

void LocalPlayer::registerAdjustInvalidPosEvent()
{
    forget(m_adjustEvent);
    // A player not yet held by a pointer has no steps to drop.
    const auto held = std::static_pointer_cast<Thing>(weak_from_this().lock());
    if (!held)
        return;
    // The longer of step and ping, plus the margin, capped below: a 400 ms step at 250 ms ping
    // waits 500 ms, while a 1500 ms ping gives 1600 and is cut to 1000.
    const int32_t wait = std::max<int32_t>(getStepDuration(), g_walkPoster.getPing()) + AdjustMarginMillis;
    // Held weakly: the player holds the event, and a client ending before
    // it runs must still free the player.
    const std::weak_ptr<LocalPlayer> weak = std::static_pointer_cast<LocalPlayer>(held);
    m_adjustEvent = g_dispatcher.scheduleEvent(
        [weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->m_adjustEvent = nullptr;
            self->m_predictedPositions.clear();
            g_walkPoster.notifyPredictionsDropped();
        },
        std::min(MaxAdjustMillis, wait));
}

void LocalPlayer::walk(const Position& oldPosition, const Position& newPosition)
{
    // A step from the server resets the count, so only refusals in a row use up the retries.
    m_autoWalkRetries = 0;
    // A confirmed step was already shown.
    if (!m_predictedPositions.empty() && m_predictedPositions.front() == newPosition) {
        m_predictedPositions.pop_front();
        return;
    }
    // Either nothing was predicted or the server went elsewhere, which leaves the remaining
    // predictions starting from a wrong square; all are dropped.
    forget(m_adjustEvent);
    m_predictedPositions.clear();
    m_serverWalking = true;
    Creature::walk(oldPosition, newPosition);
}

void LocalPlayer::terminateWalk()
{
    Creature::terminateWalk();
    m_serverWalking = false;
    callLuaField("onWalkFinish");
}

void LocalPlayer::onWalking()
{
    if (m_predictedPositions.empty())
        return;
    const Position target = m_predictedPositions.back();
    const TilePtr tile = g_map.getTile(target);
    if (!tile)
        return;
    // A copy: the cancel ends this player's step, which changes the lists.
    const std::vector<ThingPtr> walking = tile->getWalkingCreatures();
    for (const ThingPtr& thing : walking) {
        const auto& creature = static_cast<const Creature&>(*thing);
        if (thing.get() == this || creature.getPosition() != target || creature.isPassable())
            continue;
        // Someone else steps onto the predicted square: the step cannot be.
        const CreaturePtr self = asCreature();
        cancelWalk();
        // The cancel emptied the queue, so getPosition() now names the confirmed square.
        g_map.notifyTileChange(getPosition(), self, TileChange::Cleaned);
        return;
    }
}

void LocalPlayer::cancelWalk(Kvn::Direction direction)
{
    // Tested before the queue is cleared below, because isPreWalking() is what tells a predicted
    // step from a server one.
    if (isWalking() && isPreWalking())
        stopWalk();
    g_map.notifyCameraMove(m_walkOffset);
    // The server undid every unconfirmed step at once.
    if (m_adjustEvent || isPreWalking()) {
        forget(m_adjustEvent);
        m_predictedPositions.clear();
        g_walkPoster.notifyPredictionsDropped();
    }
    lockWalk(CancelLockMillis);
    // A scheduled search takes the cancel over: no turn and no onCancelWalk event.
    if (retryAutoWalk())
        return;
    // 8 (and a stray byte past it) keeps the facing.
    if (direction < Kvn::InvalidDirection)
        setDirection(direction);
    callLuaField("onCancelWalk", static_cast<int>(direction));
}

bool LocalPlayer::retryAutoWalk()
{
    if (!isAutoWalking())
        return false;
    const Position destination = m_autoWalkDestination;
    g_walkPoster.sendStop();
    // Counts 0 to 3 still schedule, so without a server step between them four cancels lead to new
    // searches and the fifth ends the auto walk.
    if (m_autoWalkRetries > MaxCancelRetries) {
        m_autoWalkDestination = Position();
        return false;
    }
    scheduleAutoWalk(destination, RetryAfterCancelMillis);
    ++m_autoWalkRetries;
    return true;
}

void LocalPlayer::scheduleAutoWalk(const Position& destination, int32_t delay)
{
    forget(m_autoWalkRetryEvent);
    const std::weak_ptr<LocalPlayer> weak = std::static_pointer_cast<LocalPlayer>(asCreature());
    m_autoWalkRetryEvent = g_dispatcher.scheduleEvent(
        [weak, destination] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->m_autoWalkRetryEvent = nullptr;
            self->autoWalk(destination, true);
        },
        delay);
}

bool LocalPlayer::autoWalk(const Position& requested, bool retry)
{
    // A copy: the caller may pass one of the fields cleared below.
    const Position destination = requested;
    m_autoWalkDestination = Position();
    m_autoWalkResumePosition = Position();
    forget(m_autoWalkRetryEvent);
    if (!retry)
        m_autoWalkRetries = 0;
    if (destination == m_position)
        return true;
    // Set before the search is asked for, since onPathFound drops an answer whose destination
    // differs from it; clearing or changing it is how a running search is made stale.
    m_autoWalkDestination = destination;
    const auto self = std::static_pointer_cast<LocalPlayer>(asCreature());
    g_map.findPathAsync(m_position, destination, [self](const PathFindResultPtr& result) { self->onPathFound(*result); });
    if (!retry)
        lockWalk(CancelLockMillis);
    return true;
}

void LocalPlayer::onPathFound(const PathFindResult& result)
{
    // The answer to an older request.
    if (result.destination != m_autoWalkDestination)
        return;
    if (result.status != Kvn::PathFindFound) {
        if (m_autoWalkRetries >= 1 && m_autoWalkRetries <= MaxCancelRetries) {
            // Waits 300, 400 or 500 ms for a count of 1, 2 or 3; with a count of 0 a failed search
            // is reported at once.
            scheduleAutoWalk(result.destination, (m_autoWalkRetries + 2) * 100);
            return;
        }
    } else if (!result.path.empty()) {
        std::vector<Kvn::Direction> path = result.path;
        if (path.size() > MaxAutoWalkSteps) {
            path.resize(MaxAutoWalkSteps);
            // Where the sent part ends the search goes on.
            Position end = result.start;
            for (const Kvn::Direction direction : path)
                end = positionTowards(end, direction);
            // For a path of 200 steps the first 127 are sent and this is the square where the
            // 127th ends; onPositionChange starts the next search on reaching it.
            m_autoWalkResumePosition = end;
        }
        g_walkPoster.sendAutoWalk(path, result.start);
        return;
    }
    // Also reached by a found but empty path, so the event can carry PathFindFound.
    m_autoWalkDestination = Position();
    callLuaField("onAutoWalkFail", static_cast<int>(result.status));
}

void LocalPlayer::stopAutoWalk()
{
    m_autoWalkDestination = Position();
    m_autoWalkResumePosition = Position();
    forget(m_autoWalkRetryEvent);
}

void LocalPlayer::onPositionChange(const Position& newPosition, const Position& oldPosition)
{
    // With predictions still queued, the arrival and resume checks are skipped along with the base
    // class.
    if (isPreWalking())
        return;
    Creature::onPositionChange(newPosition, oldPosition);
    if (newPosition == m_autoWalkDestination)
        stopAutoWalk();
    else if (isAutoWalking() && newPosition == m_autoWalkResumePosition)
        autoWalk(m_autoWalkDestination, false);
    m_serverWalking = false;
}

/*
 * Holds the one Game object behind g_game, with the parts of it that guard the versions, read the
 * connection's counters and return a session to its defaults. A new version reaches g_gameFeatures
 * only when the game is not online. canPerformGameAction is the gate that the player's actions
 * test before they touch the local player or the connection, and resetGameStates shuts it by
 * clearing the online flag and the player.
 */
#include "game/game.h"

#include "core/global.h"
#include "events/eventdispatcher.h"
#include "game/protocolgame.h"
#include "stdext/exception.h"
#include "world/container.h"
#include "world/map.h"

namespace
{
    Global<Game> s_game;

    // A version that would change is refused while a game is played.
    void checkOffline(bool online, const char* kind)
    {
        if (online)
            throw stdext::exception("Unable to change {} version while online", kind);
    }

    void cancel(ScheduledEventPtr& event)
    {
        if (event)
            event->cancel();
        event = nullptr;
    }
}

constinit Game& g_game = s_game.object;

void Game::setClientVersion(uint16_t version)
{
    // Setting the version already in force is accepted even while online. Only a different one
    // reaches the check, which throws before the features are changed.
    if (version != getClientVersion()) {
        checkOffline(m_online, "client");
        g_gameFeatures.setClientVersion(version);
    }
}

void Game::setProtocolVersion(uint16_t version)
{
    if (version != getProtocolVersion()) {
        checkOffline(m_online, "protocol");
        g_gameFeatures.setProtocolVersion(version);
    }
}

uint32_t Game::getRecivedPacketsCount() const
{
    return m_protocolGame ? m_protocolGame->getReceivedMessages() : 0;
}

uint32_t Game::getRecivedPacketsSize() const
{
    return m_protocolGame ? m_protocolGame->getReceivedBytes() : 0;
}

bool Game::canPerformGameAction() const
{
    return m_online && m_localPlayer && !m_dead && m_protocolGame && m_protocolGame->isConnected();
}

void Game::resetGameStates()
{
    m_online = false;
    m_dead = false;
    m_sequence = 0;
    m_mapUpdateLatency = 0;
    m_serverBeat = DefaultServerBeat;
    m_ping = -1;
    m_mapUpdateTimer.restart();
    // True means that no walk is being timed, so map data that arrives before the first step
    // stores no latency.
    m_mapUpdatePending = true;
    m_canReportBugs = false;
    m_canUseExivaOptions = false;
    m_fightMode = 2;
    m_chaseMode = 0;
    m_pvpMode = 0;
    m_safeFight = true;
    m_followingCreature = nullptr;
    m_attackingCreature = nullptr;
    m_localPlayer = nullptr;
    m_unjustifiedPoints = {};
    m_pingsSent = 0;
    m_pingsReceived = 0;
    // A container's close event may close others: walk a copy.
    const std::map<int, ContainerPtr> containers = m_containers;
    for (const auto& [id, container] : containers) {
        if (container)
            container->onClose();
    }
    cancel(m_pingEvent);
    cancel(m_connectionCheckEvent);
    m_containers.clear();
    m_vips.clear();
    m_gmActions.clear();
    g_map.resetAwareRange();
    // Every session's local player walks through this game.
    installWalkPoster();
}

void Game::setTargetFps(uint16_t fps) const
{
    if (m_frameRate.setTargetFps)
        m_frameRate.setTargetFps(fps);
}

// The ping loop and the connection watch of a running game.
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luacalls.h"

bool Game::isConnectionOk() const
{
    // -1 while not connected also counts as ok.
    return m_protocolGame && m_protocolGame->getElapsedSinceLastRead() < ConnectionOkMillis;
}

void Game::ping()
{
    // One ping at a time: the next waits for the answer.
    if (!m_protocolGame || !m_protocolGame->isConnected() || m_pingsSent != m_pingsReceived)
        return;
    m_protocolGame->sendPing();
    ++m_pingsSent;
    m_pingSent.restart();
}

void Game::processPing()
{
    g_lua.callGlobalField<void>("g_game", "onPing");
    if (m_protocolGame)
        m_protocolGame->sendPingBack();
}

void Game::processPingBack()
{
    ++m_pingsReceived;
    if (m_pingsReceived == m_pingsSent) {
        const int64_t ping = m_pingSent.elapsedMicros() / 1000;
        if (ping != m_ping) {
            m_ping = ping;
            g_lua.callGlobalField<void>("g_game", "onPingBack", static_cast<int>(ping));
        }
    } else {
        g_logger.error("got an invalid ping from server");
        // An answer nobody asked for would leave one ping owed for ever and
        // stop the loop: the counts meet again.
        m_pingsReceived = m_pingsSent;
    }
    schedulePing();
}

void Game::schedulePing()
{
    if (m_pingEvent)
        m_pingEvent->cancel();
    m_pingEvent = g_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

void Game::checkConnection()
{
    const bool ok = isConnectionOk();
    if (!ok && !m_connectionFailingWarned) {
        m_connectionFailingWarned = true;
        g_lua.callGlobalField<void>("g_game", "onConnectionFailing", true);
    } else if (ok && m_connectionFailingWarned) {
        m_connectionFailingWarned = false;
        g_lua.callGlobalField<void>("g_game", "onConnectionFailing", false);
    }
}

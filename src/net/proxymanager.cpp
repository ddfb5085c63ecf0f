#include "net/proxymanager.h"

#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "core/global.h"

namespace
{
    Global<ProxyManager> s_proxy;
}

constinit ProxyManager& g_proxy = s_proxy.object;

uint32_t ProxyManager::addSession(uint16_t, ReceiveCallback, DisconnectCallback disconnect)
{
    const uint32_t id = ++m_lastSessionId;
    m_sessions.emplace(id, std::move(disconnect));
    return id;
}

void ProxyManager::removeSession(uint32_t sessionId)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    DisconnectCallback disconnect = std::move(it->second);
    m_sessions.erase(it);
    if (disconnect)
        asio::post(m_io.context(), [disconnect] { disconnect(asio::error::eof); });
}

// No proxy carries a session yet.
void ProxyManager::send(uint32_t, Packet) {}

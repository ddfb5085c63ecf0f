/*
 * Keeps the lists of proxies and sessions and runs the one thread that serves their network
 * handlers. The lists hold weak pointers and have no lock, so only one thread at a time may use
 * them; a proxy lives on through the handlers that hold it, and entries that no longer lock are
 * skipped or dropped. Work posted before init waits until the thread runs, and terminate must
 * precede destruction because it joins that thread.
 */
#include "net/proxymanager.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <asio/error.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "core/global.h"
#include "net/proxy.h"
#include "net/proxythreadstate.h"
#include "net/session.h"
#include "stdext/thread.h"

namespace {

Global<ProxyManager> s_proxy;

// Taken once at static initialization, so the pings of all proxies in this run carry the same
// value.
const uint32_t s_clientInstanceId = proxythread::clockId();

std::string proxyKey(const Proxy& proxy)
{
    return proxy.getHost() + ":" + std::to_string(proxy.getPort());
}

} // namespace

constinit ProxyManager& g_proxy = s_proxy.object;

uint32_t proxythread::clientInstanceId()
{
    return s_clientInstanceId;
}

uint32_t proxythread::clockId()
{
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so values wrap about every 4.29 seconds: 5,000,000,000 ns gives
    // 705,032,704.
    return static_cast<uint32_t>(nanos.count());
}

// Members are destroyed in reverse order: the context stays first because the work guard, and
// sockets or timers reached through the thread state, need it until they are gone.
struct ProxyManager::Impl
{
    // Run by the proxy thread alone (other threads only post to it): the
    // hint spares the scheduler the hand-over it keeps for more threads.
    asio::io_context context{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    bool running{false};
    ThreadState threadState;
};

ProxyManager::ProxyManager() : m_impl(std::make_unique<Impl>()) {}

ProxyManager::~ProxyManager() = default;

void ProxyManager::init()
{
    if (m_impl->running)
        return;
    // A context whose run has returned stays stopped, and without this a second init's run would
    // return at once.
    m_impl->context.restart();
    // Must exist before the thread starts, or run would find nothing to do and return.
    m_impl->work.emplace(m_impl->context.get_executor());
    m_impl->thread = std::thread([impl = m_impl.get()] {
        stdext::install_signal_stack();
        impl->context.run();
    });
    // Set last: if the thread constructor throws, init can be tried again and terminate has
    // nothing to join.
    m_impl->running = true;
}

void ProxyManager::terminate()
{
    if (!m_impl->running)
        return;
    m_impl->running = false;
    // Posts its work while the guard still holds the loop open; after the reset, run might return
    // before seeing it.
    clear();
    // The loop ends once the terminated proxies and closed sessions have
    // let go of their last handlers.
    m_impl->work.reset();
    m_impl->thread.join();
}

void ProxyManager::addProxy(const std::string& host, uint16_t port, int priority)
{
    // Priority is not compared, so adding a listed host and port again leaves the old priority in
    // force.
    for (const std::weak_ptr<Proxy>& entry : m_proxies) {
        const ProxyPtr proxy = entry.lock();
        if (proxy && proxy->getHost() == host && proxy->getPort() == port)
            return;
    }
    const auto proxy = std::make_shared<Proxy>(*this, host, port, priority);
    // The posted start holds a shared pointer, which keeps the proxy alive once this function's
    // own is gone.
    proxy->start();
    m_proxies.push_back(proxy);
}

void ProxyManager::removeProxy(const std::string& host, uint16_t port)
{
    std::erase_if(m_proxies, [&](const std::weak_ptr<Proxy>& entry) {
        const ProxyPtr proxy = entry.lock();
        if (!proxy)
            return true;
        if (proxy->getHost() != host || proxy->getPort() != port)
            return false;
        proxy->terminate();
        return true;
    });
}

void ProxyManager::clear()
{
    for (const std::weak_ptr<Session>& entry : m_sessions) {
        if (const SessionPtr session = entry.lock())
            session->close(asio::error::eof);
    }
    m_sessions.clear();
    for (const std::weak_ptr<Proxy>& entry : m_proxies) {
        if (const ProxyPtr proxy = entry.lock())
            proxy->terminate();
    }
    m_proxies.clear();
}

void ProxyManager::setMaxActiveProxies(int count)
{
    // The floor also protects addSession's cast to size_t, where -1 would become a huge count.
    m_maxActiveProxies = std::max(count, 1);
}

std::map<std::string, uint32_t> ProxyManager::getProxies()
{
    std::map<std::string, uint32_t> result;
    for (const std::weak_ptr<Proxy>& entry : m_proxies) {
        if (const ProxyPtr proxy = entry.lock())
            result[proxyKey(*proxy)] = proxy->getPing();
    }
    return result;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo()
{
    std::map<std::string, std::string> result;
    for (const std::weak_ptr<Proxy>& entry : m_proxies) {
        if (const ProxyPtr proxy = entry.lock())
            result[proxyKey(*proxy)] = proxy->getDebugInfo();
    }
    return result;
}

uint32_t ProxyManager::getPing()
{
    uint32_t best = 0;
    for (const std::weak_ptr<Proxy>& entry : m_proxies) {
        const ProxyPtr proxy = entry.lock();
        if (!proxy)
            continue;
        const uint32_t ping = proxy->getPing();
        // Zero means not measured yet. Pings of 0, 5000 and 80 give 80; a disconnected proxy's
        // 5000 wins only when nothing lower is known.
        if (ping != 0 && (best == 0 || ping < best))
            best = ping;
    }
    return best;
}

uint32_t ProxyManager::addSession(uint16_t port, ReceiveCallback receive, DisconnectCallback disconnect)
{
    const auto session = std::make_shared<Session>(*this, port, std::move(receive), std::move(disconnect));
    session->start(static_cast<size_t>(m_maxActiveProxies));
    m_sessions.push_back(session);
    return session->getId();
}

void ProxyManager::removeSession(uint32_t sessionId)
{
    std::erase_if(m_sessions, [&](const std::weak_ptr<Session>& entry) {
        const SessionPtr session = entry.lock();
        if (!session)
            return true;
        if (session->getId() != sessionId)
            return false;
        session->close(asio::error::eof);
        return true;
    });
}

void ProxyManager::send(uint32_t sessionId, Packet packet)
{
    for (const std::weak_ptr<Session>& entry : m_sessions) {
        const SessionPtr session = entry.lock();
        if (session && session->getId() == sessionId) {
            // The packet is moved from here, so the search must end with this session.
            session->send(std::move(packet));
            return;
        }
    }
}

asio::io_context& ProxyManager::context()
{
    return m_impl->context;
}

ProxyManager::ThreadState& ProxyManager::threadState()
{
    return m_impl->threadState;
}

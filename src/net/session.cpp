/*
 * Carries one numbered message stream over several proxies at once. A timer on the proxy thread
 * ends a silent session or picks its proxies again. Outgoing messages are numbered and kept until
 * acknowledged, so a proxy taken on later can be given what is still outstanding; arriving copies
 * are filtered and put in order by packet number. start and close post their work to the proxy
 * thread, while send works on the caller's thread under the mutex it shares with proxy selection.
 */
#include "net/session.h"

#include <atomic>
#include <chrono>
#include <map>
#include <set>

#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "net/proxy.h"
#include "net/proxymanager.h"
#include "net/proxyselection.h"
#include "net/proxythreadstate.h"
#include "net/proxywire.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Id 0 belongs to the proxy connection itself, so a clock reading of 0 becomes 1.
uint32_t newSessionId()
{
    const uint32_t id = proxythread::clockId();
    return id == 0 ? 1 : id;
}

} // namespace

struct Session::Impl
{
    explicit Impl(asio::io_context& context) : timer(context) {}

    asio::steady_timer timer;
    ReceiveCallback receive;
    DisconnectCallback disconnect;
    size_t maxProxies{1};
    SteadyClock::time_point lastReceived{SteadyClock::now()};
    std::map<uint32_t, Packet> received;
    // Written on the proxy thread; a send reads it for its acknowledgement.
    std::atomic<uint32_t> nextExpected{1};
    // The highest acknowledgement that arrived: the sent map drops what it
    // covers when it is next used, so that an arrival waits for no send.
    std::atomic<uint32_t> acknowledged{0};
    // From here on under the session's mutex.
    std::set<ProxyPtr> proxies;
    // Each proxy's connect count when the session was opened on it.
    std::map<ProxyPtr, uint32_t> openedAt;
    // Whole wire packets by packet id, ready to be sent again unchanged.
    std::map<uint32_t, Packet> sent;
    uint32_t nextOut{1};

    // Under the session's mutex.
    void dropAcknowledged() { sent.erase(sent.begin(), sent.upper_bound(acknowledged.load())); }
};

Session::Session(ProxyManager& manager, uint16_t port, ReceiveCallback receive, DisconnectCallback disconnect)
    : m_manager(manager), m_impl(std::make_unique<Impl>(manager.context())), m_id(newSessionId()), m_port(port)
{
    m_impl->receive = std::move(receive);
    m_impl->disconnect = std::move(disconnect);
}

Session::~Session() = default;

void Session::start(size_t maxProxies)
{
    m_impl->maxProxies = maxProxies;
    asio::post(m_manager.context(), [self = shared_from_this()] {
        // The map holds a weak pointer, so being listed does not keep the session alive; the
        // pending timer handler does.
        self->m_manager.threadState().sessionsById[self->m_id] = self;
        // Restarted here so that time between construction and start does not count towards the
        // timeout.
        self->m_impl->lastReceived = SteadyClock::now();
        self->check();
    });
}

void Session::close(std::error_code error)
{
    // The exchange lets one caller through, whichever thread it is on; later errors are discarded.
    if (m_closed.exchange(true))
        return;
    asio::post(m_manager.context(), [self = shared_from_this(), error] {
        Impl& impl = *self->m_impl;
        self->m_manager.threadState().sessionsById.erase(self->m_id);
        // Moved out: the callbacks hold their protocol, which must not
        // outlive its session's end by the session's last handler.
        if (const DisconnectCallback disconnect = std::move(impl.disconnect))
            disconnect(error);
        impl.receive = nullptr;
        {
            std::lock_guard lock(self->m_mutex);
            for (const ProxyPtr& proxy : impl.proxies)
                proxy->removeSession(self->m_id);
            impl.proxies.clear();
            impl.openedAt.clear();
        }
        // The aborted wait does not arm the timer again and gives up its reference to the session.
        // A check already queued with success stops at m_closed instead.
        impl.timer.cancel();
    });
}

void Session::check()
{
    if (m_closed)
        return;
    const ProxyIntervals& intervals = m_manager.getIntervals();
    if (SteadyClock::now() - m_impl->lastReceived > intervals.sessionTimeout) {
        close(asio::error::timed_out);
        return;
    }
    selectProxies();
    m_impl->timer.expires_after(intervals.sessionCheck);
    m_impl->timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error)
            self->check();
    });
}

void Session::selectProxies()
{
    Impl& impl = *m_impl;
    std::lock_guard lock(m_mutex);
    const std::set<ProxyPtr>& running = m_manager.threadState().runningProxies;
    // A proxy that connected again since carries the session no more:
    // taken as a new one, the session is opened on it again.
    std::erase_if(impl.proxies, [&](const ProxyPtr& proxy) {
        // The connect count tells a reconnected proxy from one that stayed up: opened at count 3
        // and now at 4, it is taken out and becomes an ordinary candidate below.
        const auto it = impl.openedAt.find(proxy);
        return it == impl.openedAt.end() || it->second != proxy->getConnectAttempts();
    });
    // Also clears the entries of proxies that the previous pass dropped or removed, since those
    // steps leave openedAt alone.
    std::erase_if(impl.openedAt, [&](const auto& entry) { return !impl.proxies.contains(entry.first); });
    // Candidates are built in the order of this vector, so the indices in the choice lead back to
    // the right proxies.
    std::vector<ProxyPtr> order(running.begin(), running.end());
    std::vector<proxyselection::Candidate> candidates;
    candidates.reserve(order.size());
    for (const ProxyPtr& proxy : order)
        candidates.push_back({proxy->getState() == Proxy::Active, impl.proxies.contains(proxy), proxy->getRank()});

    const proxyselection::Choice choice = proxyselection::choose(candidates, impl.maxProxies);
    for (const size_t index : choice.dropped)
        impl.proxies.erase(order[index]);
    if (choice.add) {
        const ProxyPtr& proxy = order[*choice.add];
        // The session is opened before the replay, so its messages follow the opening. With 5 to 8
        // stored and 6 acknowledged, the new proxy gets 7 and 8.
        proxy->addSession(m_id, m_port);
        impl.proxies.insert(proxy);
        impl.openedAt[proxy] = proxy->getConnectAttempts();
        impl.dropAcknowledged();
        for (const auto& [packetId, message] : impl.sent)
            proxy->send(message);
    }
    if (choice.remove) {
        const ProxyPtr& proxy = order[*choice.remove];
        proxy->removeSession(m_id);
        impl.proxies.erase(proxy);
    }
}

void Session::send(Packet message)
{
    // The header has to fit in the 16-bit limit too, so the largest message accepted is 65521
    // bytes.
    if (!message || message->empty() || message->size() + proxywire::DataHeaderSize > 0xFFFF) {
        close(asio::error::eof);
        return;
    }
    // Held through storing and sending, so a proxy being added meanwhile gets this message either
    // from the replay or directly, without a gap. It also keeps messages in number order on every
    // proxy.
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    Impl& impl = *m_impl;
    impl.dropAcknowledged();
    const uint32_t packetId = impl.nextOut++;
    // nextExpected - 1 is the last packet received without a gap; 0 means none yet.
    const Packet data = proxywire::data(m_id, packetId, impl.nextExpected - 1, *message);
    impl.sent[packetId] = data;
    for (const ProxyPtr& proxy : impl.proxies)
        proxy->send(data);
}

void Session::onPacket(uint32_t packetId, uint32_t acknowledged, Packet packet)
{
    Impl& impl = *m_impl;
    const uint32_t nextExpected = impl.nextExpected.load(std::memory_order_relaxed);
    // With 10 due, 9 is a copy already delivered, 10 to 1033 are taken and 1034 is too far ahead.
    // The first test keeps the subtraction from wrapping.
    if (packetId < nextExpected || packetId - nextExpected >= MaxPacketsAhead)
        return;
    if (acknowledged > impl.acknowledged.load(std::memory_order_relaxed))
        impl.acknowledged.store(acknowledged);
    impl.lastReceived = SteadyClock::now();
    // The packet due with nothing waiting, as nearly always, passes the
    // received map by.
    if (packetId == nextExpected && impl.received.empty()) {
        // Advanced before the callback, so a reply sent from inside it already acknowledges this
        // packet.
        impl.nextExpected.store(nextExpected + 1);
        if (impl.receive)
            impl.receive(std::move(packet));
        return;
    }
    if (!impl.received.emplace(packetId, std::move(packet)).second)
        return;
    // With 5 due, an early 7 waits in the map. When 5 comes it is delivered and the loop stops at
    // the gap; 6 then releases both 6 and 7.
    while (!impl.received.empty() && impl.received.begin()->first == impl.nextExpected.load()) {
        impl.nextExpected.store(impl.nextExpected.load() + 1);
        const Packet next = std::move(impl.received.begin()->second);
        impl.received.erase(impl.received.begin());
        if (impl.receive)
            impl.receive(next);
    }
}

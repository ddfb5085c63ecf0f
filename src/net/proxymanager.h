#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "net/proxyintervals.h"

class Proxy;
class Session;

namespace asio {
class io_context;
}

// Game connections carried through proxy servers. Lua lists the proxies;
// each keeps one connection to its server on the manager's own I/O thread,
// and a session (one game connection) travels through the fastest active
// ones at once, numbered so the far side drops duplicates and restores the
// order. Every operation but init and terminate runs on the logic thread
// and hands its work to the proxy thread (send writes a message itself when
// the sockets take it at once); the session callbacks run there.
class ProxyManager
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using ReceiveCallback = std::function<void(Packet packet)>;
    using DisconnectCallback = std::function<void(std::error_code error)>;

    ProxyManager();
    ~ProxyManager();

    // Starts the proxy thread (a system error when it cannot); a second
    // call does nothing.
    void init();
    // Ends every session and proxy, then joins the thread once their
    // handlers have run.
    void terminate();

    // Nothing when a live proxy has that host and port already.
    void addProxy(const std::string& host, uint16_t port, int priority);
    void removeProxy(const std::string& host, uint16_t port);
    void clear();
    // Applies to sessions opened afterwards; 1 for 0 or less.
    void setMaxActiveProxies(int count);
    int getMaxActiveProxies() const { return m_maxActiveProxies; }
    // "host:port" to the ping, and to the debug text.
    std::map<std::string, uint32_t> getProxies();
    std::map<std::string, std::string> getProxiesDebugInfo();
    // The lowest measured ping, 0 when none is.
    uint32_t getPing();
    // True while proxies are listed.
    bool isActive() const { return !m_proxies.empty(); }

    // Returns at once with the new session's id; what is sent before a
    // proxy carries it waits for one.
    uint32_t addSession(uint16_t port, ReceiveCallback receive, DisconnectCallback disconnect);
    // Ends the session: its disconnect callback gets end of file, on the
    // proxy thread.
    void removeSession(uint32_t sessionId);
    // One framed message for the session; dropped for an unknown one.
    void send(uint32_t sessionId, Packet packet);

    // Call before proxies or sessions are made.
    void setIntervals(const ProxyIntervals& intervals) { m_intervals = intervals; }
    const ProxyIntervals& getIntervals() const { return m_intervals; }

    // For proxies and sessions: their context, and what only the proxy
    // thread touches.
    asio::io_context& context();
    struct ThreadState;
    ThreadState& threadState();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    ProxyIntervals m_intervals;
    int m_maxActiveProxies{2};
    std::vector<std::weak_ptr<Proxy>> m_proxies;
    std::vector<std::weak_ptr<Session>> m_sessions;
};

extern ProxyManager& g_proxy;

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

class ProxyManager;

// One game connection through proxies: every message goes through each
// proxy in use, numbered; incoming copies are delivered once and in order.
// start, close and send may be called on the logic thread (send writes
// there); the rest runs on the proxy thread, and so do the callbacks.
class Session : public std::enable_shared_from_this<Session>
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using ReceiveCallback = std::function<void(Packet packet)>;
    using DisconnectCallback = std::function<void(std::error_code error)>;

    // Packets further than this ahead of the next one due are ignored.
    static constexpr uint32_t MaxPacketsAhead = 1024;

    Session(ProxyManager& manager, uint16_t port, ReceiveCallback receive, DisconnectCallback disconnect);
    ~Session();

    uint32_t getId() const { return m_id; }
    bool isClosed() const { return m_closed.load(); }

    void start(size_t maxProxies);
    // Runs once: the disconnect callback gets the error.
    void close(std::error_code error);
    // One framed game message; an empty or oversized one ends the session.
    void send(Packet message);

    // Proxy thread: one data message of a proxy.
    void onPacket(uint32_t packetId, uint32_t acknowledged, Packet packet);

private:
    struct Impl;

    void check();
    void selectProxies();

    ProxyManager& m_manager;
    std::unique_ptr<Impl> m_impl;
    const uint32_t m_id;
    const uint16_t m_port;
    std::atomic<bool> m_closed{false};
    // Guards the proxies in use, the sent map and the outgoing numbering,
    // which send changes on the sending thread. What arrives is the proxy
    // thread's alone and takes no lock.
    std::mutex m_mutex;
};

using SessionPtr = std::shared_ptr<Session>;

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ProxyManager;

// One proxy server connection on the proxy thread: it connects, pings,
// reconnects when it fails, and carries the messages of every session
// that uses it. The ping, the counters and the resolved address may be
// read from the logic thread.
class Proxy : public std::enable_shared_from_this<Proxy>
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;

    enum State
    {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
        Active = 3
    };

    Proxy(ProxyManager& manager, std::string host, uint16_t port, int priority);
    ~Proxy();

    // Both post their work to the proxy thread; terminate runs once.
    void start();
    void terminate();

    // Any thread: written at once on the calling thread when the socket
    // takes it whole, else queued for the proxy thread, behind what waits.
    void send(const Packet& message);
    // Proxy thread only.
    void addSession(uint32_t sessionId, uint16_t port);
    void removeSession(uint32_t sessionId);

    const std::string& getHost() const { return m_host; }
    uint16_t getPort() const { return m_port; }
    int getState() const { return m_state.load(); }
    uint32_t getPing() const { return m_ping.load(); }
    // Counts the connects: what a connection carried is gone after the next.
    uint32_t getConnectAttempts() const { return m_connectAttempts.load(); }
    // Priority plus ping: lower is better.
    uint32_t getRank() const { return static_cast<uint32_t>(m_priority) + m_ping.load(); }
    std::string getDebugInfo() const;

private:
    struct Impl;

    void check();
    void connect();
    void onResolve(const std::error_code& error, const std::string& address);
    void onConnect(const std::error_code& error);
    void disconnect();
    void read();
    void onRead(const std::error_code& error, size_t size);
    // Both false when the message disconnected the proxy.
    bool onHeader(uint16_t length);
    bool onPayload(const uint8_t* body, size_t size);
    void onPong();
    void ping();
    void write();
    void onSent(const std::error_code& error, size_t size);
    void waitForCheck();

    ProxyManager& m_manager;
    std::unique_ptr<Impl> m_impl;
    const std::string m_host;
    const uint16_t m_port;
    const int m_priority;
    std::atomic<int> m_state{Disconnected};
    std::atomic<bool> m_terminated{false};
    std::atomic<uint32_t> m_ping{0};
    std::atomic<uint32_t> m_messagesIn{0};
    std::atomic<uint32_t> m_messagesOut{0};
    std::atomic<uint32_t> m_bytesIn{0};
    std::atomic<uint32_t> m_bytesOut{0};
    std::atomic<uint32_t> m_connectAttempts{0};
    std::atomic<int> m_sessionCount{0};
    mutable std::mutex m_addressMutex;
    std::string m_resolvedAddress;
    // Guards the send queue and the connected socket's descriptor (-1 while
    // not connected), which a sending thread writes to directly.
    std::mutex m_sendMutex;
    int m_sendHandle{-1};
};

using ProxyPtr = std::shared_ptr<Proxy>;

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "net/iothread.h"

// Game traffic through proxies runs on an I/O context of its own thread.
// Until proxies can be added, no session is carried: sessions open and
// close, and what they are given to send is dropped.
class ProxyManager
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using ReceiveCallback = std::function<void(Packet packet)>;
    using DisconnectCallback = std::function<void(std::error_code error)>;

    // Starts the I/O thread; a second call does nothing.
    void init() { m_io.start(); }
    // Stops the I/O context and joins the thread.
    void terminate() { m_io.stop(); }
    // True while proxies are listed; none can be yet.
    bool isActive() const { return false; }

    // Returns at once with the new session's id.
    uint32_t addSession(uint16_t port, ReceiveCallback receive, DisconnectCallback disconnect);
    // Ends the session: its disconnect callback gets end of file, on the
    // proxy thread.
    void removeSession(uint32_t sessionId);
    // One framed message for the session.
    void send(uint32_t sessionId, Packet packet);

private:
    IoThread m_io;
    uint32_t m_lastSessionId{0};
    std::map<uint32_t, DisconnectCallback> m_sessions;
};

extern ProxyManager& g_proxy;

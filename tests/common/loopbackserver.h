#pragma once

// A loopback HTTP server for the tests that answers each connection with a
// handler the test writes: what to send, when to pause, to reset or to stay
// silent. One connection at a time, on its own thread. Given a TLS identity
// it speaks TLS to clients that begin with a handshake and plain HTTP to
// the others, on the same port.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testca.h"

class LoopbackConnection
{
public:
    // The request as received: the header up to its blank line, then as
    // many body bytes as its "Content-Length: " says.
    const std::string& request() const { return m_request; }
    bool encrypted() const { return m_tls != nullptr; }
    bool send(std::string_view bytes);
    void pause(int milliseconds);
    // Ends the connection with a TCP reset instead of an orderly close.
    void reset();
    // Waits until the server stops, sending nothing.
    void stall();

private:
    friend class LoopbackServer;
    LoopbackConnection(int fd, void* tls, const std::atomic<bool>& stopping) : m_fd(fd), m_tls(tls), m_stopping(stopping) {}
    bool readRequest();
    long receive(char* buffer, size_t size);

    int m_fd;
    void* m_tls;
    const std::atomic<bool>& m_stopping;
    std::string m_request;
    bool m_reset{false};
};

class LoopbackServer
{
public:
    using Handler = std::function<void(LoopbackConnection&)>;

    // TLS with the identity when one is given.
    explicit LoopbackServer(Handler handler, const TlsIdentity* identity = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (or https).
    std::string url(const std::string& path = "/") const;
    std::string urlWithHost(const std::string& host, const std::string& path = "/") const;
    // The requests of the connections handled so far, and whether each came over TLS.
    std::vector<std::string> requests() const;
    std::vector<bool> encrypted() const;

    // A complete answer with a length.
    static std::string answer(std::string_view body, std::string_view status = "200 OK");

private:
    void run();
    void serve(int fd);
    bool startsWithHandshake(int fd) const;

    Handler m_handler;
    void* m_tlsContext{nullptr};
    int m_listenFd{-1};
    uint16_t m_port{0};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<bool> m_encrypted;
    std::thread m_thread;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/testca.h"
#include "http/websocketframe.h"

// One accepted connection, served with blocking calls on the server's thread.
class WebsocketTestPeer
{
public:
    virtual ~WebsocketTestPeer() = default;
    // The request up to its blank line; empty when the client left first.
    virtual std::string readRequest() = 0;
    virtual void write(std::string_view bytes) = 0;
    // The next whole frame; nothing once the client has closed.
    virtual std::optional<websocket::Frame> readFrame() = 0;
    // Whether the client ended the connection within a few seconds.
    virtual bool waitForEnd() = 0;
    virtual void closeConnection() = 0;
    // The name the client asked for in the TLS handshake.
    virtual std::string serverName() const = 0;

    // Reads the request and grants the upgrade; the request is returned.
    std::string acceptUpgrade();
    // A server frame: unmasked.
    static std::string frame(uint8_t firstByte, std::string_view payload);
};

// A loopback WebSocket server on 127.0.0.1 that runs `serve` for each
// connection, one after another; with an identity it speaks TLS.
class WebsocketTestServer
{
public:
    using Serve = std::function<void(WebsocketTestPeer&)>;

    explicit WebsocketTestServer(Serve serve, const TlsIdentity* tls = nullptr);
    ~WebsocketTestServer();

    uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

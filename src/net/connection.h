#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "lua/luaobject.h"

namespace asio {
class io_context;
}

struct ServerAcceptor;

// One TCP client connection. Every connection lives on one process-wide
// I/O context that no thread runs by itself: the logic thread polls it, so
// every handler and callback runs there. Writes made before the next poll
// leave in one socket write.
class Connection : public LuaObject
{
public:
    using ConnectCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::error_code&)>;
    // The bytes are valid during the call only.
    using RecvCallback = std::function<void(const uint8_t* bytes, uint16_t size)>;

    // Received bytes buffered at most; readUntil fails when this many are
    // buffered (a delivered size is 16-bit).
    static constexpr size_t MaxReadSize = 65536;
    static constexpr std::chrono::seconds DefaultTimeout{30};

    Connection();
    ~Connection() override;

    // Runs the work other threads handed over (net/pollhandoff.h), then the
    // ready handlers, and returns; no exception leaves it (a handler's is
    // logged).
    static void poll();
    // Stops the shared context, drops the handed work that waits and the
    // spare output buffers.
    static void terminate();
    static asio::io_context& getService();
    // The time-out of every resolve, connect, read and write (30 s).
    static void setTimeout(std::chrono::milliseconds timeout);

    void connect(const std::string& host, uint16_t port, ConnectCallback connectCallback);
    // Accepts one peer of the server's socket into this connection, which
    // is connecting until then; connected when `done` gets no error.
    void accept(ServerAcceptor& acceptor, ErrorCallback done);
    void close();

    void write(const uint8_t* bytes, size_t size);
    // Exactly `bytes` bytes; what an earlier readUntil left buffered counts.
    void read(uint16_t bytes, RecvCallback callback);
    // Everything up to and including the delimiter; bytes after it stay
    // buffered for the next read.
    void readUntil(const std::string& delimiter, RecvCallback callback);
    // Whatever arrived, at most 65,535 bytes.
    void readSome(RecvCallback callback);

    void setErrorCallback(ErrorCallback errorCallback);

    // The remote IPv4 address with its first octet in the lowest byte; 0,
    // logged, when it cannot be read.
    uint32_t getIp();
    std::error_code getError() const;
    bool isConnected() const;
    bool isConnecting() const;
    // Microseconds of the real clock: construction, connect, last read.
    int64_t getLastActivity() const;

private:
    struct Impl;
    void handleError(const std::error_code& error);
    void startRead(RecvCallback callback, int kind, size_t bytes, std::string delimiter);
    void internalWrite();

    std::unique_ptr<Impl> m_impl;
};

#pragma once

// A loopback game server for the network tests: on 127.0.0.1 at a free
// port it serves each connection, one at a time on its own thread, with a
// handler the test writes. It frames and unframes game messages with a
// framer of its own (GameTestFramer), independent of the client's, sends
// scripted frames and captures what the client sends. The login handshake
// and scripted sessions are in common/gametestsession.h.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct GameFrameFormat
{
    uint16_t clientVersion{1098};
    bool checksum{false};
    bool sequenced{false};
    bool xtea{false};
    std::array<uint32_t, 4> key{};
};

// The game frame as the server sees it. From version 1405 a frame is
// u16 block count, u32 checksum or sequence, then the padding count, the
// body and its padding; below it u16 size, the optional u32 field, then
// (with XTEA) the inner length, the body and zero padding.
class GameTestFramer
{
public:
    explicit GameTestFramer(GameFrameFormat format) : m_format(format) {}

    GameFrameFormat& format() { return m_format; }
    // The frame of a body: the sequence field (when sequenced) counts up
    // from 0 and carries the compressed flag when asked.
    std::string frame(std::string_view body, bool compressed = false);
    // The body of one whole frame, size field first; nothing when its
    // size, checksum or padding does not check out.
    std::optional<std::string> unframe(std::string_view frame) const;
    // The frame's length from its first two bytes.
    size_t frameLength(std::string_view sizeField) const;
    uint32_t nextSequence() const { return m_sequence; }

private:
    bool blockFrames() const { return m_format.clientVersion >= 1405; }

    GameFrameFormat m_format;
    uint32_t m_sequence{0};
};

class GameTestConnection
{
public:
    GameTestFramer& framer() { return m_framer; }

    bool send(std::string_view bytes);
    bool sendFrame(std::string_view body, bool compressed = false) { return send(m_framer.frame(body, compressed)); }
    // Up to and including the line feed.
    std::optional<std::string> readLine(std::vector<size_t>* chunks = nullptr);
    // One whole frame, its size field first.
    std::optional<std::string> readFrame();
    std::optional<std::string> readBody();
    // Exactly `size` bytes, and the sizes of the socket reads they came in.
    std::optional<std::string> readBytes(size_t size, std::vector<size_t>* chunks = nullptr);
    // True when the client sends nothing (and keeps its end open) for this long.
    bool quietFor(int millis);
    // True once the client has closed its end (after any unread bytes).
    bool waitForClose();
    // The server is ending.
    bool stopping() const { return m_stopping; }
    // Ends the connection with a TCP reset when the handler returns.
    void reset();
    // Waits until the server stops, sending nothing.
    void stall();

private:
    friend class GameTestServer;
    GameTestConnection(int fd, GameFrameFormat format, const std::atomic<bool>& stopping)
        : m_fd(fd), m_framer(format), m_stopping(stopping) {}
    // One socket read into the pending bytes; false at the end or after 10 s.
    bool receiveMore(std::vector<size_t>* chunks = nullptr);

    int m_fd;
    GameTestFramer m_framer;
    const std::atomic<bool>& m_stopping;
    std::string m_pending;
    bool m_reset{false};
};

class GameTestServer
{
public:
    using Handler = std::function<void(GameTestConnection&)>;

    // Port 0 takes a free port.
    GameTestServer(GameFrameFormat format, Handler handler, uint16_t port = 0);
    ~GameTestServer();
    GameTestServer(const GameTestServer&) = delete;
    GameTestServer& operator=(const GameTestServer&) = delete;

    uint16_t port() const { return m_port; }
    // Connections whose handler has returned.
    int served() const { return m_served.load(); }

private:
    void run();

    GameFrameFormat m_format;
    Handler m_handler;
    int m_listenFd{-1};
    uint16_t m_port{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

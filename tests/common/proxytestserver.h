#pragma once

// A loopback proxy server for the proxy tests and benchmarks, written apart
// from the client's proxy code. It has one or more fronts, each a listening
// port on 127.0.0.1 that the client adds as a proxy; the fronts share one
// table of sessions, and each session has one connection to the game
// server at 127.0.0.1 and the port its open-session message names. What a
// client sends through any front reaches the game server once and in
// order; each game frame the server answers goes to every front that
// carries the session, numbered. Pongs leave after a set delay, and faults
// are made on demand: drop, duplicate, reorder, silence. It can also serve
// as the game server itself (an echo), on its own thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/gametestserver.h"

class ProxyTestServer
{
public:
    // A message a front received from the client.
    struct Seen
    {
        enum Kind
        {
            Ping,
            Open,
            Close,
            Data
        } kind;
        uint32_t sessionId;
        uint32_t packetId;
        // The port of an open-session message.
        uint32_t port;
    };

    // `format` tells the length of the game server's frames.
    explicit ProxyTestServer(GameFrameFormat format, int fronts = 1);
    ~ProxyTestServer();
    ProxyTestServer(const ProxyTestServer&) = delete;
    ProxyTestServer& operator=(const ProxyTestServer&) = delete;

    uint16_t port(int front = 0) const;
    // Opens a game server on 127.0.0.1 that sends back every byte it gets
    // and returns its port. It runs on this server's thread: a message that
    // goes from a front to it and back wakes that thread once, as a direct
    // connection to it does.
    uint16_t startEchoServer();
    // 2 ms unless set.
    void setPongDelay(int front, std::chrono::milliseconds delay);
    // No pong at all while set.
    void setPongs(int front, bool answer);

    // Faults on the data this front sends to the client next: the next
    // `count` are left out; the next one goes twice; the next one is held
    // back and sent after the one that follows it.
    void dropNext(int front, int count = 1);
    void duplicateNext(int front);
    void reorderNext(int front);
    // While silent the front sends the client no data (pongs go on).
    void setSilent(int front, bool silent);
    // Sends a close-session message for every session the front carries.
    void closeSessions(int front);
    // Sends every client of the front a data message whose game message
    // claims more bytes than the message holds.
    void sendOverrunningData(int front);

    std::vector<Seen> received(int front) const;
    // Client connections the front accepted so far.
    int accepted(int front) const;
    // Game frames passed to the game server, over all sessions.
    int forwarded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

#pragma once

// One client WebSocket connection (protocol version 13) on an I/O context.
// Every member runs on the context's thread; the callback is called there too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace asio {
class io_context;
}

enum class WebsocketCallbackType : int
{
    Open = 0,
    Message = 1,
    Error = 2,
    Close = 3,
};

// A message's text lies in the session's buffer: it is valid during the call only.
using WebsocketCallback = std::function<void(WebsocketCallbackType type, std::string_view text)>;

struct WebsocketOptions
{
    // When set, every completed write restarts the time-out; else an open
    // session never times out.
    bool timeoutOnReadWrite{false};
    int timeoutSeconds{2};
    // A frame declaring a longer payload ends the session with an error.
    uint64_t maxFramePayload{16u << 20};
    // Frame bytes waiting behind the write under way (pongs included); a
    // frame to send while more than this wait ends the session with an
    // error, so a peer that stops reading cannot make the queue grow for good.
    size_t maxSendQueue{32u << 20};
};

class WebsocketSession
{
public:
    // "wss" URLs and port 443 use TLS, verified against the system's trusted
    // roots and the URL's host.
    static std::shared_ptr<WebsocketSession> create(asio::io_context& context, std::string url,
                                                    WebsocketOptions options, WebsocketCallback callback);
    virtual ~WebsocketSession() = default;

    // Resolves, connects and asks for the upgrade; reports Open once it is granted.
    virtual void start() = 0;
    // One frame; `firstByte` 0 is a final text frame. Messages sent before
    // the session is open wait and go out in order after the Open report.
    virtual void send(std::string_view message, uint8_t firstByte = 0) = 0;
    // While held, nothing more is read from the peer (frames already received
    // are still reported); releasing reads on.
    virtual void holdReading(bool held) = 0;
    // Sends the close frame when open, then shuts the connection down;
    // reports Close once. Nothing after an error or an earlier close.
    virtual void close() = 0;
    // Drops the connection at once: lookup, socket and time-out stop, a
    // close under way included. Reports Close when nothing ended it before.
    virtual void abort() = 0;
};

using WebsocketSessionPtr = std::shared_ptr<WebsocketSession>;

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "http/httprequest.h"
#include "http/httpresult.h"

namespace asio {
class io_context;
}

// What a session copies from the service when the request is made.
struct HttpSessionOptions
{
    std::string url;
    std::string userAgent;
    // Every received piece of the body restarts the time-out; else the
    // time-out ends with the first body bytes.
    bool timeoutOnReadWrite{false};
    HttpHeaders customHeaders;
    int timeoutSeconds{2};
    bool isJson{false};
    // On plain connections an answer without a length is an error.
    bool requireContentLength{true};
    // A body longer than this is refused, whether its header declares the
    // length or it only shows while it arrives.
    size_t maxBodySize{64u << 20};
    // A declared length takes the place of maxBodySize (downloads).
    bool declaredLengthBounds{false};
};

// One HTTP/1.0 request over its own connection, TLS when the URL asks for
// it. The body ends where the server closes the connection or, when the
// header declares a length, once that many bytes have come (bytes behind
// them are dropped). Every step runs on the thread of the I/O context: the callback gets
// the result for each progress report (finished false) and exactly once
// with finished true. Pending steps keep the session alive.
class HttpSession
{
public:
    using Callback = std::function<void(const HttpResultPtr&)>;

    static std::shared_ptr<HttpSession> create(asio::io_context& context, HttpSessionOptions options,
                                               HttpResultPtr result, Callback callback);
    virtual ~HttpSession() = default;

    virtual void start() = 0;
    // Stops the request: the final report is an error, nothing that
    // completes afterwards reports again.
    virtual void close() = 0;
};

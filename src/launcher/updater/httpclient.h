#pragma once

// The update run's HTTP client: GET requests over HTTP or HTTPS (verified
// against the system's certificate store, or the file SSL_CERT_FILE names),
// a proxy from the environment, a time-out for the response's header and
// the body handed to a sink as it arrives. Safe for use from several tasks
// at once; it keeps up to `idleConnections` connections for reuse.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/updater/error.h"

namespace vask {

class HttpClient
{
public:
    struct Request
    {
        std::string url;
        std::vector<std::string> headers;
        // The whole exchange's limit; 0 for none.
        long timeoutMs{0};
        // Asks for, and undoes, a gzip transfer encoding of the body.
        bool decodeContent{false};
    };
    struct Response
    {
        int status{0};
        // The code followed by its reason phrase, "404 Not Found".
        std::string statusText;
        // Whether the answer came over TLS.
        bool encrypted{false};
    };
    // Takes the body of a 200 answer piece by piece; a failure stops the
    // transfer and is what `get` returns.
    using Sink = std::function<Error(const char* data, size_t size)>;

    HttpClient(long headerTimeoutMs, int idleConnections);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A transport failure or the sink's; an answer other than 200 is no
    // failure here: its status is in `response` and its body is dropped.
    Error get(const Request& request, const Sink& sink, Response& response);

private:
    void* take();
    void give(void* handle);

    long m_headerTimeoutMs;
    size_t m_idleLimit;
    std::mutex m_mutex;
    std::vector<void*> m_idle;
};

} // namespace vask

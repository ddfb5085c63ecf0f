#pragma once

#include <memory>
#include <string>

class HttpSession;

// The state of one operation of the HTTP service. The I/O thread writes it;
// the events that reach Lua read the final state only after the session's
// last report.
struct HttpResult
{
    std::string url;
    int operationId{0};
    // Body bytes the session still expects, 0 when the answer gives no length.
    int contentLength{0};
    int progress{0};
    // Bytes per millisecond over the last measuring interval.
    int speed{0};
    bool finished{false};
    bool canceled{false};
    std::string postData;
    std::string response;
    std::string error;
    std::weak_ptr<HttpSession> session;
};

using HttpResultPtr = std::shared_ptr<HttpResult>;

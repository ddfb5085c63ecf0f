/*
 * Turns a URL into connection parts, those parts into request text, and a response header into a
 * body length. The functions keep no state; the session calls them in that order, one exchange at
 * a time.
 */
#include "http/httprequest.h"

#include <climits>
#include <cstdint>

#include "stdext/net.h"

HttpTarget parseHttpTarget(std::string_view url)
{
    stdext::ParsedUrl parsed = stdext::parse_url(url);
    if (parsed.domain.empty()) {
        // "host" or "scheme://host:port" alone name the root.
        const size_t scheme = url.find("://");
        const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
        if (!url.empty() && url.find('/', hostStart) == std::string_view::npos)
            parsed = stdext::parse_url(std::string(url) + "/");
    }

    HttpTarget target;
    target.protocol = std::move(parsed.protocol);
    target.host = std::move(parsed.domain);
    target.port = std::move(parsed.port);
    target.path = std::move(parsed.query);
    target.tls = !target.host.empty() && (target.protocol == "https" || target.port == "443");
    return target;
}

std::string buildHttpRequest(const HttpTarget& target, const HttpRequestText& text)
{
    const bool post = !text.postData.empty();
    std::string request;
    request.reserve(512 + text.postData.size());
    request.append(post ? "POST " : "GET ").append(target.path).append(" HTTP/1.0\r\n");
    request.append("Host: ").append(target.host).append("\r\n");
    request.append("User-Agent: ").append(text.userAgent).append("\r\n");
    // identity and close fit a reader that decodes nothing and may take the end of the stream as
    // the end of the body.
    request.append("Accept: */*\r\n"
                   "Accept-Language: en-US,en;q=0.9\r\n"
                   "Accept-Encoding: identity\r\n"
                   "Cache-Control: no-cache\r\n"
                   "Connection: close\r\n");
    for (const auto& [name, value] : text.customHeaders)
        request.append(name).append(value).append("\r\n");
    if (post) {
        request.append(text.isJson ? "Content-Type: application/json\r\n" : "Content-Type: application/x-www-form-urlencoded\r\n");
        request.append("Content-Length: ").append(std::to_string(text.postData.size())).append("\r\n");
    }
    request.append("\r\n");
    if (post)
        request.append(text.postData);
    return request;
}

std::optional<int> declaredContentLength(std::string_view header)
{
    static constexpr std::string_view Field = "Content-Length: ";
    const size_t at = header.find(Field);
    if (at == std::string_view::npos)
        return std::nullopt;
    size_t pos = at + Field.size();
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t'))
        ++pos;
    int64_t value = 0;
    // Clamping at each digit keeps the 64-bit value from overflowing however long the number is:
    // "2147483648" becomes 2147483647 at its last digit, and further digits leave it there.
    for (; pos < header.size() && header[pos] >= '0' && header[pos] <= '9'; ++pos)
        value = std::min<int64_t>(value * 10 + (header[pos] - '0'), INT_MAX);
    return static_cast<int>(value);
}

/*
 * Builds the client's half of the HTTP/1.1 upgrade and judges the answer to it. The key from
 * makeKey goes into buildUpgradeRequest, and the same key must be handed to checkUpgradeResponse,
 * which recomputes the expected accept value through acceptFor and compares. Nothing is kept
 * between the calls, so the caller holds the key until the answer is there.
 */
#include "http/websockethandshake.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "http/websocketframe.h"
#include "stdext/base64.h"
#include "stdext/digest.h"
#include "stdext/string.h"

namespace websocket {

namespace {

// Fixed by the WebSocket standard: both ends append it to the key before hashing, so a changed
// character would make correct answers fail.
constexpr std::string_view AcceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value of the first header line named `name`.
std::optional<std::string_view> findHeader(std::string_view header, std::string_view name)
{
    // Starting at the first line break skips the status line.
    size_t lineStart = header.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const size_t lineEnd = header.find("\r\n", lineStart);
        const std::string_view line = header.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
        const size_t colon = line.find(':');
        // HTTP header names ignore case; the value is returned with its case kept, as Base64
        // needs.
        if (colon != std::string_view::npos && equalsIgnoringCase(stdext::trimmed_view(line.substr(0, colon)), name)) {
            return stdext::trimmed_view(line.substr(colon + 1));
        }
        // Behind the last line this is npos, which ends the loop.
        lineStart = lineEnd;
    }
    return std::nullopt;
}

} // namespace

std::string makeKey()
{
    std::array<uint8_t, 16> nonce{};
    drawRandomBytes(nonce.data(), nonce.size());
    return stdext::base64_encode(std::string_view(reinterpret_cast<const char*>(nonce.data()), nonce.size()));
}

std::string buildUpgradeRequest(std::string_view host, std::string_view port, std::string_view path,
                                std::string_view key)
{
    return fmt::format("GET {} HTTP/1.1\r\n"
                       "Host: {}:{}\r\n"
                       "Upgrade: websocket\r\n"
                       "Connection: Upgrade\r\n"
                       "Sec-WebSocket-Key: {}\r\n"
                       "Sec-WebSocket-Version: 13\r\n"
                       "\r\n",
                       path, host, port, key);
}

std::string acceptFor(std::string_view key)
{
    // The hash covers the key's Base64 text as sent, not the 16 bytes it stands for.
    std::string text(key);
    text += AcceptSuffix;
    return stdext::base64_encode(stdext::sha1(text));
}

std::string checkUpgradeResponse(std::string_view header, std::string_view key)
{
    const std::string_view statusLine = header.substr(0, header.find("\r\n"));
    // "HTTP/1.1 101 Switching Protocols": the code is the second word.
    const size_t space = statusLine.find(' ');
    if (!statusLine.starts_with("HTTP/") || space == std::string_view::npos)
        return "the answer is not an HTTP response";
    // In "HTTP/1.1 101 ..." the space is at index 8, so this takes the three characters from index
    // 9.
    const std::string_view code = statusLine.substr(space + 1, 3);
    if (code != "101")
        return fmt::format("status {} instead of 101 Switching Protocols", code);

    const std::optional<std::string_view> accept = findHeader(header, "Sec-WebSocket-Accept");
    if (!accept)
        return "no Sec-WebSocket-Accept in the answer";
    if (*accept != acceptFor(key))
        return "wrong Sec-WebSocket-Accept in the answer";
    return {};
}

} // namespace websocket

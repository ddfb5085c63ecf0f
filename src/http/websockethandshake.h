#pragma once

// The HTTP/1.1 upgrade that opens a WebSocket connection (version 13).

#include <string>
#include <string_view>

namespace websocket {

// A fresh nonce: 16 random bytes in padded Base64 (24 characters).
std::string makeKey();

// The upgrade request; the Host line always carries the port.
std::string buildUpgradeRequest(std::string_view host, std::string_view port, std::string_view path,
                                std::string_view key);

// The Sec-WebSocket-Accept value a server must answer `key` with.
std::string acceptFor(std::string_view key);

// Why `header` (the response up to its blank line) does not accept the
// upgrade asked with `key`; empty when it does: status 101 and the right
// Sec-WebSocket-Accept.
std::string checkUpgradeResponse(std::string_view header, std::string_view key);

} // namespace websocket

#pragma once

#include <memory>

namespace asio::ssl {
class context;
}

// A TLS client context for HTTPS and WebSocket sessions: any protocol version
// the library allows, no compression, peers verified against the system's
// roots (or SSL_CERT_FILE and SSL_CERT_DIR) and the CA bundle "./cacert.pem"
// of the working folder when there is one. Throws the library's error when
// the context cannot be made.
std::unique_ptr<asio::ssl::context> makeTlsClientContext();

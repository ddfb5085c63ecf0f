/*
 * Builds the TLS context that client sessions connect with, adding an optional local CA bundle to
 * the default roots.
 */
#include "http/tlsclientcontext.h"

#include <filesystem>

#include <asio/ssl/context.hpp>

namespace {

// A CA bundle in the working folder is trusted beside the system's roots.
constexpr const char* LocalCaBundle = "./cacert.pem";

} // namespace

std::unique_ptr<asio::ssl::context> makeTlsClientContext()
{
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                         asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3);
    context->set_default_verify_paths();
    // With an error code passed, a path that cannot be examined counts as no bundle instead of
    // throwing.
    std::error_code exists;
    if (std::filesystem::is_regular_file(LocalCaBundle, exists)) {
        // An unreadable bundle is passed over, leaving the default roots in force.
        asio::error_code ignored;
        context->load_verify_file(LocalCaBundle, ignored);
    }
    context->set_verify_mode(asio::ssl::verify_peer);
    return context;
}

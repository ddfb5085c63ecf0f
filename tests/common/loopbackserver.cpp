/*
 * Runs a small HTTP server on a loopback port, with TLS as well when it is given an identity. One
 * thread does all the serving: run() accepts a client, and serve() sets up TLS if the client opens
 * with it, reads one whole request, records it and lets the handler reply through the
 * LoopbackConnection. Clients are therefore served one after another, one request per connection.
 * The recorded requests are shared with other threads under m_mutex, and the destructor sets
 * m_stopping to end the loop before it joins the thread.
 */
#include "common/loopbackserver.h"

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "common/loopbacklistener.h"
#include "http/httprequest.h"

namespace {

// The PEM text must hold the server's own certificate first and the chain after it. The caller
// owns the returned context.
SSL_CTX* serverContext(const TlsIdentity& identity)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificates = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    X509* leaf = PEM_read_bio_X509(certificates, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(context, leaf);
    X509_free(leaf);
    // The context takes over each chain certificate, so these are not freed here; the leaf was,
    // because the context holds its own reference to it.
    while (X509* chain = PEM_read_bio_X509(certificates, nullptr, nullptr, nullptr))
        SSL_CTX_add_extra_chain_cert(context, chain);
    // The loop ends on a failed read, which leaves an error in OpenSSL's queue that a later call
    // could take for its own.
    ERR_clear_error();
    BIO_free(certificates);
    BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPem.data(), static_cast<int>(identity.privateKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // With the certificate already set, OpenSSL also refuses a key that does not match it.
    if (!key || SSL_CTX_use_PrivateKey(context, key) != 1)
        throw std::runtime_error("loopback server: bad TLS identity");
    EVP_PKEY_free(key);
    return context;
}

} // namespace

long LoopbackConnection::receive(char* buffer, size_t size)
{
    // Polls so that a stopping server is never stuck in a read.
    while (!m_stopping) {
        pollfd waiting{m_fd, POLLIN, 0};
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so polling alone
        // could wait for data that is already here.
        const bool pending = m_tls && SSL_pending(static_cast<SSL*>(m_tls)) > 0;
        if (!pending && ::poll(&waiting, 1, 50) <= 0)
            continue;
        if (m_tls)
            return SSL_read(static_cast<SSL*>(m_tls), buffer, static_cast<int>(size));
        return ::recv(m_fd, buffer, size, 0);
    }
    // Stopping looks like a failed read, so readRequest() gives up as well.
    return -1;
}

bool LoopbackConnection::readRequest()
{
    char buffer[16 * 1024];
    size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos) {
        const long got = receive(buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_request.append(buffer, static_cast<size_t>(got));
        // Searches all the text so far, as the blank line may be split between two reads.
        headerEnd = m_request.find("\r\n\r\n");
    }
    // With the blank line found at 36 and a declared length of 5, 36 + 4 + 5 = 45 bytes are
    // wanted. Part of the body may have come with the headers; no declared length means no body.
    const size_t wanted = headerEnd + 4 + static_cast<size_t>(declaredContentLength(m_request.substr(0, headerEnd + 4)).value_or(0));
    while (m_request.size() < wanted) {
        const long got = receive(buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_request.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

bool LoopbackConnection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // The cap keeps the length within the int that SSL_write takes; the loop sends the rest.
        // MSG_NOSIGNAL covers only plain sockets, while TLS writes rely on the signal mask set in
        // run().
        const long sent = m_tls ? SSL_write(static_cast<SSL*>(m_tls), bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)))
                                : ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void LoopbackConnection::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void LoopbackConnection::reset()
{
    // Lingering for zero seconds makes the later close() in serve() drop the connection with a TCP
    // reset instead of an orderly end. m_reset keeps serve() from sending a TLS shutdown first.
    linger hard{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    m_reset = true;
}

// Keeps the connection open without a reply until the server stops; as there is one serving
// thread, no other client is served meanwhile.
void LoopbackConnection::stall()
{
    while (!m_stopping)
        pause(10);
}

LoopbackServer::LoopbackServer(Handler handler, const TlsIdentity* identity) : m_handler(std::move(handler))
{
    if (identity)
        m_tlsContext = serverContext(*identity);
    // Writes the port it really got back into m_port, which the URLs use. The thread starts last
    // because run() needs the socket and the context.
    m_listenFd = listenOnLoopback(m_port, "loopback server");
    m_thread = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // Must come before the join, or run() would never end. The socket and context are released
    // only after the thread has finished with them.
    m_stopping = true;
    m_thread.join();
    ::close(m_listenFd);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tlsContext));
}

std::string LoopbackServer::url(const std::string& path) const
{
    return urlWithHost("127.0.0.1", path);
}

std::string LoopbackServer::urlWithHost(const std::string& host, const std::string& path) const
{
    return std::string(m_tlsContext ? "https://" : "http://") + host + ":" + std::to_string(m_port) + path;
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string LoopbackServer::answer(std::string_view body, std::string_view status)
{
    return std::string("HTTP/1.0 ").append(status).append("\r\nContent-Length: ").append(std::to_string(body.size()))
        .append("\r\n\r\n").append(body);
}

void LoopbackServer::run()
{
    // A TLS write to a client that has gone raises SIGPIPE; on this thread it
    // stays blocked, so the write fails instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_stopping) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd >= 0)
            serve(fd);
    }
}

// Entry i belongs to entry i of requests(), as serve() adds to both under one lock.
std::vector<bool> LoopbackServer::encrypted() const
{
    std::lock_guard lock(m_mutex);
    return m_encrypted;
}

bool LoopbackServer::startsWithHandshake(int fd) const
{
    // A TLS record of type 22 (handshake) opens every TLS connection.
    while (!m_stopping) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        unsigned char first = 0;
        // Peeking leaves the byte in the socket for SSL_accept() or readRequest(). Any other first
        // byte means plain HTTP, so one port takes both.
        return ::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16;
    }
    return false;
}

void LoopbackServer::serve(int fd)
{
    SSL* tls = nullptr;
    if (m_tlsContext && startsWithHandshake(fd)) {
        tls = SSL_new(static_cast<SSL_CTX*>(m_tlsContext));
        SSL_set_fd(tls, fd);
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            ::close(fd);
            return;
        }
    }
    LoopbackConnection connection(fd, tls, m_stopping);
    if (connection.readRequest()) {
        {
            // Recorded before the handler runs, so a client that has its reply finds its request
            // in the list. The lock ends first, so a slow handler does not hold up requests().
            std::lock_guard lock(m_mutex);
            m_requests.push_back(connection.request());
            m_encrypted.push_back(tls != nullptr);
        }
        m_handler(connection);
    }
    if (tls) {
        if (!connection.m_reset)
            SSL_shutdown(tls);
        SSL_free(tls);
    }
    ::close(fd);
}

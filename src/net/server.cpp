/*
 * Opens a listening socket in the constructor and hands accepted connections to Lua one at a time.
 * Each accept is asked for separately, so the script calls acceptNext again to take the next
 * client.
 */
#include "net/server.h"

#include <exception>

#include "core/logger.h"
#include "lua/luacalls.h"
#include "net/serveracceptor.h"

Server::Server(uint16_t port) : m_acceptor(std::make_unique<ServerAcceptor>())
{
    asio::ip::tcp::acceptor& acceptor = m_acceptor->acceptor;
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
    acceptor.open(endpoint.protocol());
    // On Linux reuse still refuses a port another socket listens on.
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
}

Server::~Server()
{
    // The error_code overload keeps the destructor from throwing, also when close() has already
    // shut the socket.
    std::error_code ignored;
    m_acceptor->acceptor.close(ignored);
}

std::shared_ptr<Server> Server::create(int port)
{
    try {
        return std::make_shared<Server>(static_cast<uint16_t>(port));
    } catch (const std::exception& e) {
        g_logger.error("Failed to initialize server: {}", e.what());
        return nullptr;
    }
}

void Server::close()
{
    m_isOpen = false;
    m_acceptor->acceptor.cancel();
    m_acceptor->acceptor.close();
}

void Server::acceptNext()
{
    // A handler that accepts again after a close would spin on errors.
    if (!m_acceptor->acceptor.is_open()) {
        g_logger.warning("Server::acceptNext: the server is closed");
        return;
    }
    // The handler holds the server and the new connection, so both outlive the pending accept. Lua
    // is called on failure too and must look at the error value, 0 meaning success.
    const auto self = std::static_pointer_cast<Server>(asLuaObject());
    const auto connection = std::make_shared<Connection>();
    connection->accept(*m_acceptor, [self, connection](const std::error_code& error) {
        self->callLuaField("onAccept", connection, error.message(), error.value());
    });
}

#pragma once

#include <asio/ip/tcp.hpp>

#include "net/connection.h"

// A server's listening socket on the connections' context; only the
// server and the connection it accepts into see it.
struct ServerAcceptor
{
    ServerAcceptor() : acceptor(Connection::getService()) {}

    asio::ip::tcp::acceptor acceptor;
};

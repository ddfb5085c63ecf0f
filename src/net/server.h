#pragma once

#include <cstdint>
#include <memory>

#include "lua/luaobject.h"

struct ServerAcceptor;

// A listening TCP socket for Lua on the connections' context, so its
// accepts complete on the logic thread: each acceptNext hands one new
// Connection to the Lua field "onAccept" (server, connection, error text,
// error value).
class Server : public LuaObject
{
public:
    // Listens on every IPv4 address at the port; throws when it cannot.
    explicit Server(uint16_t port);
    ~Server() override;

    // Nil, with "Failed to initialize server: {}" logged, when the port
    // cannot be opened.
    static std::shared_ptr<Server> create(int port);

    // Pending accepts complete with operation_aborted. Throws (a Lua
    // error) when the socket is closed already.
    void close();
    bool isOpen() const { return m_isOpen; }
    void acceptNext();

private:
    bool m_isOpen{true};
    std::unique_ptr<ServerAcceptor> m_acceptor;
};

using ServerPtr = std::shared_ptr<Server>;

#include "net/connection.h"

#include <asio/io_context.hpp>

namespace {

asio::io_context& ioContext()
{
    static asio::io_context s_context;
    return s_context;
}

}

void Connection::poll()
{
    asio::io_context& context = ioContext();
    context.poll();
    // poll() leaves a context without work stopped; the next poll must run again.
    if (context.stopped())
        context.restart();
}

void Connection::terminate()
{
    ioContext().stop();
}

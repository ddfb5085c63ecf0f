#include "http/http.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "events/eventdispatcher.h"
#include "http/websocketsession.h"
#include "lua/luacalls.h"

namespace {

constexpr int DefaultWebsocketTimeoutSeconds = 2;

const char* luaFieldOf(WebsocketCallbackType type)
{
    switch (type) {
    case WebsocketCallbackType::Open:
        return "onWsOpen";
    case WebsocketCallbackType::Message:
        return "onWsMessage";
    case WebsocketCallbackType::Error:
        return "onWsError";
    case WebsocketCallbackType::Close:
        return "onWsClose";
    }
    return nullptr;
}

} // namespace

// The live WebSocket connections by operation id; I/O thread only.
struct Http::Websockets
{
    std::unordered_map<int, WebsocketSessionPtr> sessions;
    // Every session not yet destroyed, those that left the table too: a
    // close under way still holds its connection.
    std::vector<std::weak_ptr<WebsocketSession>> alive;

    void add(int operationId, const WebsocketSessionPtr& session)
    {
        std::erase_if(alive, [](const std::weak_ptr<WebsocketSession>& entry) { return entry.expired(); });
        alive.push_back(session);
        sessions[operationId] = session;
    }

    // Each call on a copy: a report may drop the table's entry meanwhile.
    void closeSession(int operationId)
    {
        const auto it = sessions.find(operationId);
        if (it == sessions.end())
            return;
        const WebsocketSessionPtr session = it->second;
        session->close();
    }
    void closeAll()
    {
        const auto open = sessions;
        for (const auto& [id, session] : open)
            session->close();
    }
    bool anyAlive() const
    {
        return std::any_of(alive.begin(), alive.end(),
                           [](const std::weak_ptr<WebsocketSession>& entry) { return !entry.expired(); });
    }
    void dropAll()
    {
        const auto live = alive;
        for (const std::weak_ptr<WebsocketSession>& entry : live) {
            if (const WebsocketSessionPtr session = entry.lock())
                session->abort();
        }
    }
};

Http::Websockets& Http::websockets()
{
    if (!m_websockets) {
        m_websockets = std::make_shared<Websockets>();
        addOperationKind({[table = m_websockets](int operationId) { table->closeSession(operationId); },
                          [table = m_websockets] { table->closeAll(); }, [table = m_websockets] { return table->anyAlive(); },
                          [table = m_websockets] { table->dropAll(); }});
    }
    return *m_websockets;
}

int Http::ws(std::string url, int timeout)
{
    const int id = takeOperationId();
    WebsocketOptions options;
    options.timeoutOnReadWrite = m_timeoutOnReadWrite;
    options.timeoutSeconds = timeout == 0 ? DefaultWebsocketTimeoutSeconds : timeout;
    asio::post(ioContext(), [this, id, url = std::move(url), options]() mutable {
        asio::io_context& context = ioContext();
        Websockets& table = websockets();
        auto callback = [&context, table = std::weak_ptr<Websockets>(m_websockets), id](WebsocketCallbackType type,
                                                                                         const std::string& text) {
            g_dispatcher.addEvent([type, id, text] { g_lua.callGlobalField("g_http", luaFieldOf(type), id, text); });
            // A session that ended leaves the table, after the step that reported it.
            if (type == WebsocketCallbackType::Error || type == WebsocketCallbackType::Close) {
                asio::post(context, [table, id] {
                    if (const auto websockets = table.lock())
                        websockets->sessions.erase(id);
                });
            }
        };
        WebsocketSessionPtr session = WebsocketSession::create(context, std::move(url), options, std::move(callback));
        table.add(id, session);
        session->start();
    });
    return id;
}

bool Http::wsSend(int operationId, std::string message)
{
    asio::post(ioContext(), [this, operationId, message = std::move(message)]() mutable {
        Websockets& table = websockets();
        const auto it = table.sessions.find(operationId);
        if (it != table.sessions.end()) {
            const WebsocketSessionPtr session = it->second;
            session->send(std::move(message), 0);
        }
    });
    return true;
}

bool Http::wsClose(int operationId)
{
    return cancel(operationId);
}

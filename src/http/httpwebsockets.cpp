#include "http/http.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
// Received text waiting for the logic thread beyond which the connection
// stops reading until Lua has taken it, and the same for the count of
// reports (empty messages are never reported, so each costs a byte at least).
constexpr size_t MaxWaitingBytes = 8u << 20;
constexpr size_t MaxWaitingReports = 64 * 1024;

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

// The reports of one connection on their way to Lua, in the order made. One
// logic-thread task at a time takes all that wait, so a burst of messages
// costs one hand-over and no allocation a message; while too much waits,
// the session reads nothing more.
class Inbox : public std::enable_shared_from_this<Inbox>
{
public:
    Inbox(asio::io_context& context, int operationId) : m_context(context), m_operationId(operationId) {}

    void setSession(const WebsocketSessionPtr& session) { m_session = session; }

    // I/O thread, from the session's report.
    void add(WebsocketCallbackType type, std::string_view text)
    {
        const std::lock_guard lock(m_mutex);
        m_texts.append(text);
        m_reports.push_back({type, text.size()});
        if (full()) {
            m_held = true;
            if (const WebsocketSessionPtr session = m_session.lock())
                session->holdReading(true);
        }
        if (m_drainPosted)
            return;
        m_drainPosted = true;
        g_dispatcher.post([self = shared_from_this()] { self->drain(); });
    }

private:
    struct Report
    {
        WebsocketCallbackType type;
        size_t size;
    };

    bool full() const { return m_texts.size() > MaxWaitingBytes || m_reports.size() > MaxWaitingReports; }

    // Logic thread.
    void drain()
    {
        std::string texts;
        std::vector<Report> reports;
        {
            const std::lock_guard lock(m_mutex);
            texts.swap(m_texts);
            reports.swap(m_reports);
            m_drainPosted = false;
            if (m_held) {
                m_held = false;
                asio::post(m_context, [self = shared_from_this()] { self->release(); });
            }
        }
        size_t at = 0;
        for (const Report& report : reports) {
            g_lua.callGlobalField("g_http", luaFieldOf(report.type), m_operationId, std::string_view(texts).substr(at, report.size));
            at += report.size;
        }
        // The buffers go back for the next reports to fill.
        texts.clear();
        reports.clear();
        const std::lock_guard lock(m_mutex);
        if (m_texts.empty() && m_reports.empty()) {
            m_texts.swap(texts);
            m_reports.swap(reports);
        }
    }

    // I/O thread: reading goes on unless the reports filled the inbox again.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        if (full())
            return;
        if (const WebsocketSessionPtr session = m_session.lock())
            session->holdReading(false);
    }

    asio::io_context& m_context;
    const int m_operationId;
    std::weak_ptr<WebsocketSession> m_session;
    std::mutex m_mutex;
    std::string m_texts;
    std::vector<Report> m_reports;
    bool m_drainPosted{false};
    bool m_held{false};
};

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
        auto inbox = std::make_shared<Inbox>(context, id);
        auto callback = [&context, table = std::weak_ptr<Websockets>(m_websockets), id, inbox](WebsocketCallbackType type,
                                                                                                std::string_view text) {
            inbox->add(type, text);
            // A session that ended leaves the table, after the step that reported it.
            if (type == WebsocketCallbackType::Error || type == WebsocketCallbackType::Close) {
                asio::post(context, [table, id] {
                    if (const auto websockets = table.lock())
                        websockets->sessions.erase(id);
                });
            }
        };
        WebsocketSessionPtr session = WebsocketSession::create(context, std::move(url), options, std::move(callback));
        inbox->setSession(session);
        table.add(id, session);
        session->start();
    });
    return id;
}

bool Http::wsSend(int operationId, std::string message)
{
    asio::post(ioContext(), [this, operationId, message = std::move(message)] {
        Websockets& table = websockets();
        const auto it = table.sessions.find(operationId);
        if (it != table.sessions.end()) {
            const WebsocketSessionPtr session = it->second;
            session->send(message, 0);
        }
    });
    return true;
}

bool Http::wsClose(int operationId)
{
    return cancel(operationId);
}

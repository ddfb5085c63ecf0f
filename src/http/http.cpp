/*
 * Numbers get, post and download calls and runs each as a session on one I/O thread. submit copies
 * the current settings into a Request and posts it; startOperation then files the result under its
 * id and starts the session, whose callback leads to report. report turns each state into an event
 * for the Lua table g_http, so Lua is not entered from the I/O thread. Shutdown keeps a fixed
 * order: closes, a bounded wait through CloseWaiter, then the stop of the thread.
 */
#include "http/http.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "core/global.h"
#include "events/eventdispatcher.h"
#include "core/logger.h"
#include "http/httpsession.h"
#include "lua/luacalls.h"
#include "resources/downloadcache.h"
#include "stdext/checksum.h"
#include "stdext/math.h"

namespace
{
    Global<Http> s_http;
}

constinit Http& g_http = s_http.object;

namespace {

constexpr const char* DefaultUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
constexpr int DefaultTimeoutSeconds = 2;
// How long shutdown lets the closes run on the I/O thread, how often it
// looks whether they ended, and how much longer it waits for an I/O thread
// that does not even get to drop the connections.
constexpr auto CloseWait = std::chrono::seconds(2);
constexpr auto CloseCheckInterval = std::chrono::milliseconds(5);
constexpr auto StuckThreadWait = std::chrono::seconds(3);

// Runs `drop`, then `done`, on the I/O thread once `open` no longer holds or
// the deadline passed; the thread keeps running the closes meanwhile.
struct CloseWaiter : std::enable_shared_from_this<CloseWaiter>
{
    CloseWaiter(asio::io_context& context, std::function<bool()> open, std::function<void()> drop,
                std::function<void()> done)
        : timer(context), deadline(std::chrono::steady_clock::now() + CloseWait), open(std::move(open)),
          drop(std::move(drop)), done(std::move(done))
    {}

    // Runs first straight from the posted task, then from its own timer: at 5 ms a turn over 2 s,
    // about 400 looks at most. drop runs even when nothing is open any more, so it must bear
    // having nothing to do.
    void check()
    {
        if (open() && std::chrono::steady_clock::now() < deadline) {
            timer.expires_after(CloseCheckInterval);
            // The handler's shared pointer keeps the waiter alive between two looks. The error
            // code is ignored, since another look is right after any wake-up.
            timer.async_wait([self = shared_from_this()](const std::error_code&) { self->check(); });
            return;
        }
        drop();
        done();
    }

    asio::steady_timer timer;
    std::chrono::steady_clock::time_point deadline;
    std::function<bool()> open;
    std::function<void()> drop;
    std::function<void()> done;
};

} // namespace

// Travels by value from the logic thread into the posted task and on into the session's callback,
// so the two threads share no copy of it.
struct Http::Request
{
    Kind kind;
    int operationId;
    HttpSessionOptions options;
    std::string postData;
    std::string path;
};

Http::Http() : m_userAgent(DefaultUserAgent) {}

Http::~Http() = default;

void Http::init()
{
    if (m_running.exchange(true, std::memory_order_acq_rel))
        return;
    m_io.start();
}

void Http::terminate()
{
    if (!m_running.exchange(false, std::memory_order_acq_rel))
        return;
    // The closes run where the sessions live, before the thread stops: a
    // context stopped under a close still under way would keep its socket
    // open for good.
    auto ended = std::make_shared<std::promise<void>>();
    // The promise is shared because the wait below may give up first; the I/O thread can then
    // still set it after this method's locals are gone.
    std::future<void> done = ended->get_future();
    asio::post(m_io.context(), [this, ended] {
        closeAll();
        std::make_shared<CloseWaiter>(
            m_io.context(), [this] { return anyOpen(); }, [this] { dropAll(); }, [ended] { ended->set_value(); })
            ->check();
    });
    // 2 s for the closes plus 3 s of grace: after 5 s the stop goes ahead even if the posted task
    // never got its turn.
    done.wait_for(CloseWait + StuckThreadWait);
    m_io.stop();
}

void Http::closeAll()
{
    for (const OperationKind& kind : m_operationKinds)
        kind.closeAll();
    // A close reports at once and so leaves the map.
    const auto operations = m_operations;
    for (const auto& [id, result] : operations) {
        if (const auto session = result->session.lock())
            session->close();
    }
}

bool Http::anyOpen() const
{
    return std::any_of(m_operationKinds.begin(), m_operationKinds.end(),
                       [](const OperationKind& kind) { return kind.anyOpen(); });
}

void Http::dropAll()
{
    for (const OperationKind& kind : m_operationKinds)
        kind.dropAll();
}

void Http::addOperationKind(OperationKind kind)
{
    // Joined at once: through a post it would miss a cancel or a shutdown
    // already queued behind the task that adds it.
    m_operationKinds.push_back(std::move(kind));
}

int Http::get(std::string url, int timeout)
{
    // The id 0 and the empty settings are filled in by submit. The final true asks for a
    // Content-Length, which the session enforces only on a connection without TLS.
    return submit({Kind::Get, 0, {std::move(url), {}, false, {}, timeout, false, true}, {}, {}});
}

int Http::post(std::string url, std::string data, int timeout, bool isJson, bool requireContentLength)
{
    // buildHttpRequest picks the method by whether there is data, so an empty post would go out as
    // a GET.
    if (data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    return submit({Kind::Post, 0, {std::move(url), {}, false, {}, timeout, isJson, requireContentLength}, std::move(data), {}});
}

int Http::download(std::string url, std::string path, int timeout)
{
    return submit({Kind::Download, 0, {std::move(url), {}, false, {}, timeout, false, true}, {}, std::move(path)});
}

void Http::setMaxBodySize(int64_t bytes)
{
    if (bytes < 1) {
        g_logger.warning("g_http.setMaxBodySize: {} is not a size, the limit stays {} bytes", bytes, m_maxBodySize);
        return;
    }
    m_maxBodySize = static_cast<size_t>(bytes);
}

int Http::submit(Request request)
{
    // Settings are copied here, on the logic thread: a later change leaves this request as it is,
    // and the I/O thread has no need to read the members.
    request.operationId = takeOperationId();
    request.options.userAgent = m_userAgent;
    request.options.timeoutOnReadWrite = m_timeoutOnReadWrite;
    request.options.customHeaders = m_customHeaders;
    request.options.maxBodySize = m_maxBodySize;
    request.options.declaredLengthBounds = request.kind == Kind::Download;
    if (request.options.timeoutSeconds == 0)
        request.options.timeoutSeconds = DefaultTimeoutSeconds;
    const int id = request.operationId;
    asio::post(m_io.context(), [this, request = std::move(request)] { startOperation(request); });
    return id;
}

void Http::startOperation(const Request& request)
{
    auto result = std::make_shared<HttpResult>();
    result->url = request.options.url;
    result->operationId = request.operationId;
    result->postData = request.postData;
    // Filed before start, because start can fail at once and its final report then erases the
    // entry.
    m_operations[request.operationId] = result;

    auto session = HttpSession::create(m_io.context(), request.options, result,
                                       [this, request](const HttpResultPtr& reported) { report(request, reported); });
    // The result holds the session weakly, since the session owns the result and a strong pointer
    // would form a cycle. Once this method returns, the session lives on through its pending
    // handlers.
    result->session = session;
    session->start();
}

bool Http::cancel(int operationId)
{
    asio::post(m_io.context(), [this, operationId] {
        for (const OperationKind& kind : m_operationKinds)
            kind.cancel(operationId);
        const auto it = m_operations.find(operationId);
        if (it == m_operations.end() || it->second->canceled)
            return;
        if (const auto session = it->second->session.lock())
            session->close();
    });
    return true;
}

void Http::report(const Request& request, const HttpResultPtr& result)
{
    const int id = request.operationId;
    const bool finished = result->finished;
    if (finished)
        m_operations.erase(id);

    if (request.kind == Kind::Download) {
        if (!finished) {
            // progress and speed are copied because the session goes on writing them while the
            // event waits for the logic thread.
            g_dispatcher.addEvent([result, id, progress = result->progress, speed = result->speed] {
                g_lua.callGlobalField("g_http", "onDownloadProgress", id, result->url, progress, speed);
            });
            return;
        }
        // Computed on the I/O thread, so a large file does not hold up the logic thread. A failed
        // download has an empty response and reports the checksum of that.
        std::string checksum = stdext::dec_to_hex(stdext::crc32(result->response));
        // The body is stored before onDownload is called, so the handler can already find the file
        // under its path.
        g_dispatcher.addEvent([result, id, path = request.path, checksum = std::move(checksum)] {
            if (result->error.empty())
                g_http.addDownloadedFile(path, result);
            g_lua.callGlobalField("g_http", "onDownload", id, result->url, result->error, path, checksum);
        });
        return;
    }

    const bool get = request.kind == Kind::Get;
    if (finished) {
        g_dispatcher.addEvent([result, id, get] {
            g_lua.callGlobalField("g_http", get ? "onGet" : "onPost", id, result->url, result->error, result->response);
        });
    } else {
        g_dispatcher.addEvent([result, id, get, progress = result->progress] {
            g_lua.callGlobalField("g_http", get ? "onGetProgress" : "onPostProgress", id, result->url, progress);
        });
    }
}

HttpResultPtr Http::getDownloadedFile(std::string name) const
{
    const DownloadCache::Body body = g_downloads.getDownloadedFile(std::move(name));
    if (!body)
        return nullptr;
    // The cached body is copied into a new result, so the caller may change it without touching
    // the cache; url and operationId keep their defaults.
    auto result = std::make_shared<HttpResult>();
    result->progress = 100;
    result->finished = true;
    result->response = *body;
    return result;
}

void Http::addDownloadedFile(std::string name, const HttpResultPtr& result)
{
    if (result)
        g_downloads.addDownloadedFile(std::move(name), result->response);
}

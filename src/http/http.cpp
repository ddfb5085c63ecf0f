#include "http/http.h"

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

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
// How long shutdown lets the closes run on the I/O thread.
constexpr auto CloseWait = std::chrono::seconds(2);

} // namespace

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
    // The closes run where the sessions live, before the thread stops.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    asio::post(m_io.context(), [this, closed] {
        closeAll();
        closed->set_value();
    });
    done.wait_for(CloseWait);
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

void Http::addOperationKind(OperationKind kind)
{
    // Only I/O-thread tasks read the kinds, so one added from the logic
    // thread while a cancel runs must join there too.
    asio::post(m_io.context(), [this, kind = std::move(kind)]() mutable { m_operationKinds.push_back(std::move(kind)); });
}

int Http::get(std::string url, int timeout)
{
    return submit({Kind::Get, 0, {std::move(url), {}, false, {}, timeout, false, true}, {}, {}});
}

int Http::post(std::string url, std::string data, int timeout, bool isJson, bool requireContentLength)
{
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

int Http::submit(Request request)
{
    request.operationId = takeOperationId();
    request.options.userAgent = m_userAgent;
    request.options.timeoutOnReadWrite = m_timeoutOnReadWrite;
    request.options.customHeaders = m_customHeaders;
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
    m_operations[request.operationId] = result;

    auto session = HttpSession::create(m_io.context(), request.options, result,
                                       [this, request](const HttpResultPtr& reported) { report(request, reported); });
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
            g_dispatcher.addEvent([result, id, progress = result->progress, speed = result->speed] {
                g_lua.callGlobalField("g_http", "onDownloadProgress", id, result->url, progress, speed);
            });
            return;
        }
        std::string checksum = stdext::dec_to_hex(stdext::crc32(result->response));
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

/*
 * Runs blocking GET requests on pooled libcurl easy handles. get takes a handle, sets its options
 * afresh and lets curl call onHeader, onBody and onProgress, which record what happened in an
 * Exchange on get's stack. That record decides the result together with curl's code, since a
 * callback that stops a transfer shows up in curl as a mere abort. The pool of idle handles is
 * shared between calls and guarded by m_mutex.
 */
#include "launcher/updater/httpclient.h"

#include <chrono>
#include <cstdlib>

#include <curl/curl.h>

namespace vask {

namespace {

// The state of one request, reached by the callbacks through curl's user pointers; it must live
// until curl_easy_perform returns.
struct Exchange
{
    const HttpClient::Sink* sink;
    HttpClient::Response* response;
    Error sinkError;
    bool refused{false};
    bool headerDone{false};
    bool headerTimedOut{false};
    long headerTimeoutMs;
    std::chrono::steady_clock::time_point start;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // Each answer of a redirect chain starts over.
        const size_t space = line.find(' ');
        // "HTTP/1.1 404 Not Found" leaves "404 Not Found", from which atoi reads 404; a status
        // line without a space gives status 0.
        std::string text = space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));
        exchange.response->statusText = text;
        exchange.response->status = std::atoi(text.c_str());
    } else if (line.empty() && exchange.response->status >= 200) {
        // The blank line ends the header. An interim 1xx answer does not get here, as the real
        // answer is still to come.
        exchange.headerDone = true;
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    exchange.headerDone = true;
    if (exchange.response->status != 200) {
        exchange.refused = true;
        // Taking fewer bytes than offered makes curl abort, which spares downloading an unwanted
        // body; refused lets get tell this from a real failure.
        return 0;
    }
    exchange.sinkError = (*exchange.sink)(data, size * count);
    return exchange.sinkError ? 0 : size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& exchange = *static_cast<Exchange*>(user);
    // The clock starts before the transfer, so name lookup and connecting count towards the limit.
    // A limit of 0 or less turns it off.
    if (!exchange.headerDone && exchange.headerTimeoutMs > 0
        && std::chrono::steady_clock::now() - exchange.start > std::chrono::milliseconds(exchange.headerTimeoutMs)) {
        exchange.headerTimedOut = true;
        return 1;
    }
    return 0;
}

void initialiseOnce()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

} // namespace

HttpClient::HttpClient(long headerTimeoutMs, int idleConnections)
    : m_headerTimeoutMs(headerTimeoutMs), m_idleLimit(static_cast<size_t>(std::max(idleConnections, 0)))
{
    initialiseOnce();
}

HttpClient::~HttpClient()
{
    for (void* handle : m_idle)
        curl_easy_cleanup(static_cast<CURL*>(handle));
}

void* HttpClient::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            void* handle = m_idle.back();
            m_idle.pop_back();
            return handle;
        }
    }
    return curl_easy_init();
}

void HttpClient::give(void* handle)
{
    {
        std::lock_guard lock(m_mutex);
        // Beyond the limit the handle is destroyed, which closes its connections; with a limit of
        // 0 nothing is kept.
        if (m_idle.size() < m_idleLimit) {
            m_idle.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

Error HttpClient::get(const Request& request, const Sink& sink, Response& response)
{
    response = {};
    CURL* curl = static_cast<CURL*>(take());
    if (!curl)
        return Error::make("GET " + request.url + ": no HTTP client");
    // Clears the previous request's options but keeps open connections, which pooling relies on.
    curl_easy_reset(curl);
    Exchange exchange{&sink, &response, {}, false, false, false, m_headerTimeoutMs, std::chrono::steady_clock::now()};
    // Starts empty so that the final message can fall back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers)
        headers = curl_slist_append(headers, header.c_str());
    const bool secure = request.url.rfind("https://", 0) == 0;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves TLS once the request began with it.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle)
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
    if (request.decodeContent)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // Without this curl would not call onProgress, and the header limit would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    char* scheme = nullptr;
    curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme);
    response.encrypted = scheme && std::string_view(scheme) == "HTTPS";
    // The buffer and the list belong to this call, while the handle may live on in the pool, so
    // its pointers to them are cleared first.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    give(curl);

    // The sink's failure comes first, because curl reports it just as a write error.
    if (exchange.sinkError)
        return exchange.sinkError;
    if (code == CURLE_OK || exchange.refused)
        return {};
    const std::string prefix = "GET " + request.url + ": ";
    if (exchange.headerTimedOut)
        return Error::make(prefix + "timeout awaiting response headers");
    return Error::make(prefix + (*errorText ? errorText : curl_easy_strerror(code)));
}

} // namespace vask

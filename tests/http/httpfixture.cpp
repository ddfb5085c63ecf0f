/*
 * Runs the HTTP code on the test's own thread, with a Lua state whose callbacks only record.
 * Callbacks run while the dispatcher is polled and append their name and arguments to the Lua
 * table `__events`, which events() copies back into C++. waitForFinal and eventsAfter poll, then
 * filter that copy by operation id. The log is not cleared during a test, so two operations in one
 * test need different ids.
 */
#include "httpfixture.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/files.h"
#include "events/eventdispatcher.h"
#include "core/logger.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "stdext/thread.h"

namespace {

// select('#', ...) counts nil arguments too, which the length of a table would not do reliably; a
// nil is stored as the text "nil" and keeps its position.
constexpr const char* Recorder = R"(
    __events = {}
    local function recorder(name)
        return function(...)
            local args = {}
            for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end
            table.insert(__events, {name = name, args = args})
        end
    end
    g_http = {}
    for _, name in ipairs({'onGet', 'onGetProgress', 'onPost', 'onPostProgress', 'onDownload', 'onDownloadProgress',
                           'onWsOpen', 'onWsMessage', 'onWsError', 'onWsClose'}) do
        g_http[name] = recorder(name)
    end
    EnterGame = { loginSuccess = recorder('loginSuccess'), loginFailed = recorder('loginFailed') }
)";

} // namespace

void HttpServiceTest::SetUp()
{
    const auto thread = static_cast<int16_t>(stdext::getThreadId());
    g_logger.setLogicThreadId(thread);
    LuaInterface::setLuaThreadId(thread);
    g_dispatcher.init();
    g_lua.init();
    g_lua.runBuffer(Recorder, "=recorder");
    m_http.init();
}

void HttpServiceTest::TearDown()
{
    // The order matters: terminate may leave final reports queued, and the poll runs them while
    // the Lua state they call into is still open.
    m_http.terminate();
    g_dispatcher.poll();
    g_lua.closeLuaState();
    LuaInterface::setLuaThreadId(-1);
    g_logger.setLogicThreadId(-1);
    unsetenv("SSL_CERT_FILE");
    if (!m_previousFolder.empty())
        std::filesystem::current_path(m_previousFolder);
}

void HttpServiceTest::enterWorkingFolder()
{
    // Call this once per test: a second call would save the temporary folder as the one to return
    // to.
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
}

std::vector<HttpEvent> HttpServiceTest::events()
{
    std::vector<HttpEvent> all;
    g_lua.evaluateExpression("#__events");
    const int count = g_lua.popValue<int>();
    for (int i = 1; i <= count; ++i) {
        HttpEvent event;
        g_lua.evaluateExpression("__events[" + std::to_string(i) + "].name");
        event.name = g_lua.popValue<std::string>();
        g_lua.evaluateExpression("#__events[" + std::to_string(i) + "].args");
        const int argc = g_lua.popValue<int>();
        for (int a = 1; a <= argc; ++a) {
            g_lua.evaluateExpression("__events[" + std::to_string(i) + "].args[" + std::to_string(a) + "]");
            event.args.push_back(g_lua.popValue<std::string>());
        }
        all.push_back(std::move(event));
    }
    return all;
}

static std::vector<HttpEvent> ofOperation(std::vector<HttpEvent> all, int operationId)
{
    std::vector<HttpEvent> mine;
    for (HttpEvent& event : all) {
        // The whole text is compared, so id 7 does not match "71".
        if (!event.args.empty() && event.args[0] == std::to_string(operationId))
            mine.push_back(std::move(event));
    }
    return mine;
}

std::vector<HttpEvent> HttpServiceTest::waitForFinal(const std::string& name, int operationId, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        g_dispatcher.poll();
        std::vector<HttpEvent> mine = ofOperation(events(), operationId);
        for (const HttpEvent& event : mine) {
            if (event.name == name)
                return mine;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This failure does not stop the test, so the caller must still check that the event is there
    // before reading it.
    ADD_FAILURE() << "no " << name << " for operation " << operationId;
    return ofOperation(events(), operationId);
}

std::vector<HttpEvent> HttpServiceTest::eventsAfter(int operationId, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // With a wait of zero the loop is skipped, and this poll still runs what is queued.
    g_dispatcher.poll();
    return ofOperation(events(), operationId);
}

const TestCa& HttpServiceTest::trustedCa()
{
    if (!m_ca) {
        // The CA is made on first use and kept, so certificates issued later in the test chain to
        // the same ca.pem. The variable must be set before a session loads OpenSSL's default
        // paths.
        m_ca.emplace();
        writeFile(m_dir.file("ca.pem"), m_ca->certificatePem());
        setenv("SSL_CERT_FILE", m_dir.file("ca.pem").c_str(), 1);
    }
    return *m_ca;
}

// A 100 MB download over loopback through one HTTP session, against the
// curl command fetching the same answer from the same server: the ratio of
// the two times is the session's cost beside a mature client (process start
// included for curl, as a user would run it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include <asio/io_context.hpp>

#include "http/httpsession.h"
#include "common/loopbackserver.h"

extern char** environ;

namespace {

constexpr size_t BodySize = 100u * 1024 * 1024;

const std::string& answerText()
{
    static const std::string text = [] {
        std::string body(BodySize, '\0');
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(i * 31 + (i >> 12));
        return LoopbackServer::answer(body);
    }();
    return text;
}

LoopbackServer& server()
{
    static LoopbackServer s_server([](LoopbackConnection& connection) { connection.send(answerText()); });
    return s_server;
}

void BM_HttpSessionDownload(benchmark::State& state)
{
    answerText();
    const std::string url = server().url("/big.bin");
    for (auto _ : state) {
        asio::io_context context;
        auto result = std::make_shared<HttpResult>();
        result->url = url;
        bool done = false;
        // Held to its declared length, as a download is.
        auto session = HttpSession::create(context, {url, "bench", false, {}, 30, false, true, BodySize, true}, result,
                                           [&done](const HttpResultPtr& reported) { done = reported->finished; });
        session->start();
        session.reset();
        context.run();
        if (!done || !result->error.empty() || result->response.size() != BodySize) {
            state.SkipWithError(("download failed: " + result->error).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BodySize));
}

void BM_CurlDownload(benchmark::State& state)
{
    answerText();
    const std::string url = server().url("/big.bin");
    for (auto _ : state) {
        const char* argv[] = {"curl", "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("curl is not installed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BodySize));
}

} // namespace

BENCHMARK(BM_HttpSessionDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

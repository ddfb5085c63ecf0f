// A 100 MB download over loopback through one HTTP session, against the
// curl command fetching the same answer from the same server in the same
// rounds: the ratio is the session's cost beside a mature client (process
// start included for curl, as a user would run it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include <asio/io_context.hpp>

#include "common/loopbackserver.h"
#include "common/pairedrounds.h"
#include "http/httpsession.h"

extern char** environ;

namespace {

constexpr size_t BodySize = 100u * 1024 * 1024;

const std::string& body()
{
    static const std::string text = [] {
        std::string bytes(BodySize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 + (i >> 12));
        return bytes;
    }();
    return text;
}

LoopbackServer& server()
{
    static const std::string answer = LoopbackServer::answer(body());
    static LoopbackServer s_server([](LoopbackConnection& connection) { connection.send(answer); });
    return s_server;
}

// Stops the program: a failed round would time nothing.
[[noreturn]] void failed(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

void downloadBySession(const std::string& url)
{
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
    if (!done || !result->error.empty() || result->response.size() != BodySize)
        failed("download failed: " + result->error);
}

void downloadByCurl(const std::string& url)
{
    const char* argv[] = {"curl", "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        failed("curl is not installed");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failed("curl failed");
}

void BM_HttpSessionDownloadAgainstCurl(benchmark::State& state)
{
    const std::string url = server().url("/big.bin");
    pairedrounds::run(state, [&] { downloadByCurl(url); }, [&] { downloadBySession(url); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BodySize));
}

} // namespace

BENCHMARK(BM_HttpSessionDownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

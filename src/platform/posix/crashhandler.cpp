#include "platform/crashhandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <deque>
#include <mutex>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <fmt/format.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/allocatorprobe.h"
#include "platform/posix/crashreport.h"
#include "platform/posix/signalsafetext.h"
#include "platform/x11/x11messagebox.h"
#include "stdext/thread.h"

// The handler may run inside malloc, or while another thread holds a lock:
// it builds the report in static buffers from facts prepared beforehand and
// writes it with plain system calls.

namespace {

constexpr int HandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::string_view ReportFileName = "/crashreport.log";
// Long enough for a full path on each of the deepest stack's frames.
constexpr size_t ReportCapacity = 1024 * 1024;
constexpr int AllocatorProbeMilliseconds = 2000;

std::atomic<bool> s_installed{false};
std::atomic<bool> s_handling{false};

// Every identity text handed out stays alive: a crash may read an older one.
std::atomic<const char*> s_identityLines{nullptr};
std::atomic<long> s_utcOffset{0};
char s_executablePath[PATH_MAX];

char s_report[ReportCapacity];
char s_folder[PATH_MAX];
char s_path[PATH_MAX + ReportFileName.size() + 1];
char s_line[sizeof(s_path) + 64];

std::mutex& providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<CrashIdentity()>& identityProvider()
{
    static std::function<CrashIdentity()> provider;
    return provider;
}

std::deque<std::string>& identityTexts()
{
    static std::deque<std::string> texts;
    return texts;
}

void prepareIdentity()
{
    std::lock_guard lock(providerMutex());
    CrashIdentity id;
    if (identityProvider())
        id = identityProvider()();
    if (id.compiler.empty())
        id.compiler = "gcc " __VERSION__;
    if (id.arch.empty())
        id.arch = "x64";
    if (id.buildDate.empty())
        id.buildDate = __DATE__;
    std::string text = fmt::format(
        "app name: {}\napp version: {}\nbuild compiler: {} - {}\nbuild date: {}\nbuild type: {}\nbuild revision: {} ({})\n",
        id.name, id.version, id.compiler, id.arch, id.buildDate, id.buildType, id.buildRevision, id.buildCommit);
    std::deque<std::string>& texts = identityTexts();
    if (texts.empty() || texts.back() != text) {
        texts.push_back(std::move(text));
        s_identityLines.store(texts.back().c_str(), std::memory_order_release);
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        s_utcOffset.store(local.tm_gmtoff, std::memory_order_relaxed);
}

void writeAll(int fd, std::string_view text, bool& written)
{
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            written = false;
            return;
        }
        text.remove_prefix(static_cast<size_t>(count));
    }
}

// Straight to the standard output, each line with one write(2): the logger
// may hand a line to the logic thread, and the process ends before that
// thread runs.
void writeLine(std::string_view first, std::string_view second = {})
{
    SignalSafeText line(s_line, sizeof(s_line));
    line << first << second << '\n';
    bool written = true;
    writeAll(STDOUT_FILENO, line.view(), written);
}

// The current folder's report file, or empty when the folder is gone.
std::string_view reportPath()
{
    // The system call itself: the library's getcwd falls back on code that
    // allocates for folders it cannot reach.
    const long length = ::syscall(SYS_getcwd, s_folder, sizeof(s_folder));
    if (length <= 0 || s_folder[0] != '/')
        return {};
    SignalSafeText path(s_path, sizeof(s_path));
    path << std::string_view(s_folder) << ReportFileName << '\0';
    if (path.size() == sizeof(s_path))
        return {};
    return {s_path, path.size() - 1};
}

// `logLine` is the report and the line break a log line adds, written at once.
void writeReport(std::string_view logLine)
{
    bool logged = true;
    writeAll(STDOUT_FILENO, logLine, logged);
    const std::string_view report = logLine.substr(0, logLine.size() - 1);

    const std::string_view path = reportPath();
    if (path.empty()) {
        writeLine("ERROR: Failed to get current directory for crash report");
        return;
    }
    const int fd = ::open(s_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    if (fd >= 0) {
        writeAll(fd, report, written);
        written = ::close(fd) == 0 && written;
    }
    if (!written) {
        writeLine("ERROR: Failed to save crash report to ", path);
        return;
    }
    writeLine("Crash report saved to file ", path);

    // Only a written report is announced. The box allocates: not while the
    // allocator's lock is held for good by a thread that died in it.
    if (x11::messageBoxesAllowed() && allocatorAnswers(AllocatorProbeMilliseconds)) {
        x11::showMessageBox("Application crashed",
                            fmt::format("The application has crashed.\n\nA crash report has been written to:\n{}", path),
                            0);
    }
}

void crashHandler(int signal, siginfo_t* info, void* context)
{
    // A fault while reporting must not report again: the default action ends it.
    if (!s_handling.exchange(true)) {
        const CrashFacts facts{s_identityLines.load(std::memory_order_acquire),
                               s_utcOffset.load(std::memory_order_relaxed), s_executablePath};
        SignalSafeText report(s_report, sizeof(s_report));
        appendCrashReport(report, signal, info, static_cast<const ucontext_t*>(context), facts);
        report.truncate(sizeof(s_report) - 1);
        report << '\n';
        writeReport(report.view());
    }

    std::signal(signal, SIG_DFL);
    // A fault comes back when the handler returns; a sent signal would not.
    ::raise(signal);
}

} // namespace

void installCrashHandler()
{
    if (s_installed.exchange(true))
        return;

    prepareIdentity();
    const std::string executable = g_platform.getExecutablePath();
    if (executable.size() < sizeof(s_executablePath))
        executable.copy(s_executablePath, executable.size());
    prepareCrashReport();
    // Room to report a stack overflow, where the thread's own stack is gone;
    // the threads the program starts make their own.
    stdext::install_signal_stack();

    struct sigaction action{};
    action.sa_sigaction = crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : HandledSignals)
        ::sigaction(signal, &action, nullptr);
}

void setCrashIdentityProvider(std::function<CrashIdentity()> provider)
{
    {
        std::lock_guard lock(providerMutex());
        identityProvider() = std::move(provider);
    }
    refreshCrashIdentity();
}

void refreshCrashIdentity()
{
    prepareIdentity();
}

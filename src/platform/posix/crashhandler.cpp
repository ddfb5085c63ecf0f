#include "platform/crashhandler.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include <dlfcn.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <limits.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/posix/elfsymbols.h"
#include "platform/platform.h"
#include "platform/x11/x11messagebox.h"
#include "stdext/demangle.h"
#include "stdext/string.h"
#include "stdext/thread.h"

namespace {

constexpr int HandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t MaxFrames = 128;

std::atomic<bool> s_installed{false};
std::atomic<bool> s_handling{false};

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

struct ExceptionKind
{
    const char* name;
    uint32_t code;
};

bool isStackOverflow(const void* faultAddress)
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return false;
    void* stackLow = nullptr;
    size_t stackSize = 0;
    size_t guardSize = 0;
    pthread_attr_getstack(&attributes, &stackLow, &stackSize);
    pthread_attr_getguardsize(&attributes, &guardSize);
    pthread_attr_destroy(&attributes);
    // A fault just below the stack's lowest page is a run over its end.
    const auto fault = reinterpret_cast<uintptr_t>(faultAddress);
    const auto low = reinterpret_cast<uintptr_t>(stackLow);
    const uintptr_t margin = std::max<uintptr_t>(guardSize, 64 * 1024);
    return fault + margin >= low && fault < low + 4096;
}

// The Windows exception each signal stands for, so reports read the same
// on every system.
ExceptionKind exceptionOf(int signal, const siginfo_t* info)
{
    switch (signal) {
    case SIGSEGV:
        if (isStackOverflow(info->si_addr))
            return {"Stack overflow", 0xC00000FD};
        return {"Access violation", 0xC0000005};
    case SIGBUS:
        if (info->si_code == BUS_ADRALN)
            return {"Datatype misalignment", 0x80000002};
        return {"In page error", 0xC0000006};
    case SIGILL:
        if (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
            return {"Privileged instruction", 0xC0000096};
        return {"Illegal instruction", 0xC000001D};
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return {"Integer divide by zero", 0xC0000094};
        case FPE_INTOVF: return {"Integer overflow", 0xC0000095};
        case FPE_FLTDIV: return {"Float divide by zero", 0xC000008E};
        case FPE_FLTOVF: return {"Float overflow", 0xC0000091};
        case FPE_FLTUND: return {"Float underflow", 0xC0000093};
        case FPE_FLTRES: return {"Float inexact result", 0xC000008F};
        case FPE_FLTINV: return {"Float invalid operation", 0xC0000090};
        case FPE_FLTSUB: return {"Array bounds exceeded", 0xC000008C};
        default: return {"Float invalid operation", 0xC0000090};
        }
    default:
        // An abort (an escaped C++ exception, a failed assertion) is no
        // hardware exception; Windows reports it as a fatal application exit.
        return {"Unknown exception", 0x40000015};
    }
}

std::string modulePath(const Dl_info& info)
{
    // The main program's entry carries the name it was started with.
    static const std::string self = g_platform.getExecutablePath();
    if ((!info.dli_fname || info.dli_fname[0] != '/') && !self.empty())
        return self;
    return info.dli_fname ? info.dli_fname : "Unknown";
}

std::string frameLine(size_t number, uintptr_t address, bool returnAddress)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname)
        return fmt::format("    {}: Unknown [0x{:016X}]\n", number, address);

    const std::string module = modulePath(info);
    // A return address may lie just past the end of a call that never returns.
    const uintptr_t lookup = returnAddress ? address - 1 : address;
    const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    const uintptr_t relative = elfsymbols::isRelocatable(module) ? lookup - base : lookup;

    std::string symbol;
    uintptr_t offset = 0;
    if (auto found = elfsymbols::findFunction(module, relative)) {
        symbol = found->name;
        offset = address - (elfsymbols::isRelocatable(module) ? base + found->start : found->start);
    } else if (info.dli_sname) {
        symbol = info.dli_sname;
        offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
    if (symbol.empty())
        return fmt::format("    {}: {} [0x{:016X}]\n", number, module, address);
    return fmt::format("    {}: {}({}+0x{:x}) [0x{:016X}]\n", number, module, stdext::demangleName(symbol.c_str()), offset,
                       address);
}

std::string backtraceText(uintptr_t faultingAddress)
{
    void* frames[MaxFrames];
    const int count = ::backtrace(frames, static_cast<int>(MaxFrames));
    // The walk starts in this handler; the report starts where the fault was.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == faultingAddress) {
            first = i;
            break;
        }
    }
    std::string text;
    for (int i = first; i < count; ++i)
        text += frameLine(static_cast<size_t>(i - first), reinterpret_cast<uintptr_t>(frames[i]), i != first);
    return text;
}

CrashIdentity identity()
{
    CrashIdentity result;
    {
        std::lock_guard lock(providerMutex());
        if (identityProvider())
            result = identityProvider()();
    }
    if (result.compiler.empty())
        result.compiler = "gcc " __VERSION__;
    if (result.arch.empty())
        result.arch = "x64";
    if (result.buildDate.empty())
        result.buildDate = __DATE__;
    return result;
}

std::string reportText(int signal, const siginfo_t* info, const ucontext_t* context)
{
    const auto address = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    const ExceptionKind kind = exceptionOf(signal, info);
    const CrashIdentity id = identity();
    std::string text = fmt::format(
        "== application crashed\napp name: {}\napp version: {}\nbuild compiler: {} - {}\nbuild date: {}\nbuild type: {}\n"
        "build revision: {} ({})\ncrash date: {}\nexception: {} (0x{:08X})\nexception address: 0x{:08X}\n  backtrace:\n",
        id.name, id.version, id.compiler, id.arch, id.buildDate, id.buildType, id.buildRevision, id.buildCommit,
        stdext::date_time_string("%b %d %Y %H:%M:%S"), kind.name, kind.code, address);
    text += backtraceText(address);
    text += '\n';
    return text;
}

// Straight to the standard output with write(2): the logger may hand a
// line to the logic thread, and the process ends before that thread runs.
void writeLine(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        rest.remove_prefix(static_cast<size_t>(written));
    }
}

void writeReport(const std::string& report)
{
    writeLine(report);

    char folder[PATH_MAX] = {};
    if (!::getcwd(folder, sizeof(folder))) {
        writeLine("ERROR: Failed to get current directory for crash report");
        return;
    }
    const std::string path = fmt::format("{}/crashreport.log", folder);
    std::FILE* file = std::fopen(path.c_str(), "a");
    bool written = false;
    if (file) {
        written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        writeLine(fmt::format("ERROR: Failed to save crash report to {}", path));
        return;
    }
    writeLine(fmt::format("Crash report saved to file {}", path));

    // Only a written report is announced.
    const std::string message = fmt::format("The application has crashed.\n\nA crash report has been written to:\n{}", path);
    if (x11::messageBoxesAllowed())
        x11::showMessageBox("Application crashed", message, 0);
}

void crashHandler(int signal, siginfo_t* info, void* context)
{
    // A fault while reporting must not report again: the default action ends it.
    if (!s_handling.exchange(true))
        writeReport(reportText(signal, info, static_cast<const ucontext_t*>(context)));

    std::signal(signal, SIG_DFL);
    // A fault comes back when the handler returns; a sent signal would not.
    ::raise(signal);
}

} // namespace

void installCrashHandler()
{
    if (s_installed.exchange(true))
        return;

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
    std::lock_guard lock(providerMutex());
    identityProvider() = std::move(provider);
}

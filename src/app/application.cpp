/*
 * Takes the process from start to end: init fills a ledger of named steps and starts them, poll
 * does one turn of the logic thread's work, deinit winds down scripts and dispatchers, and
 * terminate ends the ledger's steps. Steps end in reverse, so the place of a step in init also
 * decides what is still alive when it ends. A termination signal only sets a flag; the next poll
 * turns it into a close event, which asks the Lua handlers and may lead to exit. Deinit has to
 * come before terminate, since it still calls Lua.
 */
#include "app/application.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/graphicalapplication.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "modules/modulemanager.h"
#include "net/connection.h"
#include "net/proxymanager.h"
#include "platform/crashhandler.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "settings/configmanager.h"

#ifndef KVN_BUILD_TYPE
#define KVN_BUILD_TYPE "unknown"
#endif

namespace {

// Lock-free, so the signal handler may touch them.
std::atomic<bool> s_signalAccepted{false};
std::atomic<bool> s_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void installSignalHandler(int signal, void (*handler)(int))
{
    // The flags stay zero, so without SA_RESTART a blocking call cut short by the signal can
    // return EINTR. SIG_DFL also passes through here, to restore the default on shutdown.
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}

Application::~Application() = default;

std::string Application::getBuildDate()
{
    return __DATE__;
}

std::string Application::getBuildType()
{
    return KVN_BUILD_TYPE;
}

std::string Application::getBuildCompiler()
{
    return "gcc " __VERSION__;
}

// Skips the program name and puts a space before each option: {"client", "-a", "b"} gives " -a b",
// and the name alone gives an empty string.
std::string Application::joinStartupOptions(const std::vector<std::string>& args)
{
    std::string options;
    for (size_t i = 1; i < args.size(); ++i)
        options.append(" ").append(args[i]);
    return options;
}

std::string Application::maskStartupOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> masked(args);
    // Stops one short of the end, because a last "--encrypt" has no value after it. Masking moves
    // the index onto the value, so the value is not itself read as an option.
    for (size_t i = 1; i + 1 < masked.size(); ++i) {
        if (masked[i] == "--encrypt")
            masked[++i] = "***";
    }
    return joinStartupOptions(masked);
}

void Application::setName(std::string_view name)
{
    g_appIdentity.setName(name);
    // The crash report names the application from what it read last.
    refreshCrashIdentity();
}

void Application::init(std::vector<std::string>& args, ApplicationContext* context)
{
    m_context.reset(context);

    // Nothing to start here; standing first in the ledger makes the file system the last thing to
    // end.
    m_startup.add({"file system", nullptr, [] { g_resources.terminate(); }});
    m_startup.add({"signals",
                   [] {
                       installSignalHandler(SIGINT, exitSignalHandler);
                       installSignalHandler(SIGTERM, exitSignalHandler);
                   },
                   [] {
                       installSignalHandler(SIGTERM, SIG_DFL);
                       installSignalHandler(SIGINT, SIG_DFL);
                   }});
    m_startup.add({"crash report",
                   [] {
                       setCrashIdentityProvider([] {
                           return CrashIdentity{g_appIdentity.getName(), getVersion(), getBuildCompiler(), getBuildArch(),
                                                getBuildDate(), getBuildType(), getBuildRevision(), getBuildCommit()};
                       });
                       installCrashHandler();
                   },
                   nullptr});
    // Shut down by deinit, which drains them while Lua still runs.
    m_startup.add({"dispatchers",
                   [] {
                       g_dispatcher.init();
                       g_drawDispatcher.init();
                       g_mainDispatcher.init();
                   },
                   nullptr});
    // Holds args by reference, which is sound because the step is started by m_startup.init()
    // below, before this function returns.
    m_startup.add({"start options", [this, &args] { takeStartupOptions(args); }, nullptr});
    m_startup.add({"configurations", [] { g_configs.init(); }, [] { g_configs.terminate(); }});
    m_startup.add({"lua",
                   [this] {
                       g_lua.init();
                       if (m_luaApiRegistration)
                           m_luaApiRegistration();
                   },
                   [] { g_lua.closeLuaState(); }});
    m_startup.add({"proxies", [] { g_proxy.init(); }, [] { g_proxy.terminate(); }});
    m_startup.add({"game connections", nullptr, [] { Connection::terminate(); }});
    // The added steps come after Lua's, so they start with Lua running and end before its state is
    // closed.
    addStartupSteps(m_startup);
    m_startup.init();
}

void Application::takeStartupOptions(const std::vector<std::string>& args)
{
    const std::string startupOptions = joinStartupOptions(args);
    if (!startupOptions.empty())
        g_logger.info("Startup options: {}", maskStartupOptions(args));
    // Kept unmasked, unlike the logged line; getStartupOptions returns the real values.
    m_startupOptions = startupOptions;
    m_startupArgs = args;

    if (m_startupOptions.find("-mobile") != std::string::npos)
        g_platform.setDevice({Platform::Mobile, Platform::Android});
}

void Application::deinit()
{
    beforeDeinit();
    g_lua.callGlobalField("g_app", "onTerminate");

    // The first poll runs what onTerminate queued, the second gives a turn to what those events
    // queued. Modules are unloaded only afterwards, while the Lua state is still open.
    poll();
    pollCore();

    g_drawDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_mainDispatcher.shutdown();

    g_modules.unloadModules();
    g_modules.clear();

    g_lua.collectGarbage();
}

void Application::terminate()
{
    m_startup.terminate();
    m_terminated.store(true, std::memory_order_release);
}

void Application::takeSignalledClose()
{
    // Reads and clears the flag in one step, so a request arriving at the same moment is either
    // taken now or left for the next poll.
    if (s_closeRequested.exchange(false, std::memory_order_acq_rel))
        g_dispatcher.addEvent([] { g_app.close(); });
}

void Application::poll()
{
    beforePoll();
    pollCore();
    afterPoll();
}

void Application::pollCore()
{
    g_clock.update();
    takeSignalledClose();
    // Connections are polled on both sides of the events, so what the events did with them need
    // not wait for the next turn.
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
    g_clock.update();
}

bool Application::exit()
{
    const bool result = g_lua.callGlobalField<bool>("g_app", "onExit");
    m_stopping.store(true, std::memory_order_release);
    return result;
}

// A true result has two sources: onClose refused and the application goes on, or onExit answered
// true and it is stopping all the same.
bool Application::close()
{
    onClosing(true);
    bool refused = g_lua.callGlobalField<bool>("g_app", "onClose");
    if (!refused)
        refused = exit();
    onClosing(false);
    return refused;
}

bool Application::restart()
{
    g_lua.callGlobalField("g_app", "onRestart");
    // argv[0] comes from the spawn itself; the rest follow in order.
    const std::vector<std::string> args(m_startupArgs.size() > 1 ? m_startupArgs.begin() + 1 : m_startupArgs.end(),
                                        m_startupArgs.end());
    const std::string program = g_resources.getExecutablePath().string();
    // Without a new process, exiting would leave the user with no client.
    if (!g_platform.spawnProcess(program, args)) {
        g_logger.error("Unable to restart: cannot start '{}': {}", program, std::strerror(errno));
        return false;
    }
    return exit();
}

// Takes one signal per process: s_signalAccepted is not cleared again, so a second Ctrl+C queues
// no second close.
void Application::exitSignalHandler(int signal)
{
    if (signal != SIGINT && signal != SIGTERM)
        return;
    if (s_signalAccepted.load(std::memory_order_acquire) || g_app.isStopping() || g_app.isTerminated())
        return;
    s_signalAccepted.store(true, std::memory_order_release);
    s_closeRequested.store(true, std::memory_order_release);
}

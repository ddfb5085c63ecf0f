#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/startupledger.h"
#include "core/appidentity.h"

// What main hands to the application at start; the application owns it.
class ApplicationContext
{
public:
    virtual ~ApplicationContext() = default;
};

// The process-wide application: identity, build facts, start options and
// the lifecycle that main and the frame loop drive. Lua sees it as g_app.
class Application
{
public:
    Application() = default;
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The lifecycle's phases are fixed; an application adds to them through
    // the hooks below. init starts the steps of the start-up ledger (the
    // base's, then those addStartupSteps adds); terminate ends them in
    // reverse order.
    void init(std::vector<std::string>& args, ApplicationContext* context);
    void deinit();
    void terminate();
    virtual void run() = 0;
    // The logic thread's poll: beforePoll, the core poll, afterPoll.
    void poll();
    // Raises onExit and stops the frame loop; the handler's answer is returned
    // but does not prevent stopping.
    bool exit();
    // Raises onClose; true from the handler refuses (and is returned).
    bool close();
    bool restart();

    // The ledger; the program adds its own steps after init and starts them.
    StartupLedger& getStartup() { return m_startup; }

    // The names live in g_appIdentity, where the services read them.
    void setName(std::string_view name);
    void setCompactName(std::string_view compactName) { g_appIdentity.setCompactName(compactName); }
    void setOrganizationName(std::string_view organizationName) { g_appIdentity.setOrganizationName(organizationName); }

    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    bool isStopping() const { return m_stopping.load(std::memory_order_acquire); }
    bool isTerminated() const { return m_terminated.load(std::memory_order_acquire); }
    // What the process ends with: 0, or 1 when the run ended on a failure
    // such as the loss of the display.
    int getExitStatus() const { return m_exitStatus.load(std::memory_order_acquire); }
    std::string getName() const { return g_appIdentity.getName(); }
    std::string getCompactName() const { return g_appIdentity.getCompactName(); }
    std::string getOrganizationName() const { return g_appIdentity.getOrganizationName(); }
    const std::string& getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }
    ApplicationContext* getContext() const { return m_context.get(); }

    static std::string getVersion() { return "4.x"; }
    static std::string getOs() { return "linux"; }
    static std::string getBuildArch() { return "x64"; }
    static std::string getBuildCommit() { return "desenv"; }
    static std::string getBuildRevision() { return "0.000"; }
    static std::string getBuildDate();
    static std::string getBuildType();
    static std::string getBuildCompiler();

    // The start options as the log shows them: the value after "--encrypt"
    // is a password and appears as "***".
    static std::string maskStartupOptions(const std::vector<std::string>& args);
    static std::string joinStartupOptions(const std::vector<std::string>& args);

    // Signal context: only marks the request; poll() turns it into close.
    static void exitSignalHandler(int signal);

    // Registers the framework's Lua interface right after init() starts the
    // Lua state. The Lua interface sits above the application, so the
    // program installs it before init().
    void setLuaApiRegistration(std::function<void()> registration) { m_luaApiRegistration = std::move(registration); }

protected:
    // Hooks of the phases.
    virtual void addStartupSteps(StartupLedger&) {}
    virtual void beforeDeinit() {}
    virtual void beforePoll() {}
    virtual void afterPoll() {}
    // Around the handling of a close request: true before, false after.
    virtual void onClosing(bool) {}

    // Logic thread: a close asked for by a signal since the last poll.
    void takeSignalledClose();

    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_exitStatus{0};

    std::unique_ptr<ApplicationContext> m_context;
    std::function<void()> m_luaApiRegistration;

private:
    // Clock, signalled close, game connections and g_dispatcher.
    void pollCore();
    void takeStartupOptions(const std::vector<std::string>& args);

    StartupLedger m_startup;
};

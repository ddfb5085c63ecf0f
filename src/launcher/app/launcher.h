#pragma once

// The launcher's program flow outside its window: the command line, one
// running instance, the game folder, the log, the update task and the
// state it publishes to the window, the user's texts for failures,
// starting the game and restarting after a self-update.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/updater/error.h"

namespace vask {

// The build's choices; the tests' build of the program brings its own.
struct LauncherSettings
{
    std::vector<std::string> bases;
    std::string exeName;
    std::string siteUrl;
};

inline constexpr const char* BoxTitle = "Vask Launcher";
inline constexpr const char* SubFolderName = "Vask Doriruz Vidida";
inline constexpr const char* LogName = "launcher.log";
inline constexpr int64_t LogLimit = 262144;

enum class BoxIcon { Information, Question, Error };
enum class BoxAnswer { Ok, Yes, No };

// What the flow needs of the desktop: message boxes and the main window's
// private messages. The window thread implements it.
class Shell
{
public:
    virtual ~Shell() = default;
    // A modal box titled "Vask Launcher"; with `yesNo` it asks. `owned`
    // puts it over the main window.
    virtual BoxAnswer msgBox(const std::string& text, BoxIcon icon, bool yesNo, bool owned) = 0;
    // Posts a private message to the main window; safe from any thread.
    virtual void post(int message) = 0;
    // Destroys the main window, which ends the message loop.
    virtual void destroyMain() = 0;
};

inline constexpr int RefreshMessage = 0x8001;
inline constexpr int PlayMessage = 0x8002;

enum Phase { Working = 0, Ready = 1, Failed = 2, Restart = 3 };

// What the update task publishes, copied by the window thread.
struct SharedState
{
    std::string status;
    std::string news;
    int progress{0};
    int phase{Working};
    bool playAllowed{false};
};

bool LooksLikeGame(const std::string& folder, const std::string& exeName);
bool OnlyLauncherIn(const std::string& folder, const std::string& ownPath);
std::string friendly(const Error& error);

class Launcher
{
public:
    explicit Launcher(LauncherSettings settings);

    // Reads the command line; "--updated" and "--auto", others ignored.
    void readArguments(int argc, char** argv);
    // Takes the per-user instance lock. False when another instance holds
    // it and this one was not started by its update.
    bool takeInstanceLock();
    void releaseInstanceLock();
    // Finds the own path and chooses the game folder, asking before a
    // fresh install; false when the user declined.
    bool chooseGameFolder(Shell& shell);
    // Makes the game folder and starts the log; false with the fatal text.
    bool prepareGameFolder(std::string& failure);

    void startWorker();
    void worker();
    void setStatus(const std::string& text);
    void setProg(double fraction);
    void requestRefresh();
    // The shared state as the refresh takes it (clears the pending flag).
    SharedState takeState();
    void setStatusNow(const std::string& text);

    void play();
    void restartSelf();
    void logLine(const std::string& text);

    bool running() const { return m_running.load() != 0; }
    bool autoPlay() const { return m_auto; }
    bool updated() const { return m_updated; }
    bool freshInstall() const { return m_freshInstall; }
    const std::string& gameFolder() const { return m_gameFolder; }
    const std::string& ownPath() const { return m_ownPath; }
    const LauncherSettings& settings() const { return m_settings; }
    std::string exeName() const;
    void setShell(Shell* shell) { m_shell = shell; }
    // The lock file's path for this user.
    static std::string lockPath();

private:
    void fail(const Error& error);

    LauncherSettings m_settings;
    bool m_updated{false};
    bool m_auto{false};
    std::string m_ownPath;
    std::string m_launcherFolder;
    std::string m_gameFolder;
    bool m_subFolder{false};
    bool m_freshInstall{false};
    std::string m_logPath;
    int m_lockFd{-1};
    Shell* m_shell{nullptr};

    mutable std::mutex m_mutex;
    SharedState m_state;
    std::string m_exeName;
    std::atomic<int> m_running{0};
    std::atomic<int> m_refreshPending{0};
};

} // namespace vask

#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace privatedisplay {

// The server's screen is the one the test run's shared display has.
inline constexpr const char* Screen = "1280x720x24";
// Only a broken server takes this long; a loaded machine takes seconds.
inline constexpr int StartLimitMs = 60000;

class PrivateServer
{
public:
    PrivateServer() { start({}); }
    // With arguments for the server after the test run's own, such as
    // "-extension" "GLX" for a display without OpenGL.
    explicit PrivateServer(const std::vector<std::string>& extra) { start(extra); }
    ~PrivateServer() { stop(SIGTERM); }

    // Ends the server with `signal` and waits for it, as when a display goes
    // away under its clients.
    void stop(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
        m_pid = -1;
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const std::string& display() const { return m_display; }

private:
    void start(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", Screen, "-nolisten", "tcp", "-noreset"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server must not outlive a test process that crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            // The server writes its display number here once it accepts clients.
            ::dup2(fds[1], 3);
            // No reset when the last client leaves: state survives between steps.
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, StartLimitMs) > 0) {
            const ssize_t count = ::read(fds[0], &c, 1);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (c == '\n' && !number.empty())
            m_display = ":" + number;
    }

    pid_t m_pid{-1};
    std::string m_display;
};

} // namespace privatedisplay

// Moves this test process onto an X server of its own, started once and
// stopped when the process ends, and points DISPLAY at it for the process
// and the tools it runs. Test processes run side by side: on one shared
// server they take each other's keyboard focus, cover each other's windows
// and see the server reset between them. Without DISPLAY (no display at
// all) nothing starts. False when there is no display to use.
inline bool usePrivateDisplay()
{
    const char* shared = std::getenv("DISPLAY");
    if (!shared || !*shared)
        return false;
    static privatedisplay::PrivateServer server;
    if (server.display().empty())
        return false;
    ::setenv("DISPLAY", server.display().c_str(), 1);
    return true;
}

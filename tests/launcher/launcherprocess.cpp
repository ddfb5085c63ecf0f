/*
 * Starts the launcher as a child process and lets a test act on its windows through xdotool and
 * Xlib. A test constructs a LauncherProcess, passes its pid to findWindow, and uses the returned
 * id with the input and pixel helpers. Each Xlib helper opens its own connection to whatever
 * DISPLAY names at that moment. SizedDisplay changes DISPLAY for the whole test process, so it has
 * to exist before the launcher starts and outlive it.
 */
#include "launcherprocess.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "common/files.h"
#include "common/waitfor.h"
#include "launcher/app/process.h"

extern char** environ;

namespace launchertest {

namespace {

// Returns what the command writes to its standard output, or an empty string when the pipe cannot
// be opened. The command goes through the shell, so callers quote arguments that hold spaces.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t got = std::fread(buffer, 1, sizeof(buffer), pipe))
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// A connection for the length of one helper call, closed on every way out of its scope.
struct Connection
{
    Display* display = XOpenDisplay(nullptr);
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

} // namespace

LauncherProcess::LauncherProcess(const std::string& folder, const std::vector<std::string>& bases, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment)
{
    m_path = folder + "/Vask Launcher";
    // A copy already there is kept, so a later start in the same folder runs the launcher as an
    // earlier run left it, self-update included.
    if (!std::filesystem::exists(m_path)) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(LAUNCHER_UNDER_TEST, m_path);
    }
    // Lies beside the folder and not in it, where it would count as a foreign file. The process id
    // and the object's address keep the files of launchers running side by side apart.
    m_errors = folder + "/../launcher-errors-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    std::string joined;
    // The test program splits this list at spaces, so a base cannot contain one.
    for (const std::string& base : bases)
        joined += base + " ";
    std::map<std::string, std::string> variables = environment;
    variables["VASK_TEST_BASES"] = joined;
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Inherited variables that the test sets itself are left out. Otherwise the name would
        // appear twice and getenv would find the inherited value first.
        if (!variables.count(text.substr(0, text.find('='))))
            entries.push_back(text);
    }
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // An array of char* owns no text, so the string lists behind both arrays stay alive and
    // unchanged until the spawn.
    std::vector<char*> envp = vask::execArray(entries);
    std::vector<std::string> argumentCopies = {m_path};
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = vask::execArray(argumentCopies);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child begins outside the game folder, so a test that finds the game running there knows
    // the launcher chose that directory itself. The change happens before the program is loaded,
    // which is why the folder has to be an absolute path.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawn(&m_pid, m_path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
}

LauncherProcess::~LauncherProcess()
{
    // A negative status means the child has not been reaped, so the pid is still its own. Once
    // wait() has reaped it, the system may give the number to another process.
    if (m_status < 0 && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::unlink(m_errors.c_str());
}

int LauncherProcess::wait(std::chrono::milliseconds limit)
{
    // A child can be reaped only once, so later calls answer from the stored status.
    if (m_status >= 0)
        return m_status;
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit);
    if (!ended)
        return -1;
    // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137. No
    // outcome can be mistaken for the -1 of a timeout.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
}

std::string LauncherProcess::errors() const
{
    return readFile(m_errors);
}

unsigned long findWindow(pid_t pid, const std::string& title, std::chrono::milliseconds limit)
{
    unsigned long found = 0;
    waitFor([&] {
        // xdotool takes the name as a regular expression, so the anchors make the match exact. The
        // --all option demands that pid and title both fit; without it either would do.
        const std::string out = run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$' 2>/dev/null");
        // Reads the first id of the list. Empty output gives 0, which keeps the wait going.
        found = std::strtoul(out.c_str(), nullptr, 10);
        return found != 0;
    }, limit);
    return found;
}

bool windowExists(unsigned long window)
{
    Connection connection;
    XWindowAttributes attributes;
    // Xlib's default handler ends the process on an error, and asking about a destroyed window is
    // one. The replacement stays in force for the rest of the test process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A window that still exists but is unmapped counts as gone.
    return XGetWindowAttributes(connection.display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void pressKey(unsigned long window, const std::string& key)
{
    // The key goes to whatever holds the focus, so the focus is set first and --sync waits until
    // it has moved.
    run("xdotool windowfocus --sync " + std::to_string(window) + " key " + key);
}

void askToClose(unsigned long window)
{
    Connection connection;
    // A WM_DELETE_WINDOW message leaves the decision to the program, which can ask a question
    // first. Destroying the window from here would bypass that.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection.display, window, False, NoEventMask, &event);
    XFlush(connection.display);
}

void click(unsigned long window, int x, int y)
{
    run("xdotool mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

std::pair<int, int> windowSize(unsigned long window)
{
    Connection connection;
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection.display, window, &attributes);
    return {attributes.width, attributes.height};
}

uint32_t pixelAt(unsigned long window, int x, int y)
{
    Connection connection;
    XImage* image = XGetImage(connection.display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xffffffff;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Drops the bits above the 24 of colour. No real pixel can then equal the 0xffffffff that
    // stands for a failed read.
    return static_cast<uint32_t>(value & 0xffffff);
}

int lightRows(unsigned long window, int x, int y, int width, int height, int floor)
{
    Connection connection;
    XImage* image = XGetImage(connection.display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int first = -1, last = -1;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            const int r = static_cast<int>((value >> 16) & 255), g = static_cast<int>((value >> 8) & 255), b = static_cast<int>(value & 255);
            // All three channels have to pass, so a strong but coloured pixel does not count. One
            // such pixel settles the row.
            if (r > floor && g > floor && b > floor) {
                if (first < 0)
                    first = row;
                last = row;
                break;
            }
        }
    }
    XDestroyImage(image);
    // Measures from the first light row to the last, gaps included: rows 9 to 20 give 20 - 9 + 1 =
    // 12.
    return first < 0 ? 0 : last - first + 1;
}

SizedDisplay::SizedDisplay(const std::string& screen)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // With -displayfd the server picks a free display number and writes it to descriptor 3 once it
    // is ready, so reading it also waits for the start. The -noreset option keeps properties of
    // the root window after the last client leaves.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv = vask::execArray(arguments);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is closed by now, so a server that dies early ends the read instead
    // of blocking it.
    std::string number;
    char c = 0;
    while (spawned == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    // DISPLAY has not been touched yet, so a failed start leaves the environment as it was and
    // started() false.
    if (number.empty())
        return;
    if (const char* previous = std::getenv("DISPLAY"))
        m_previous = previous;
    m_display = ":" + number;
    ::setenv("DISPLAY", m_display.c_str(), 1);
}

SizedDisplay::~SizedDisplay()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Restores DISPLAY only if the constructor changed it.
    if (!m_display.empty())
        ::setenv("DISPLAY", m_previous.c_str(), 1);
}

bool fileContains(const std::string& path, const std::string& text, std::chrono::milliseconds limit)
{
    return waitFor([&] { return readFile(path).find(text) != std::string::npos; }, limit);
}

} // namespace launchertest

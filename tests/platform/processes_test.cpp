/*
 * Checks how g_platform finds and kills processes through the X windows they own. Forked children
 * stand in for other programs, and createClaimingWindow publishes the class, process id and
 * machine name that the lookup has to judge. Each child ends only by SIGKILL and is reaped by its
 * test. The fixture skips without a display and otherwise moves to a private server first.
 */
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/platform.h"
#include "common/waitfor.h"
#include "common/privatedisplay.h"

namespace {

// A top-level window of the given class that claims the given process and
// machine, on its own connection.
Window createClaimingWindow(Display* display, const std::string& windowClass, long pid, const char* machine)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // The same string serves as instance and class name. Xlib wants non-const pointers here but
    // only reads them.
    XClassHint hint{const_cast<char*>(windowClass.c_str()), const_cast<char*>(windowClass.c_str())};
    XSetClassHint(display, window, &hint);
    XTextProperty host{};
    char* hostName = const_cast<char*>(machine);
    XStringListToTextProperty(&hostName, 1, &host);
    XSetWMClientMachine(display, window, &host);
    XFree(host.value);
    // Xlib takes format 32 data as an array of long, whatever the size of long, hence the type of
    // pid.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    // Waits until the server has handled everything; a caller that then only pauses would never
    // flush its requests. The window lasts as long as the connection, so the caller must keep that
    // open.
    XSync(display, False);
    return window;
}

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    return host;
}

class ProcessWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        // Others' windows and server resets stay out of the window list.
        ASSERT_TRUE(usePrivateDisplay());
    }
};

} // namespace

TEST_F(ProcessWindows, FindsAndKillsTheOwnerOfAWindowClass)
{
    const std::string windowClass = "KvnProbe" + std::to_string(::getpid());
    EXPECT_FALSE(g_platform.isProcessRunning(windowClass));
    EXPECT_FALSE(g_platform.killProcess(windowClass));

    const pid_t child = ::fork();
    if (child == 0) {
        // Opened after the fork, so parent and child do not share one connection.
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            ::_exit(2);
        createClaimingWindow(display, windowClass, ::getpid(), hostName().c_str());
        for (;;)
            ::pause();
    }
    ASSERT_TRUE(waitFor([&] { return g_platform.isProcessRunning(windowClass); }));
    // The class must match as a whole; its tail alone finds nothing.
    EXPECT_FALSE(g_platform.isProcessRunning(windowClass.substr(1)));

    EXPECT_TRUE(g_platform.killProcess(windowClass));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The server drops a dead client's windows a little later, hence the wait.
    EXPECT_TRUE(waitFor([&] { return !g_platform.isProcessRunning(windowClass); }));
}

TEST_F(ProcessWindows, AWindowOfAnotherMachineCannotNameALocalProcess)
{
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        for (;;)
            ::pause();
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::string windowClass = "KvnRemote" + std::to_string(::getpid());
    createClaimingWindow(display, windowClass, bystander, "elsewhere.invalid");

    // Finding goes by class alone, but killing also needs the window's machine to be this one.
    EXPECT_TRUE(g_platform.isProcessRunning(windowClass));
    EXPECT_FALSE(g_platform.killProcess(windowClass));
    // 0 from WNOHANG means the child is still running, so nothing killed it.
    EXPECT_EQ(::waitpid(bystander, nullptr, WNOHANG), 0);

    XCloseDisplay(display);
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
}

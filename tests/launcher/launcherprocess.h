#pragma once

// The launcher program run as a child process in a folder the test
// prepares, on the test's display, with the update server's bases the
// test gives; and the few ways a person deals with its windows.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace launchertest {

class LauncherProcess
{
public:
    // Copies the program into `folder` as "Vask Launcher" (once) and starts it.
    LauncherProcess(const std::string& folder, const std::vector<std::string>& bases, const std::vector<std::string>& arguments = {},
                    const std::map<std::string, std::string>& environment = {});
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit code once the program ended within the limit, else -1.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // What it wrote to its standard error so far.
    std::string errors() const;
    const std::string& path() const { return m_path; }

private:
    pid_t m_pid{-1};
    std::string m_path;
    std::string m_errors;
    int m_status{-1};
};

// The first window of the process with exactly this title, waiting for it;
// 0 when none shows within the limit.
unsigned long findWindow(pid_t pid, const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(30));
bool windowExists(unsigned long window);
void pressKey(unsigned long window, const std::string& key);
// Asks the window to close, as a window manager's close button does.
void askToClose(unsigned long window);
// Clicks at the point of the window.
void click(unsigned long window, int x, int y);
// The window's size.
std::pair<int, int> windowSize(unsigned long window);
// The colour of one pixel of the window, as 0xRRGGBB.
uint32_t pixelAt(unsigned long window, int x, int y);

// An X server with a screen of the size, which DISPLAY names while it runs.
class SizedDisplay
{
public:
    explicit SizedDisplay(const std::string& screen);
    ~SizedDisplay();
    SizedDisplay(const SizedDisplay&) = delete;
    SizedDisplay& operator=(const SizedDisplay&) = delete;
    bool started() const { return !m_display.empty(); }

private:
    pid_t m_pid{-1};
    std::string m_display;
    std::string m_previous;
};

// The height of the rows of the window's area that hold a pixel lighter
// than `floor` in every channel (a white text on a darker face).
int lightRows(unsigned long window, int x, int y, int width, int height, int floor = 200);

// Waits until the file holds the text.
bool fileContains(const std::string& path, const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace launchertest

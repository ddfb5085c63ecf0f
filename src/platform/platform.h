#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the program asks of the operating system outside the window: the
// device it runs as, files by native path, processes, the desktop shell and
// system facts. Every operation may be called from any thread.
class Platform
{
public:
    enum DeviceType : int32_t
    {
        DeviceUnknown = 0,
        Desktop = 1,
        Mobile = 2,
        Browser = 3,
        Console = 4
    };

    enum OperatingSystem : int32_t
    {
        OsUnknown = 0,
        Windows = 1,
        Linux = 2,
        macOS = 3,
        Android = 4,
        iOS = 5
    };

    struct Device
    {
        DeviceType type{Desktop};
        OperatingSystem os{Linux};

        bool operator==(const Device&) const = default;
    };

    // Replaces the list with the process's own arguments (program path
    // first); keeps it when they cannot be read.
    void init(std::vector<std::string>& args);

    Device getDevice() const { return m_device; }
    void setDevice(Device device) { m_device = device; }
    bool isDesktop() const { return m_device.type == Desktop; }
    bool isMobile() const { return m_device.type == Mobile; }
    bool isBrowser() const { return m_device.type == Browser; }
    bool isConsole() const { return m_device.type == Console; }

    // 0 stands for the current device's value; a value without a name gives "".
    std::string getDeviceShortName(DeviceType type = DeviceUnknown) const;
    std::string getOsShortName(OperatingSystem os = OsUnknown) const;
    // Exact, case-sensitive; 0 when no name matches.
    DeviceType getDeviceTypeByName(std::string_view shortName) const;
    OperatingSystem getOsByName(std::string_view shortName) const;

    // Starts the program with the arguments as given (no shell); the child
    // is reaped in the background. False, with errno set, when it could not
    // be started.
    bool spawnProcess(std::string process, const std::vector<std::string>& args);
    int getProcessId() const;
    // Look for a top-level window whose WM_CLASS class is `name`.
    bool isProcessRunning(std::string_view name) const;
    bool killProcess(std::string_view name);

    bool copyFile(std::string from, std::string to);
    bool fileExists(std::string file) const;
    bool removeFile(std::string file);
    // Last write as 100-ns ticks since 1601-01-01 UTC; 0 when unreadable.
    int64_t getFileModificationTime(std::string file) const;
    // Absolute path of the running program's file; "" when unreadable.
    std::string getExecutablePath() const;

    bool openUrl(std::string url, bool now = false);
    bool openDir(std::string path, bool now = false);

    std::string getCPUName() const;
    double getTotalSystemMemory() const;
    double getMemoryUsage() const;
    std::string getOSName() const;
    std::string getTempPath() const;
    std::string getCurrentDir() const;

    std::string traceback(std::string_view where, int level = 1, int maxDepth = 32) const;

private:
    Device m_device;
};

extern Platform& g_platform;

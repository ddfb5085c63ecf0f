/*
 * Reads facts about the machine and this process from /proc, the os-release files and system
 * calls. Each query reads its source afresh and keeps no state. One that finds nothing returns an
 * empty string or 0.0, except the system name, which falls back to "Linux".
 */
#include "platform/platform.h"

#include <fstream>
#include <string>
#include <string_view>

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "stdext/string.h"

namespace {

std::string osReleaseValue(const char* file, std::string_view key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The "=" must follow the key directly, so looking for "NAME" accepts neither
        // "PRETTY_NAME=" nor a longer key that merely starts with it.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            return stdext::unquoted(stdext::trimmed(std::string_view(line).substr(key.size() + 1)));
    }
    return {};
}

} // namespace

std::string Platform::getCPUName() const
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The file repeats its block for every logical processor; the first "model name" is enough.
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && stdext::trimmed(std::string_view(line).substr(0, colon)) == "model name")
            return stdext::trimmed(std::string_view(line).substr(colon + 1));
    }
    return {};
}

double Platform::getTotalSystemMemory() const
{
    struct sysinfo info{};
    if (::sysinfo(&info) != 0)
        return 0.0;
    // totalram counts units of mem_unit bytes. Both become double before the product, so it cannot
    // overflow an integer.
    return static_cast<double>(info.totalram) * static_cast<double>(info.mem_unit);
}

double Platform::getMemoryUsage() const
{
    // The resident set is Linux's counterpart of the working set.
    std::ifstream in("/proc/self/statm");
    long long totalPages = 0;
    long long residentPages = 0;
    if (!(in >> totalPages >> residentPages))
        return 0.0;
    // statm counts pages: 2560 resident pages of 4096 bytes are 10485760 bytes.
    return static_cast<double>(residentPages) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::string Platform::getOSName() const
{
    // Built only from facts that survive a kernel update: callers derive
    // stable keys from this text.
    std::string name;
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        name = osReleaseValue(file, "PRETTY_NAME");
        if (name.empty())
            name = osReleaseValue(file, "NAME");
        if (!name.empty())
            break;
    }
    if (name.empty())
        name = "Linux";

    struct utsname uts{};
    if (::uname(&uts) == 0) {
        const std::string_view machine = uts.machine;
        // Matches i386 to i686 by their first character and last two; a machine name outside these
        // patterns adds no suffix.
        if (machine == "x86_64" || machine == "aarch64")
            name += ", 64-bit";
        else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
            name += ", 32-bit";
    }
    return name;
}

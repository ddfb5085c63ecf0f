/*
 * Translates device and system codes to short names and back through two constant tables, and
 * formats a one-entry trace text. Both directions search the same table, so a new name needs a
 * single entry.
 */
#include "platform/platform.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/global.h"

namespace
{
    Global<Platform> s_platform;
}

// constinit binds the reference before any dynamic initialisation runs.
constinit Platform& g_platform = s_platform.object;

namespace {

// Browser has no entry: its name comes out empty, and "browser" reads back as DeviceUnknown.
constexpr std::array<std::pair<Platform::DeviceType, std::string_view>, 3> DeviceNames{{
    {Platform::Desktop, "desktop"},
    {Platform::Mobile, "mobile"},
    {Platform::Console, "console"},
}};

constexpr std::array<std::pair<Platform::OperatingSystem, std::string_view>, 5> OsNames{{
    {Platform::Windows, "windows"},
    {Platform::Linux, "linux"},
    {Platform::macOS, "macos"},
    {Platform::Android, "android"},
    {Platform::iOS, "ios"},
}};

template<typename Table, typename Value>
std::string nameOf(const Table& table, Value value)
{
    for (const auto& [key, name] : table)
        if (key == value)
            return std::string(name);
    return {};
}

// Value comes first so that callers can name it and leave Table to be deduced. Without a match the
// result is zero, the unknown code in both enums.
template<typename Value, typename Table>
Value valueOf(const Table& table, std::string_view name)
{
    for (const auto& [key, shortName] : table)
        if (shortName == name)
            return key;
    return Value{};
}

} // namespace

std::string Platform::getDeviceShortName(DeviceType type) const
{
    return nameOf(DeviceNames, type == DeviceUnknown ? m_device.type : type);
}

std::string Platform::getOsShortName(OperatingSystem os) const
{
    return nameOf(OsNames, os == OsUnknown ? m_device.os : os);
}

Platform::DeviceType Platform::getDeviceTypeByName(std::string_view shortName) const
{
    return valueOf<DeviceType>(DeviceNames, shortName);
}

Platform::OperatingSystem Platform::getOsByName(std::string_view shortName) const
{
    return valueOf<OperatingSystem>(OsNames, shortName);
}

// Only the given place is reported; the level and depth arguments have no effect.
std::string Platform::traceback(std::string_view where, int, int) const
{
    return fmt::format("\nat:\n\t[C++]: {}", where);
}

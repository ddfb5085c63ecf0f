/*
 * Converts a device to and from a Lua table whose fields hold the numeric enum values.
 */
#include "platform/luadevicecasts.h"

#include "lua/luavaluecasts.h"

using luainternal::readIntField;
using luainternal::setIntField;

int push_luavalue(const Platform::Device& device)
{
    g_lua.createTable(0, 2);
    setIntField("type", device.type);
    setIntField("os", device.os);
    return 1;
}

bool luavalue_cast(int index, Platform::Device& device)
{
    if (g_lua.isTable(index)) {
        device.type = static_cast<Platform::DeviceType>(readIntField(index, "type"));
        device.os = static_cast<Platform::OperatingSystem>(readIntField(index, "os"));
        return true;
    }
    // Set explicitly because a default Device is desktop Linux, not unknown. Any other type is
    // refused and leaves the device untouched.
    if (g_lua.isNil(index)) {
        device = {Platform::DeviceUnknown, Platform::OsUnknown};
        return true;
    }
    return false;
}

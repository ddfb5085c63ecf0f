/*
 * Publishes the process, file, system and device queries of the one g_platform object to Lua as
 * the g_platform table. Each row pairs a Lua name with a Platform member, and the binder supplies
 * the object, so scripts call the functions without one.
 */
#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "platform/luadevicecasts.h"
#include "platform/platform.h"

void luaapi::registerPlatformLuaApi()
{
    // Scripts depend on the strings, the build only on the member pointers: renaming a method
    // breaks compilation here, while changing a string goes unnoticed until a script calls the old
    // name. The fileExists row is Platform's own and separate from the row of that name in
    // g_resources.
    g_lua.bindSingletonFunctions("g_platform", &g_platform, {
        {"spawnProcess", &Platform::spawnProcess},
        {"getProcessId", &Platform::getProcessId},
        {"isProcessRunning", &Platform::isProcessRunning},
        {"copyFile", &Platform::copyFile},
        {"fileExists", &Platform::fileExists},
        {"removeFile", &Platform::removeFile},
        {"killProcess", &Platform::killProcess},
        {"getTempPath", &Platform::getTempPath},
        {"openUrl", &Platform::openUrl},
        {"getCPUName", &Platform::getCPUName},
        {"getTotalSystemMemory", &Platform::getTotalSystemMemory},
        {"getMemoryUsage", &Platform::getMemoryUsage},
        {"getOSName", &Platform::getOSName},
        {"getFileModificationTime", &Platform::getFileModificationTime},
        {"getDevice", &Platform::getDevice},
        {"getDeviceShortName", &Platform::getDeviceShortName},
        {"getOsShortName", &Platform::getOsShortName},
        {"isDesktop", &Platform::isDesktop},
        {"isMobile", &Platform::isMobile},
        {"isBrowser", &Platform::isBrowser},
        {"isConsole", &Platform::isConsole},
        {"openDir", &Platform::openDir},
    });
}

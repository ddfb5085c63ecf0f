/*
 * Puts the platform window in Lua as the singleton g_window, with requests such as move, resize or
 * setTitle and queries for size, position, display, mouse, keyboard and window state. Registration
 * merely hands over addresses and calls nothing on the window; the work happens when a script
 * invokes a row.
 */
#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "platform/platformwindow.h"

// The window's requests post their work to the main thread themselves;
// pointers to its virtual members dispatch through the backend's overrides.
void luaapi::registerWindowLuaApi()
{
    // Rows are named on PlatformWindow, not on a backend, so a function that exists in one backend
    // alone must first be declared on the base before it can be bound here. The address of
    // g_window is handed over once, so that object has to stay in place for as long as scripts can
    // run. getSize and getUnmaximizedSize, like getPosition and getUnmaximizedPos, are separate
    // queries; keep a row on its own method when changing either.
    g_lua.bindSingletonFunctions("g_window", &g_window, {
        {"move", &PlatformWindow::move},
        {"resize", &PlatformWindow::resize},
        {"show", &PlatformWindow::show},
        {"hide", &PlatformWindow::hide},
        {"poll", &PlatformWindow::poll},
        {"maximize", &PlatformWindow::maximize},
        {"restoreMouseCursor", &PlatformWindow::restoreMouseCursor},
        {"setSystemCursor", &PlatformWindow::setSystemCursor},
        {"setMouseCursor", &PlatformWindow::setMouseCursor},
        {"showMouse", &PlatformWindow::showMouse},
        {"hideMouse", &PlatformWindow::hideMouse},
        {"setTitle", &PlatformWindow::setTitle},
        {"setMinimumSize", &PlatformWindow::setMinimumSize},
        {"setFullscreen", &PlatformWindow::setFullscreen},
        {"setVerticalSync", &PlatformWindow::setVerticalSync},
        {"setIcon", &PlatformWindow::setIcon},
        {"setClipboardText", &PlatformWindow::setClipboardText},
        {"getDisplaySize", &PlatformWindow::getDisplaySize},
        {"getClipboardText", &PlatformWindow::getClipboardText},
        {"getPlatformType", &PlatformWindow::getPlatformType},
        {"getDisplayWidth", &PlatformWindow::getDisplayWidth},
        {"getDisplayHeight", &PlatformWindow::getDisplayHeight},
        {"getUnmaximizedSize", &PlatformWindow::getUnmaximizedSize},
        {"getSize", &PlatformWindow::getSize},
        {"getWidth", &PlatformWindow::getWidth},
        {"getHeight", &PlatformWindow::getHeight},
        {"getUnmaximizedPos", &PlatformWindow::getUnmaximizedPos},
        {"getPosition", &PlatformWindow::getPosition},
        {"getX", &PlatformWindow::getX},
        {"getY", &PlatformWindow::getY},
        {"getMousePosition", &PlatformWindow::getMousePosition},
        {"getKeyboardModifiers", &PlatformWindow::getKeyboardModifiers},
        {"isKeyPressed", &PlatformWindow::isKeyPressed},
        {"isMouseButtonPressed", &PlatformWindow::isMouseButtonPressed},
        {"isVisible", &PlatformWindow::isVisible},
        {"isFullscreen", &PlatformWindow::isFullscreen},
        {"isMaximized", &PlatformWindow::isMaximized},
        {"hasFocus", &PlatformWindow::hasFocus},
        {"getDisplayDensity", &PlatformWindow::getDisplayDensity},
        {"setKeyDelay", &PlatformWindow::setKeyDelay},
    });
}

-- g_window: the program's one window on the test display, driven from Lua.
-- The host runs as the main thread, so the window's posted requests run at
-- once; their effects show once g_window.poll() has read the server's
-- answers. Real key and pointer input comes from xdotool.

local functions = { 'move', 'resize', 'show', 'hide', 'poll', 'maximize', 'restoreMouseCursor', 'setSystemCursor',
    'setMouseCursor', 'showMouse', 'hideMouse', 'setTitle',
    'setMinimumSize', 'setFullscreen', 'setVerticalSync', 'setIcon', 'setClipboardText', 'getDisplaySize',
    'getClipboardText', 'getPlatformType', 'getDisplayWidth', 'getDisplayHeight', 'getUnmaximizedSize', 'getSize',
    'getWidth', 'getHeight', 'getUnmaximizedPos', 'getPosition', 'getX', 'getY', 'getMousePosition',
    'getKeyboardModifiers', 'isKeyPressed', 'isMouseButtonPressed', 'isVisible', 'isFullscreen', 'isMaximized',
    'hasFocus', 'getDisplayDensity', 'setKeyDelay' }

local KeyA = 65
local MouseLeftButton, MouseRightButton = 1, 2

test('g_window holds exactly the window functions', function()
    assertType(g_window, 'table')
    assertNil(getmetatable(g_window), 'a plain table')
    local count = 0
    for _ in pairs(g_window) do count = count + 1 end
    for _, name in ipairs(functions) do
        assertType(g_window[name], 'function', name)
    end
    assertEq(count, #functions)
    assertEq(g_window.getPlatformType(), 'X11-GLX')
end)

test('key codes outside the key table are never pressed and take no delay', function()
    for _, key in ipairs({ -1, 151, 200, 100000 }) do
        assertFalse(g_window.isKeyPressed(key), 'key ' .. key)
        g_window.setKeyDelay(key, 5)
    end
    assertFalse(g_window.isMouseButtonPressed(-1))
    assertFalse(g_window.isMouseButtonPressed(40))
end)

test('values that do not convert raise an error in the script', function()
    assertError(function() g_window.isKeyPressed('a') end, 'C++ call failed')
    assertError(function() g_window.resize(true) end, 'C++ call failed')
    assertError(function() g_window.move('left') end, 'C++ call failed')
end)

if not openTestWindow() then
    skipRest('no display with keyboard focus for the window cases')
    return
end

-- Reads the window's pending events before each check.
local function waitForWindow(cond, what)
    waitFor(function()
        g_window.poll()
        return cond()
    end, what)
end

local function xdotool(...)
    assertTrue(g_platform.spawnProcess('/usr/bin/xdotool', { ... }), 'xdotool started')
end

-- Runs a shell command in the background; its output lands in a file of
-- the write directory, which appears only once complete.
local function shellToFile(command, name)
    local path = tempDir() .. '/' .. name
    os.remove(path)
    assertTrue(g_platform.spawnProcess('/bin/sh', { '-c', command .. ' > "$1.part" && mv "$1.part" "$1"', 'sh', path }))
    return path
end

local function fileExists(path)
    local file = io.open(path, 'rb')
    if file then file:close() end
    return file ~= nil
end

local function commandOutput(command)
    local pipe = assert(io.popen(command))
    local text = pipe:read('*a')
    pipe:close()
    return text
end

-- Moves and sizes the window and waits until the server reports it.
local function place(position, size)
    g_window.move(position)
    g_window.resize(size)
    waitForWindow(function()
        return g_window.getSize().width == size.width and g_window.getSize().height == size.height and
            g_window.getX() == position.x and g_window.getY() == position.y
    end, 'placed')
end

test('the open window is visible, focused and of the default size', function()
    assertTrue(g_window.isVisible())
    assertTrue(g_window.hasFocus())
    assertFalse(g_window.isFullscreen())
    assertFalse(g_window.isMaximized())
    assertEq(g_window.getSize(), { width = 600, height = 480 })
end)

test('the title reaches the window', function()
    g_window.setTitle('korvalin lua window')
    waitForWindow(function()
        return commandOutput('xdotool getwindowfocus getwindowname') == 'korvalin lua window\n'
    end, 'title')
end)

test('move and resize, with getters that agree', function()
    place({ x = 30, y = 40 }, { width = 640, height = 500 })
    assertEq(g_window.getPosition(), { x = 30, y = 40 })
    assertEq(g_window.getSize(), { width = 640, height = 500 })
    assertEq(g_window.getWidth(), 640)
    assertEq(g_window.getHeight(), 500)
    assertEq(g_window.getUnmaximizedPos(), { x = 30, y = 40 })
    assertEq(g_window.getUnmaximizedSize(), { width = 640, height = 500 })
    -- The text form of a size converts too.
    g_window.resize('660 510')
    waitForWindow(function() return g_window.getWidth() == 660 end, 'resized from text')
    assertEq(g_window.getHeight(), 510)
end)

test('a size below the minimum is refused until the minimum allows it', function()
    place({ x = 20, y = 20 }, { width = 640, height = 480 })
    g_window.resize({ width = 400, height = 300 })
    -- The server answers in order: once the move shows, a resize would have.
    g_window.move({ x = 50, y = 60 })
    waitForWindow(function() return g_window.getX() == 50 end, 'moved')
    assertEq(g_window.getSize(), { width = 640, height = 480 }, 'refused below 600 x 480')

    g_window.setMinimumSize({ width = 300, height = 200 })
    g_window.resize({ width = 400, height = 300 })
    waitForWindow(function() return g_window.getWidth() == 400 end, 'resized above the new minimum')
    assertEq(g_window.getHeight(), 300)
    g_window.setMinimumSize({ width = 600, height = 480 })
    place({ x = 20, y = 20 }, { width = 640, height = 480 })
end)

test('the display size and density', function()
    local display = g_window.getDisplaySize()
    assertTrue(display.width > 0 and display.height > 0)
    assertEq(g_window.getDisplayWidth(), display.width)
    assertEq(g_window.getDisplayHeight(), display.height)
    assertEq(g_window.getDisplayDensity(), 1)
end)

test('fullscreen covers the display and gives the old place back', function()
    place({ x = 40, y = 30 }, { width = 620, height = 490 })
    local display = g_window.getDisplaySize()
    g_window.setFullscreen(true)
    assertTrue(g_window.isFullscreen(), 'at once')
    waitForWindow(function() return g_window.getWidth() == display.width end, 'covering')
    assertEq(g_window.getSize(), display)
    assertEq(g_window.getPosition(), { x = 0, y = 0 })
    assertEq(g_window.getUnmaximizedSize(), { width = 620, height = 490 }, 'kept while fullscreen')
    assertEq(g_window.getUnmaximizedPos(), { x = 40, y = 30 })

    g_window.setFullscreen(false)
    assertFalse(g_window.isFullscreen())
    waitForWindow(function() return g_window.getWidth() == 620 end, 'restored')
    assertEq(g_window.getSize(), { width = 620, height = 490 })
    assertEq(g_window.getPosition(), { x = 40, y = 30 })
end)

test('maximize covers the display until a size is asked for', function()
    place({ x = 40, y = 30 }, { width = 620, height = 490 })
    local display = g_window.getDisplaySize()
    g_window.maximize()
    waitForWindow(function() return g_window.isMaximized() end, 'maximized')
    assertEq(g_window.getSize(), display)
    assertEq(g_window.getUnmaximizedSize(), { width = 620, height = 490 })
    assertEq(g_window.getUnmaximizedPos(), { x = 40, y = 30 })

    g_window.resize({ width = 640, height = 480 })
    waitForWindow(function() return not g_window.isMaximized() end, 'no longer maximized')
    assertEq(g_window.getSize(), { width = 640, height = 480 })
end)

test('keys held and released, with their modifiers', function()
    place({ x = 20, y = 20 }, { width = 640, height = 480 })
    xdotool('keydown', 'a')
    waitForWindow(function() return g_window.isKeyPressed(KeyA) end, 'a down')
    assertEq(g_window.getKeyboardModifiers(), 0)
    xdotool('keyup', 'a')
    waitForWindow(function() return not g_window.isKeyPressed(KeyA) end, 'a up')

    xdotool('keydown', 'ctrl')
    waitForWindow(function() return g_window.getKeyboardModifiers() == 1 end, 'ctrl')
    xdotool('keydown', 'shift')
    waitForWindow(function() return g_window.getKeyboardModifiers() == 1 + 4 end, 'ctrl and shift')
    xdotool('keyup', 'shift', 'ctrl')
    waitForWindow(function() return g_window.getKeyboardModifiers() == 0 end, 'modifiers released')
end)

test('the pointer position and its buttons, 0 meaning any', function()
    g_window.showMouse()
    xdotool('mousemove', tostring(g_window.getX() + 25), tostring(g_window.getY() + 35))
    waitForWindow(function() return g_window.getMousePosition().x == 25 end, 'pointer inside')
    assertEq(g_window.getMousePosition(), { x = 25, y = 35 })
    assertFalse(g_window.isMouseButtonPressed(0))

    xdotool('mousedown', '1')
    waitForWindow(function() return g_window.isMouseButtonPressed(MouseLeftButton) end, 'left down')
    assertTrue(g_window.isMouseButtonPressed(0), 'any button')
    assertFalse(g_window.isMouseButtonPressed(MouseRightButton))
    -- The release is handed to the logic thread, which waitFor polls.
    xdotool('mouseup', '1')
    waitForWindow(function() return not g_window.isMouseButtonPressed(0) end, 'released')
end)

test('clipboard text both ways, Latin-1 in the program and UTF-8 outside', function()
    g_window.setClipboardText('caf\233 lua')
    assertEq(g_window.getClipboardText(), 'caf\233 lua')
    -- Another client asks; the window answers while it polls.
    local copied = shellToFile('xclip -o -selection clipboard', 'window-clipboard-out.txt')
    waitForWindow(function() return fileExists(copied) end, 'xclip read')
    assertEq(readOsFile(copied), 'caf\195\169 lua')

    -- Another client owns it: xclip serves one request and ends.
    local done = shellToFile('printf "na\\303\\257ve" | xclip -selection clipboard -loops 1 && echo ok', 'window-clipboard-in.txt')
    waitForWindow(function() return g_window.getClipboardText() == 'na\239ve' end, 'text from xclip')
    waitForWindow(function() return fileExists(done) end, 'xclip ended')
end)

test('an icon file that cannot be loaded is logged', function()
    local texts = logTexts(captureLog(function() g_window.setIcon('/luaapi-no-such-icon.png') end))
    assertEq(#texts, 1)
    assertContains(texts[1], 'unable to load icon file /luaapi-no-such-icon.png')
end)

test('hide gives up the window and show brings it back with the keyboard', function()
    g_window.hide()
    waitForWindow(function() return not g_window.hasFocus() end, 'hidden')
    g_window.show()
    waitForWindow(function() return g_window.hasFocus() end, 'shown')
    assertTrue(g_window.isVisible())
    g_window.setVerticalSync(false)
    g_window.hideMouse()
    g_window.showMouse()
end)

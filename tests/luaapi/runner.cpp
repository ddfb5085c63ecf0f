// Runs the Lua test scripts of a directory against the real singletons and
// prints "N passed, N failed, N skipped". It ends with 0 when cases passed
// and none failed or was skipped, with 77 (a skip to ctest) when some could
// not run here and none failed, and with 1 otherwise. Usage: luaapi_lua_tests <script directory>
// [script.lua ...]: every top-level *.lua of the directory, or the ones
// named. The directory becomes the work directory; a fresh temporary
// directory is the write directory and is removed at the end.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/oggencoder.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/graphics.h"
#include "http/http.h"
#include "lua/luaexception.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "luaapi/clientluaapi.h"
#include "luaapi/luaapi.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"
#include "settings/configmanager.h"
#include "sound/fadeclock.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "stdext/string.h"
#include "stdext/thread.h"
#include "ui/uimanager.h"

namespace fs = std::filesystem;

namespace {

std::string s_tempDir;

// Runs the client's registration with a probe on the globals table that
// notes every new global name in order, for the scripts that check the
// registration order (CLIENT_REGISTRATION_ORDER).
void registerClientWithOrderProbe()
{
    g_lua.runBuffer(R"(
        local order = {}
        CLIENT_REGISTRATION_ORDER = order
        setmetatable(_G, { __newindex = function(t, k, v) order[#order + 1] = k; rawset(t, k, v) end })
    )", "=clientorderprobe");
    registerClientLuaApi();
    g_lua.runBuffer("setmetatable(_G, nil)", "=clientorderprobe");
}

// Sends everything written to the standard error stream into a file until
// finish() is called.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::cerr.flush();
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }

    std::string finish()
    {
        std::string text;
        if (!m_file)
            return text;
        std::cerr.flush();
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::rewind(m_file);
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            text.append(buffer, read);
        std::fclose(m_file);
        m_file = nullptr;
        return text;
    }

private:
    std::FILE* m_file{nullptr};
    int m_saved{-1};
};

bool s_windowOpen = false;

// openTestWindow() opens the program's window for the scripts that ask for
// it: true once it is mapped and has the keyboard, false without a display.
// The window lives on an X server of this process's own, as test processes
// side by side would take each other's focus on a shared one; the tools the
// scripts run see it too. The window stays open until the process ends:
// closing it unloads the GL driver, whose own allocations the leak checker
// would then report without a name.
void registerWindowHostFunctions()
{
    g_lua.bindGlobalFunction("openTestWindow", [] {
        if (!s_windowOpen) {
            if (!usePrivateDisplay())
                return false;
            s_windowOpen = true;
            // Nobody answers a fatal-error box in a test run.
            ::setenv("CI", "1", 0);
            g_window.init();
            g_graphics.init();
            g_window.show();
        }
        for (int turn = 0; turn < 30000 && !g_window.hasFocus(); ++turn) {
            g_clock.update();
            g_window.poll();
            stdext::millisleep(1);
        }
        return g_window.hasFocus();
    });
}

int64_t s_soundMillis = 0;

// The sound scripts' tools. openAudioDevice(): the sound device on OpenAL
// Soft's null backend, for the scripts that play; true once it is open. The
// sound code then runs by a clock of the script's: pollSounds() moves it on
// by one poll interval and polls g_sounds, so that fades and the poll's pace
// never depend on how fast the test runs. playingSounds(): the sounds
// g_sounds holds, in starting order, as {source, name, gain}.
// encodeOgg(frames[, channels]): an Ogg Vorbis file at 22050 Hz, 16 bits.
void registerSoundHostFunctions()
{
    g_lua.bindGlobalFunction("openAudioDevice", [] {
        if (!g_sounds.getDevice()) {
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            ::setenv("ALSOFT_CONF", "/dev/null", 1);
            sound::setFadeClock([] { return s_soundMillis; });
            g_sounds.init();
        }
        return g_sounds.getDevice() != nullptr;
    });
    g_lua.bindGlobalFunction("pollSounds", [] {
        s_soundMillis += SoundManager::PollInterval;
        g_sounds.poll();
    });
    g_lua.registerGlobalFunction("playingSounds", [](LuaInterface* lua) -> int {
        const std::vector<SoundSourcePtr>& sources = g_sounds.getSources();
        lua->createTable(static_cast<int>(sources.size()), 0);
        for (size_t i = 0; i < sources.size(); ++i) {
            lua->createTable(0, 3);
            lua->pushObject(sources[i]);
            lua->setField("source");
            lua->pushString(sources[i]->getName());
            lua->setField("name");
            lua->pushNumber(sources[i]->getGain());
            lua->setField("gain");
            lua->rawSeti(static_cast<int>(i) + 1);
        }
        return 1;
    });
    g_lua.bindGlobalFunction("encodeOgg", [](int frames, int channels) {
        return encodeOgg({channels > 0 ? channels : 1, 22050, frames});
    });
}

// Globals that only the test scripts have.
void registerHostFunctions()
{
    g_lua.bindGlobalFunction("pollDispatcher", [] {
        g_clock.update();
        g_dispatcher.poll();
    });
    g_lua.bindGlobalFunction("sleepMillis", [](int ms) { stdext::millisleep(ms); });
    g_lua.bindGlobalFunction("tempDir", [] { return s_tempDir; });
    registerWindowHostFunctions();
    registerSoundHostFunctions();
    // captureStderr(fn): runs fn and returns what it wrote to standard error.
    g_lua.registerGlobalFunction("captureStderr", [](LuaInterface* lua) -> int {
        if (lua->stackSize() < 1 || !lua->isFunction(1))
            throw LuaException("captureStderr needs a function");
        lua->pop(lua->stackSize() - 1);
        StderrCapture capture;
        const bool failed = lua->pcall(0, 0, 0) != 0;
        std::string text = capture.finish();
        if (failed)
            throw LuaException(lua->popString());
        lua->pushString(text);
        return 1;
    });
}

std::vector<std::string> listScripts(const fs::path& dir)
{
    std::vector<std::string> scripts;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            scripts.push_back(entry.path().filename().string());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// The exit status ctest reads as a skip.
constexpr int SkippedStatus = 77;

int counter(const char* field)
{
    g_lua.getGlobalField("harness", field);
    const int value = g_lua.popInteger();
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <script directory> [script.lua ...]\n";
        return 2;
    }
    const fs::path scriptDir = fs::absolute(argv[1]);
    std::vector<std::string> scripts(argv + 2, argv + argc);
    if (scripts.empty())
        scripts = listScripts(scriptDir);

    // Static, so it goes also when a script ends the process with a fatal message.
    static const TempDir tempDir("kvn-luaapi-tests");
    s_tempDir = tempDir.path().string();

    // This thread plays the logic thread of the program.
    const auto logicThread = static_cast<int16_t>(stdext::getThreadId());
    g_logger.setLogicThreadId(logicThread);
    LuaInterface::setLuaThreadId(logicThread);
    g_dispatcher.init();
    g_resources.init(argv[0]);
    fs::current_path(scriptDir);
    if (!g_resources.discoverWorkDir("lib/harness.lua")) {
        std::cerr << "no harness in " << scriptDir << "\n";
        return 2;
    }
    g_resources.setWriteDir(s_tempDir, false);
    g_configs.init();
    g_lua.init();
    registerFrameworkLuaApi();
    registerClientWithOrderProbe();
    registerHostFunctions();
    // The widget tree's root, for what scripts load into it.
    g_ui.init();
    g_http.init();

    int passed = 0;
    int failed = 0;
    int skipped = 0;
    try {
        g_lua.loadScript("/lib/harness.lua");
        g_lua.safeCall(0, 1);
        g_lua.setGlobal("harness");
        for (const std::string& script : scripts) {
            g_lua.getGlobalField("harness", "runScript");
            g_lua.pushString("/" + script);
            g_lua.safeCall(1, 0);
        }
        passed = counter("passed");
        failed = counter("failed");
        skipped = counter("skipped");
    } catch (const std::exception& e) {
        std::cout << "the harness failed: " << e.what() << std::endl;
        failed += 1;
    }

    std::cout << passed << " passed, " << failed << " failed, " << skipped << " skipped" << std::endl;

    g_http.terminate();
    // As the application ends: pending events run while Lua still exists.
    g_dispatcher.shutdown();
    g_configs.terminate();
    g_ui.terminate();
    g_lua.closeLuaState();
    g_sounds.terminate();
    g_resources.terminate();
    g_logger.setLogicThreadId(-1);
    LuaInterface::setLuaThreadId(-1);
    if (failed > 0)
        return 1;
    if (skipped > 0)
        return SkippedStatus;
    return passed > 0 ? 0 : 1;
}

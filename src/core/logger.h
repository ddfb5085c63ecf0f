#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/loglevel.h"

// The program's single logger. Constant-initialised and never destroyed, so
// it can be used from any static constructor or destructor.
class Logger
{
public:
    using OnLogCallback = std::function<void(Fw::LogLevel level, const std::string& text, int64_t time)>;
    // Shows the fatal-error box; set by the window once it exists.
    using FatalBoxHandler = std::function<void(const std::string& message)>;
    // Returns the Lua traceback while a native function called from Lua
    // runs, empty otherwise; set by the Lua layer.
    using LuaTracebackProvider = std::function<std::string()>;
    // Queues a task for the logic thread; set by the event layer. Without
    // one, other threads write their lines themselves and the log callback
    // is not called.
    using LogicThreadPoster = std::function<void(std::function<void()> task)>;

    static constexpr size_t MaxLogHistory = 1000;

    constexpr Logger() = default;

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    void debug(std::string_view text) { log(Fw::LogDebug, text); }
    void info(std::string_view text) { log(Fw::LogInfo, text); }
    void warning(std::string_view text) { log(Fw::LogWarning, text); }
    void error(std::string_view text) { log(Fw::LogError, text); }
    void fatal(std::string_view text) { log(Fw::LogFatal, text); }

    template<typename... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) { log(Fw::LogDebug, fmt::format(format, std::forward<Args>(args)...)); }
    template<typename... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) { log(Fw::LogInfo, fmt::format(format, std::forward<Args>(args)...)); }
    template<typename... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) { log(Fw::LogWarning, fmt::format(format, std::forward<Args>(args)...)); }
    template<typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) { log(Fw::LogError, fmt::format(format, std::forward<Args>(args)...)); }
    template<typename... Args>
    void fatal(fmt::format_string<Args...> format, Args&&... args) { log(Fw::LogFatal, fmt::format(format, std::forward<Args>(args)...)); }

    void traceDebug(std::string_view text) { logFunc(Fw::LogDebug, text, "Logger::traceDebug"); }
    void traceWarning(std::string_view text) { logFunc(Fw::LogWarning, text, "Logger::traceWarning"); }
    void traceError(std::string_view text) { logFunc(Fw::LogError, text, "Logger::traceError"); }

    template<typename... Args>
    void traceDebug(fmt::format_string<Args...> format, Args&&... args) { traceDebug(std::string_view(fmt::format(format, std::forward<Args>(args)...))); }
    template<typename... Args>
    void traceWarning(fmt::format_string<Args...> format, Args&&... args) { traceWarning(std::string_view(fmt::format(format, std::forward<Args>(args)...))); }
    template<typename... Args>
    void traceError(fmt::format_string<Args...> format, Args&&... args) { traceError(std::string_view(fmt::format(format, std::forward<Args>(args)...))); }

    void setLogFile(std::string_view file);
    void setOnLog(OnLogCallback onLog);
    void fireOldMessages();

    void setLevel(Fw::LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    Fw::LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }
    // Whether a message of the level is written at all (debug never is), so
    // that callers can skip formatting what would be dropped.
    bool writes(Fw::LogLevel level) const { return level >= Fw::LogInfo && level >= getLevel(); }

    // Small thread id of the logic thread while it runs, -1 otherwise.
    // Messages from other threads are carried over to it.
    void setLogicThreadId(int16_t id) { m_logicThreadId.store(id, std::memory_order_release); }
    int16_t getLogicThreadId() const { return m_logicThreadId.load(std::memory_order_acquire); }

    void setFatalBoxHandler(FatalBoxHandler handler);
    void setLuaTracebackProvider(LuaTracebackProvider provider);
    void setLogicThreadPoster(LogicThreadPoster poster);

private:
    void writeLine(Fw::LogLevel level, std::string_view message);
    bool mustHandOver() const;
    bool postToLogicThread(std::function<void()> task);

    std::atomic<Fw::LogLevel> m_level{Fw::LogDebug};
    std::atomic<int16_t> m_logicThreadId{-1};
    std::atomic<bool> m_fatalReported{false};
};

extern Logger& g_logger;

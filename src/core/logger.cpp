#include "core/logger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "core/global.h"
#include "stdext/filename.h"
#include "stdext/thread.h"

namespace
{
    constinit Global<Logger> s_logger;
}

constinit Logger& g_logger = s_logger.object;

namespace
{
    constexpr std::string_view Prefixes[] = {"", "", "", "WARNING: ", "ERROR: ", "FATAL ERROR: "};

    struct StoredMessage
    {
        Fw::LogLevel level;
        std::string text;
        int64_t time;
    };

    // The logger's heavy state. Created on first use and deliberately never
    // freed: statics destroyed after the logger may still log.
    struct LoggerState
    {
        std::mutex mutex;
        std::deque<StoredMessage> messages;
        std::ofstream file;
        Logger::OnLogCallback onLog;
        Logger::FatalBoxHandler fatalBox;
        Logger::LuaTracebackProvider luaTraceback;
        Logger::LogicThreadPoster logicThreadPoster;
    };

    LoggerState& state()
    {
        static LoggerState* const s_state = new LoggerState;
        return *s_state;
    }

    // Set while the Lua log callback runs on this thread, so what it logs
    // is not fed back to it.
    constinit thread_local bool t_insideOnLog = false;

    struct InsideOnLog
    {
        InsideOnLog() : outer(t_insideOnLog) { t_insideOnLog = true; }
        ~InsideOnLog() { t_insideOnLog = outer; }
        const bool outer;
    };

    // Standard output and standard error lead to one file, as on a terminal.
    bool standardStreamsShareAFile()
    {
        struct stat out{}, err{};
        return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
               out.st_ino == err.st_ino;
    }

    bool hasDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        return display && *display && !std::getenv("CI");
    }
}

bool Logger::mustHandOver() const
{
    // Only -1 means none: ids from 0x8000 up read negative as 16-bit signed
    // values and still name a logic thread.
    const int16_t logicId = getLogicThreadId();
    return logicId != -1 && stdext::getThreadId() != static_cast<uint16_t>(logicId);
}

bool Logger::postToLogicThread(std::function<void()> task)
{
    LoggerState& s = state();
    LogicThreadPoster poster;
    {
        std::lock_guard lock(s.mutex);
        poster = s.logicThreadPoster;
    }
    if (!poster)
        return false;
    poster(std::move(task));
    return true;
}

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    if (!writes(level) || m_fatalReported.load(std::memory_order_acquire))
        return;
    if (mustHandOver() && postToLogicThread([level, message = std::string(message)] { g_logger.log(level, message); }))
        return;
    writeLine(level, message);
}

void Logger::writeLine(Fw::LogLevel level, std::string_view message)
{
    LoggerState& s = state();
    const std::string_view prefix = level < std::size(Prefixes) ? Prefixes[level] : std::string_view();
    const std::string line = std::string(prefix).append(message);
    int64_t time;
    bool notify;
    FatalBoxHandler fatalBox;
    {
        std::lock_guard lock(s.mutex);
        if (m_fatalReported.load(std::memory_order_acquire))
            return;

        // A fatal line also goes to standard error (from the box handler or
        // below): once where both streams are one file.
        if (level != Fw::LogFatal || !standardStreamsShareAFile())
            std::cout << line << std::endl;
        if (s.file.is_open() && s.file.good())
            s.file << line << std::endl;

        time = static_cast<int64_t>(std::time(nullptr));
        s.messages.push_back({level, line, time});
        if (s.messages.size() > MaxLogHistory)
            s.messages.pop_front();

        notify = s.onLog && !t_insideOnLog;
        if (level == Fw::LogFatal) {
            m_fatalReported.store(true, std::memory_order_release);
            fatalBox = s.fatalBox;
        }
    }

    if (notify) {
        // Always a later poll on the logic thread, with the callback installed then.
        postToLogicThread([level, line, time] {
            LoggerState& s = state();
            OnLogCallback onLog;
            {
                std::lock_guard lock(s.mutex);
                onLog = s.onLog;
            }
            if (onLog) {
                InsideOnLog guard;
                onLog(level, line, time);
            }
        });
    }

    if (level != Fw::LogFatal)
        return;

    // The box blocks until the user answers; headless runs must not hang.
    if (fatalBox && hasDisplay())
        fatalBox(std::string(message));
    else
        std::cerr << line << std::endl;
    // End at once: static destructors would tear down the window, the draw
    // pools and the Lua state while the other frame thread still uses them.
    // Every line above was flushed as it was written.
    std::fflush(nullptr);
    std::_Exit(-1);
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction)
{
    if (mustHandOver() && postToLogicThread([level, message = std::string(message), signature = std::string(prettyFunction)] {
            g_logger.logFunc(level, message, signature);
        }))
        return;

    std::string_view location = prettyFunction.substr(0, prettyFunction.find('('));
    if (const size_t blank = location.rfind(' '); blank != std::string_view::npos)
        location.remove_prefix(blank + 1);

    std::string text(message);
    if (!location.empty()) {
        LoggerState& s = state();
        LuaTracebackProvider traceback;
        {
            std::lock_guard lock(s.mutex);
            traceback = s.luaTraceback;
        }
        if (traceback)
            text += traceback();
        text += "\nat:\n\t[C++]: ";
        text += location;
    }
    log(level, text);
}

void Logger::setLogFile(std::string_view file)
{
    LoggerState& s = state();
    // The system would open the name only up to a NUL byte, another file
    // than the one asked for (a script's "x.kzml\0.log" would append to x.kzml).
    const bool holdsNul = file.find('\0') != std::string_view::npos;
    bool opened = false;
    {
        std::lock_guard lock(s.mutex);
        // A second file replaces the first rather than failing on it.
        if (s.file.is_open())
            s.file.close();
        s.file.clear();
        if (!holdsNul)
            s.file.open(std::string(file), std::ios::out | std::ios::app);
        opened = s.file.is_open() && s.file.good();
        if (opened)
            s.file.flush();
    }
    if (opened)
        return;
    error("Unable to save log to '{}'", stdext::shown_file_name(file));
}

void Logger::setOnLog(OnLogCallback onLog)
{
    LoggerState& s = state();
    std::lock_guard lock(s.mutex);
    s.onLog = std::move(onLog);
}

void Logger::fireOldMessages()
{
    LoggerState& s = state();
    OnLogCallback onLog;
    std::deque<StoredMessage> messages;
    {
        std::lock_guard lock(s.mutex);
        if (!s.onLog)
            return;
        onLog = s.onLog;
        messages = s.messages;
    }
    InsideOnLog guard;
    for (const StoredMessage& message : messages)
        onLog(message.level, message.text, message.time);
}

void Logger::setFatalBoxHandler(FatalBoxHandler handler)
{
    LoggerState& s = state();
    std::lock_guard lock(s.mutex);
    s.fatalBox = std::move(handler);
}

void Logger::setLuaTracebackProvider(LuaTracebackProvider provider)
{
    LoggerState& s = state();
    std::lock_guard lock(s.mutex);
    s.luaTraceback = std::move(provider);
}

void Logger::setLogicThreadPoster(LogicThreadPoster poster)
{
    LoggerState& s = state();
    std::lock_guard lock(s.mutex);
    s.logicThreadPoster = std::move(poster);
}

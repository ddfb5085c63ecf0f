#pragma once

#include <string>
#include <vector>

#include "events/eventdispatcher.h"
#include "core/logger.h"

// Collects the lines the logger writes while it lives. The logger hands
// them over through the logic dispatcher, which lines() polls.
class LogCapture
{
public:
    LogCapture()
    {
        static const bool dispatcherReady = (g_dispatcher.init(), true);
        (void)dispatcherReady;
        g_logger.setOnLog([this](Fw::LogLevel, const std::string& text, int64_t) { m_lines.push_back(text); });
    }
    ~LogCapture()
    {
        g_dispatcher.poll();
        g_logger.setOnLog(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines()
    {
        g_dispatcher.poll();
        return m_lines;
    }

private:
    std::vector<std::string> m_lines;
};

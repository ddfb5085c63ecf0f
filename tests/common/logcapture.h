#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Everything the logger writes to standard output from its making until the
// first read (text, lines or count). A message of several lines (a trace)
// gives several lines. Lines other threads hand to the logic thread appear
// once it has run them. One capture at a time.
class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture() { text(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text()
    {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

    // The lines that are not empty (a message's own trailing line break
    // makes none).
    std::vector<std::string> lines()
    {
        std::vector<std::string> result;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                result.push_back(line);
        return result;
    }

    // How often `needle` occurs in the text.
    size_t count(std::string_view needle)
    {
        const std::string& all = text();
        size_t n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
            ++n;
        return n;
    }

private:
    std::string m_text;
    bool m_done{false};
};

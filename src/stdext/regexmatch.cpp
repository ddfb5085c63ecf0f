#include "stdext/regexmatch.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <string_view>
#include <utility>

#include <pthread.h>

#include "stdext/exception.h"
#include "stdext/thread.h"

using stdext::RegexRows;

namespace {

constexpr size_t MaxRegexRows = 10000;
// std::regex backtracks by recursion: about one stack frame per subject
// character for every level of group nesting, up to a few KiB per frame in a
// sanitizer build. Subjects are bounded by that product; beyond a small one
// they are matched on a thread of their own with a stack far larger than the
// bound needs, so no script can overflow the logic thread's stack.
constexpr size_t MaxRegexWork = 65536;
constexpr size_t InlineRegexWork = 1024;
// Compiling recurses about once per pattern byte (several frames for each
// group opened), so patterns have a bound of their own and a long one is
// compiled on the large stack too.
constexpr size_t MaxRegexPatternLength = 16384;
constexpr size_t RegexStackSize = 256 * 1024 * 1024;

// Deepest nesting of groups, counted outside character classes.
size_t groupDepth(std::string_view pattern)
{
    size_t depth = 0, deepest = 0;
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\')
            ++i;
        else if (inClass)
            inClass = c != ']';
        else if (c == '[')
            inClass = true;
        else if (c == '(')
            deepest = std::max(deepest, ++depth);
        else if (c == ')' && depth > 0)
            --depth;
    }
    return deepest;
}

struct RegexJob
{
    const std::string& text;
    const std::string& pattern;
    RegexRows rows;
};

void runRegexJob(RegexJob& job)
{
    try {
        const std::regex expression(job.pattern, std::regex::ECMAScript);
        std::smatch match;
        // Each search starts where the last match ended and takes that place
        // as the start of its text, so "^" matches at every remainder.
        auto from = job.text.cbegin();
        while (job.rows.size() < MaxRegexRows && std::regex_search(from, job.text.cend(), match, expression)) {
            std::vector<std::string> row;
            row.reserve(match.size());
            for (const auto& group : match)
                row.push_back(group.matched ? group.str() : std::string());
            job.rows.push_back(std::move(row));
            from = match[0].second;
        }
    } catch (const std::exception&) {
        // A malformed pattern or one too complex for the engine ends the
        // search; the rows found so far stand.
    }
}

void* runRegexThread(void* argument)
{
    stdext::install_signal_stack();
    runRegexJob(*static_cast<RegexJob*>(argument));
    return nullptr;
}

} // namespace

RegexRows stdext::regex_match_all(const std::string& text, const std::string& pattern)
{
    if (text.empty() || pattern.empty())
        return {};
    if (pattern.size() > MaxRegexPatternLength) {
        throw stdext::exception("pattern of {} bytes exceeds the limit of {} bytes", pattern.size(), MaxRegexPatternLength);
    }
    const size_t depth = groupDepth(pattern) + 1;
    const size_t limit = MaxRegexWork / depth;
    if (text.size() > limit) {
        throw stdext::exception("text of {} bytes exceeds the limit of {} bytes for this pattern", text.size(), limit);
    }
    RegexJob job{text, pattern, {}};
    if (text.size() * depth + pattern.size() <= InlineRegexWork) {
        runRegexJob(job);
        return std::move(job.rows);
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, RegexStackSize);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, &runRegexThread, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        throw stdext::exception("unable to start the matching thread: {}", std::strerror(started));
    }
    pthread_join(thread, nullptr);
    return std::move(job.rows);
}

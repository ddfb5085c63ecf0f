#include "luaapi/areas.h"

#include <cstring>
#include <regex>

#include <pthread.h>

#include "core/logger.h"
#include "lua/luainterface.h"
#include "stdext/cast.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "stdext/net.h"
#include "stdext/string.h"

namespace {

constexpr size_t MaxRegexRows = 10000;
// std::regex backtracks by recursion: about one stack frame per subject
// character for every level of group nesting. Subjects are bounded by that
// product and matched on a thread of their own with a stack far larger than
// the bound needs, so no script can overflow the logic thread's stack.
constexpr size_t MaxRegexWork = 65536;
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

using RegexRows = std::vector<std::vector<std::string>>;

struct RegexJob
{
    std::string text;
    const std::string* pattern;
    RegexRows rows;
};

void* runRegexJob(void* argument)
{
    auto& job = *static_cast<RegexJob*>(argument);
    try {
        const std::regex expression(*job.pattern, std::regex::ECMAScript);
        std::smatch match;
        while (job.rows.size() < MaxRegexRows && std::regex_search(job.text, match, expression)) {
            std::vector<std::string> row;
            row.reserve(match.size());
            for (const auto& group : match)
                row.push_back(group.matched ? group.str() : std::string());
            job.rows.push_back(std::move(row));
            job.text = match.suffix().str();
        }
    } catch (const std::exception&) {
        // A malformed pattern or one too complex for the engine ends the
        // search; the rows found so far stand.
    }
    return nullptr;
}

RegexRows regexMatch(const std::string& text, const std::string& pattern)
{
    if (text.empty() || pattern.empty())
        return {};
    const size_t work = text.size() * (groupDepth(pattern) + 1);
    if (work > MaxRegexWork) {
        g_logger.error("regexMatch: text of {} bytes is too long for this pattern (limit {} bytes per nesting level)",
                       text.size(), MaxRegexWork);
        return {};
    }
    RegexJob job{text, &pattern, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, RegexStackSize);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, &runRegexJob, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        g_logger.error("regexMatch: unable to start the matching thread: {}", std::strerror(started));
        return {};
    }
    pthread_join(thread, nullptr);
    return std::move(job.rows);
}

} // namespace

void luaapi::registerGlobalFunctions()
{
    // The readers never raise: a text that does not convert gives the
    // default value and one "CAST ERROR" line on standard error.
    g_lua.bindGlobalFunction("torect", [](std::string_view text) { return stdext::safe_cast<Rect>(text, Rect()); });
    g_lua.bindGlobalFunction("topoint", [](std::string_view text) { return stdext::safe_cast<Point>(text, Point()); });
    g_lua.bindGlobalFunction("tocolor", [](std::string_view text) { return stdext::safe_cast<Color>(text, Color::white); });
    g_lua.bindGlobalFunction("tosize", [](std::string_view text) { return stdext::safe_cast<Size>(text, Size(-1, -1)); });
    g_lua.bindGlobalFunction("recttostring", [](const Rect& rect) { return stdext::safe_cast<std::string>(rect); });
    g_lua.bindGlobalFunction("pointtostring", [](const Point& point) { return stdext::safe_cast<std::string>(point); });
    g_lua.bindGlobalFunction("colortostring", [](const Color& color) { return stdext::safe_cast<std::string>(color); });
    g_lua.bindGlobalFunction("sizetostring", [](const Size& size) { return stdext::safe_cast<std::string>(size); });
    g_lua.bindGlobalFunction("iptostring", [](uint32_t ip) { return stdext::ip_to_string(ip); });
    g_lua.bindGlobalFunction("stringtoip", [](std::string_view text) { return stdext::string_to_ip(text); });
    g_lua.bindGlobalFunction("listSubnetAddresses",
                             [](uint32_t address, uint8_t mask) { return stdext::listSubnetAddresses(address, mask); });
    g_lua.bindGlobalFunction("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    g_lua.bindGlobalFunction("regexMatch", &regexMatch);
}

/*
 * Gives scripts global helpers that turn text into rectangles, points, colours, sizes and IP
 * addresses and back, list subnet addresses, capitalise words and match regular expressions. The
 * four geometry and colour readers share readOrDefault, so bad text yields a default value and not
 * a Lua error. Subnet listing and matching report their failures to g_logger, and the script still
 * receives a list.
 */
#include "luaapi/arearegistrations.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/logger.h"
#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "stdext/cast.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "stdext/net.h"
#include "stdext/regexmatch.h"
#include "stdext/string.h"

namespace {

// The readers never raise: a text that does not convert gives the default
// and one "CAST ERROR" line on standard error. safe_cast alone is not
// enough, since the colour reader throws its own errors for malformed
// numbers ("#zz0000", "rgb(x,0,0)").
template<typename T>
T readOrDefault(std::string_view text, const T& fallback)
{
    try {
        // T is deduced from the fallback, so the default value also picks the reader: topoint
        // passes Point() and gets unsafe_cast<Point>.
        return stdext::unsafe_cast<T>(text);
    } catch (const std::exception& e) {
        stdext::report_cast_error(e.what());
        // Returned by value because callers pass temporaries such as Rect(), which are gone once
        // the calling statement ends.
        return fallback;
    }
}

} // namespace

void luaapi::registerGlobalFunctions()
{
    g_lua.bindGlobalFunction("torect", [](std::string_view text) { return readOrDefault(text, Rect()); });
    g_lua.bindGlobalFunction("topoint", [](std::string_view text) { return readOrDefault(text, Point()); });
    // White is also a valid colour, so a script cannot tell from the result alone that the text
    // was bad.
    g_lua.bindGlobalFunction("tocolor", [](std::string_view text) { return readOrDefault(text, Color::white); });
    g_lua.bindGlobalFunction("tosize", [](std::string_view text) { return readOrDefault(text, Size(-1, -1)); });
    g_lua.bindGlobalFunction("recttostring", [](const Rect& rect) { return stdext::safe_cast<std::string>(rect); });
    g_lua.bindGlobalFunction("pointtostring", [](const Point& point) { return stdext::safe_cast<std::string>(point); });
    g_lua.bindGlobalFunction("colortostring", [](const Color& color) { return stdext::safe_cast<std::string>(color); });
    g_lua.bindGlobalFunction("sizetostring", [](const Size& size) { return stdext::safe_cast<std::string>(size); });
    g_lua.bindGlobalFunction("iptostring", [](uint32_t ip) { return stdext::ip_to_string(ip); });
    g_lua.bindGlobalFunction("stringtoip", [](std::string_view text) { return stdext::string_to_ip(text); });
    g_lua.bindGlobalFunction("listSubnetAddresses", [](uint32_t address, uint8_t mask) {
        std::string error;
        std::vector<uint32_t> addresses = stdext::listSubnetAddresses(address, mask, &error);
        if (!error.empty())
            g_logger.error(error);
        // The list is handed over whether or not an error was logged, so scripts always get a
        // table to walk.
        return addresses;
    });
    // The text is taken by value because ucwords changes it in place, and the changed copy is the
    // result.
    g_lua.bindGlobalFunction("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    // A refused text or pattern is logged and gives no rows.
    g_lua.bindGlobalFunction("regexMatch", [](const std::string& text, const std::string& pattern) {
        try {
            return stdext::regex_match_all(text, pattern);
        } catch (const stdext::exception& e) {
            g_logger.error("regexMatch: {}", e.what());
            // Both returns must have the same type for the lambda to compile, hence the named
            // empty RegexRows.
            return stdext::RegexRows{};
        }
    });
}

/*
 * Parses text into int, double or bool for the cast templates and prints the line for a cast that
 * fell back to its default. The parsers return false on text they reject. The two numeric ones
 * share one character filter, which lets empty text and a lone "-" through, and both read those as
 * 0.
 */
#include "stdext/cast.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace stdext {

void report_cast_error(std::string_view what)
{
    std::cerr << "CAST ERROR: " << what << std::endl;
}

namespace detail {

namespace {

// Only "-" and digits, with a minus sign allowed in front alone.
bool isSignedDigits(std::string_view in, bool allowDot)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && allowDot)
            continue;
        return false;
    }
    return true;
}

} // namespace

bool text_to_int(std::string_view in, int& out)
{
    if (!isSignedDigits(in, false))
        return false;

    const bool negative = !in.empty() && in.front() == '-';
    if (negative)
        in.remove_prefix(1);

    // Saturate instead of wrapping: an oversized value gives the nearest bound.
    int64_t value = 0;
    // One above the largest int, 2147483648, so that "-2147483648" comes out exact after negation;
    // a positive value is brought down to 2147483647 further on. Clamping after each digit also
    // keeps value * 10 well inside 64 bits, however long the text is.
    constexpr int64_t limit = int64_t(std::numeric_limits<int>::max()) + 1;
    for (const char c : in) {
        value = value * 10 + (c - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    out = static_cast<int>(value);
    return true;
}

bool text_to_double(std::string_view in, double& out)
{
    if (!isSignedDigits(in, true))
        return false;

    const size_t dot = in.find('.');
    if (dot != std::string_view::npos) {
        // A dot needs a character on both sides and may occur once, so ".5", "5." and "1.2.3" are
        // refused.
        if (dot == 0 || dot == in.size() - 1 || in.find('.', dot + 1) != std::string_view::npos)
            return false;
    }

    if (in.empty() || in == "-") {
        out = 0;
        return true;
    }

    const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), out);
    if (ec == std::errc::result_out_of_range) {
        // strtod gives the overflow and underflow results we want (inf or 0).
        out = std::strtod(std::string(in).c_str(), nullptr);
        return true;
    }
    return ec == std::errc() && end == in.data() + in.size();
}

bool text_to_bool(std::string_view in, bool& out)
{
    if (in == "true") {
        out = true;
        return true;
    }
    if (in == "false") {
        out = false;
        return true;
    }
    return false;
}

} // namespace detail

} // namespace stdext

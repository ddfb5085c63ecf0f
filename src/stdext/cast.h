#pragma once

// The one conversion family between values and text: cast reports success,
// unsafe_cast throws cast_exception, safe_cast falls back to a default.

#include <concepts>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "stdext/exception.h"

namespace stdext {

template<typename T>
concept text_like = std::is_convertible_v<const T&, std::string_view>;

// Byte-sized integers would go through the streams as characters; they are
// numbers everywhere in this program.
template<typename T>
concept byte_number = std::same_as<T, signed char> || std::same_as<T, unsigned char>;

// Writes the "CAST ERROR" line of a cast that fell back to its default, to
// standard error; out of line so that this header needs no <iostream>.
void report_cast_error(std::string_view what);

namespace detail {

bool text_to_int(std::string_view in, int& out);
bool text_to_double(std::string_view in, double& out);
bool text_to_bool(std::string_view in, bool& out);

template<typename T>
void write_value(std::ostream& os, const T& in)
{
    if constexpr (byte_number<T>)
        os << static_cast<int>(in);
    else if constexpr (std::same_as<T, bool>)
        os << (in ? "true" : "false");
    else
        os << in;
}

template<typename R>
bool read_value(std::istream& is, R& out)
{
    if constexpr (byte_number<R>) {
        int value = 0;
        if (!(is >> value))
            return false;
        if (value < std::numeric_limits<R>::min() || value > std::numeric_limits<R>::max())
            return false;
        out = static_cast<R>(value);
        return true;
    } else {
        return static_cast<bool>(is >> out);
    }
}

} // namespace detail

template<typename R, typename T>
bool cast(const T& in, R& out)
{
    if constexpr (std::same_as<R, std::string>) {
        if constexpr (text_like<T>) {
            out = std::string(std::string_view(in));
        } else if constexpr (std::same_as<T, bool>) {
            out = in ? "true" : "false";
        } else {
            std::ostringstream ss;
            detail::write_value(ss, in);
            out = ss.str();
        }
        return true;
    } else if constexpr (text_like<T> && std::same_as<R, int>) {
        return detail::text_to_int(std::string_view(in), out);
    } else if constexpr (text_like<T> && std::same_as<R, double>) {
        return detail::text_to_double(std::string_view(in), out);
    } else if constexpr (text_like<T> && std::same_as<R, float>) {
        double value = 0;
        if (!detail::text_to_double(std::string_view(in), value))
            return false;
        out = static_cast<float>(value);
        return true;
    } else if constexpr (text_like<T> && std::same_as<R, bool>) {
        return detail::text_to_bool(std::string_view(in), out);
    } else {
        std::stringstream ss;
        if constexpr (text_like<T>)
            ss << std::string_view(in);
        else
            detail::write_value(ss, in);
        if (!detail::read_value(ss, out))
            return false;
        return ss.eof() || ss.peek() == std::char_traits<char>::eof();
    }
}

template<typename R, typename T>
R unsafe_cast(const T& in)
{
    R out{};
    if (!cast(in, out))
        throw cast_exception();
    return out;
}

template<typename R, typename T>
R safe_cast(const T& in, const R& def = R())
{
    try {
        return unsafe_cast<R>(in);
    } catch (const cast_exception& e) {
        report_cast_error(e.what());
        return def;
    }
}

} // namespace stdext

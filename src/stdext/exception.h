#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace stdext {

// Root of every exception the program throws for a caller to catch.
class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string_view what) : m_what(what) {}

    template<typename... Args>
        requires(sizeof...(Args) > 0)
    explicit exception(fmt::format_string<Args...> format, Args&&... args)
        : m_what(fmt::format(format, std::forward<Args>(args)...)) {}

    exception(const exception&) = default;
    exception& operator=(const exception&) = default;
    ~exception() noexcept override = default;

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    std::string m_what;
};

// A failed conversion between a text and a value (see stdext::unsafe_cast).
class cast_exception : public exception
{
public:
    cast_exception() : exception(std::string_view("failed to cast value")) {}
    explicit cast_exception(std::string_view what) : exception(what) {}
};

// Failures of the string and path utilities.
class string_error : public exception
{
public:
    explicit string_error(std::string_view what) : exception(what) {}
};

} // namespace stdext

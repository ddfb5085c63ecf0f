#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Text built in a buffer the caller owns, for code that may not allocate
// (a signal handler). What does not fit is cut off.
class SignalSafeText
{
public:
    SignalSafeText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    SignalSafeText& operator<<(std::string_view text)
    {
        const size_t size = text.size() < room() ? text.size() : room();
        // An empty view may hold no address, which memcpy may not be given.
        if (size != 0)
            std::memcpy(m_buffer + m_size, text.data(), size);
        m_size += size;
        return *this;
    }

    SignalSafeText& operator<<(char c) { return *this << std::string_view(&c, 1); }

    // `value` in `base` (10 or 16), at least `digits` wide with leading zeros.
    SignalSafeText& number(uint64_t value, unsigned base = 10, size_t digits = 1, bool upperCase = true)
    {
        const char* symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        char reversed[64];
        size_t count = 0;
        do {
            reversed[count++] = symbols[value % base];
            value /= base;
        } while (value != 0 && count < sizeof(reversed));
        while (count < digits && count < sizeof(reversed))
            reversed[count++] = '0';
        char text[64];
        for (size_t i = 0; i < count; ++i)
            text[i] = reversed[count - 1 - i];
        return *this << std::string_view(text, count);
    }

    std::string_view view() const { return {m_buffer, m_size}; }
    size_t size() const { return m_size; }
    // Takes back what was added after the text had `size` characters.
    void truncate(size_t size) { m_size = size < m_size ? size : m_size; }

private:
    size_t room() const { return m_capacity - m_size; }

    char* m_buffer;
    size_t m_capacity;
    size_t m_size{0};
};

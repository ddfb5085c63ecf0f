/*
 * Reads the number in one forward pass, building its magnitude in 64 bits and applying the sign
 * and the 32-bit limits last.
 */
#include "dom/integertext.h"

#include "stdext/string.h"

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

} // namespace

std::optional<int32_t> html::readInteger(std::string_view text, int base)
{
    size_t at = 0;
    while (at < text.size() && stdext::is_space(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Skipped only with a hex digit behind it: "0x1F" gives 31, while "0xg" reads the "0" and
    // stops at the "x".
    if (base == 16 && at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        digitValue(text[at + 2]) < 16)
        at += 2;
    const size_t first = at;
    int64_t value = 0;
    for (; at < text.size() && digitValue(text[at]) < base; ++at) {
        value = value * base + digitValue(text[at]);
        // One past INT32_MAX passes, for "-2147483648"; stopping here also keeps long digit runs
        // from overflowing 64 bits.
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (at == first)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

/*
 * Implements byte-wise text helpers, number reading, path joining and thin wrappers over the clock
 * and sleep functions. The in-place helpers edit the caller's string, while the copying forms
 * build on the view helpers in the header or on their in-place twin. Both number readers
 * accumulate digits unsigned and share signedValue to apply the sign at the end. No function keeps
 * state between calls; resolve_path and date_time_string report failure by throwing string_error.
 */
#include "stdext/string.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "stdext/exception.h"

namespace stdext {

std::vector<std::string> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string> result;
    size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find_first_not_of(separators, pos);
        if (pos == std::string_view::npos)
            break;
        // The last run has no separator after it, so npos is cut to the text size; "a,,b" with ","
        // yields [0,1) and then [3,4).
        const size_t end = std::min(text.find_first_of(separators, pos), text.size());
        result.emplace_back(text.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

void ltrim(std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && is_space(text[begin]))
        ++begin;
    text.erase(0, begin);
}

void rtrim(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && is_space(text[end - 1]))
        --end;
    text.erase(end);
}

void trim(std::string& text)
{
    ltrim(text);
    rtrim(text);
}

std::string trimmed(std::string_view text)
{
    return std::string(trimmed_view(text));
}

std::string unquoted(std::string_view text)
{
    return std::string(unquoted_view(text));
}

void tolower(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string tolower(std::string_view text)
{
    std::string copy(text);
    // The copy is a non-const string, so this picks the in-place overload and does not recurse.
    tolower(copy);
    return copy;
}

void toupper(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

void ucwords(std::string& text)
{
    bool wordStart = true;
    for (char& c : text) {
        if (is_space(c)) {
            wordStart = true;
        } else {
            if (wordStart && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            wordStart = false;
        }
    }
}

void remove_whitespace(std::string& text)
{
    std::erase_if(text, is_space);
}

void replace_all(std::string& text, std::string_view search, std::string_view replacement)
{
    // An empty search would match at every position and the loop would go on without end.
    if (search.empty())
        return;
    size_t pos = 0;
    while (text.size() - pos >= search.size()) {
        pos = text.find(search, pos);
        if (pos == std::string::npos)
            return;
        text.replace(pos, search.size(), replacement);
        // Stepping over the replacement keeps pos within the text, so the unsigned subtraction
        // above cannot wrap; "aba" with "a" to "aa" ends as "aabaa".
        pos += replacement.size();
    }
}

std::string join(const std::vector<std::string>& list, std::string_view separator)
{
    std::string result;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += separator;
        result += list[i];
    }
    return result;
}

// Digits accumulate in unsigned arithmetic: an oversized number wraps instead
// of overflowing.
static int64_t signedValue(uint64_t value, bool negative)
{
    return static_cast<int64_t>(negative ? 0 - value : value);
}

// "-2.7px" gives value 2 and first fraction digit 7, rounds to 3 and returns -3. A minus counts
// anywhere before the first digit and is ignored after it.
int64_t to_number(std::string_view text)
{
    uint64_t value = 0;
    bool negative = false;
    bool seenDigit = false;
    bool inFraction = false;
    int firstFraction = -1;

    for (const char c : text) {
        if (c == '-') {
            if (!seenDigit)
                negative = true;
        } else if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!inFraction)
                value = value * 10 + static_cast<uint64_t>(c - '0');
            else if (firstFraction < 0)
                firstFraction = c - '0';
            seenDigit = true;
        }
    }

    if (!seenDigit)
        return 0;
    // Rounding works on the magnitude before the sign is applied, so halves move away from zero:
    // -2.5 gives -3.
    if (firstFraction >= 5)
        ++value;
    return signedValue(value, negative);
}

std::vector<int64_t> extract_numbers(std::string_view text)
{
    std::vector<int64_t> result;
    result.reserve(text.size() / 3 + 1);

    uint64_t value = 0;
    bool inNumber = false;
    bool negative = false;
    // "10-20 -3" yields 10, 20 and -3: the first minus closes 10, the second follows a space and
    // stays pending for 3.
    bool pendingMinus = false;

    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (!inNumber) {
                inNumber = true;
                negative = pendingMinus;
                value = 0;
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
            pendingMinus = false;
            continue;
        }
        bool endedHere = false;
        if (inNumber) {
            result.push_back(signedValue(value, negative));
            inNumber = false;
            endedHere = true;
        }
        // A "-" that ended a number belongs to it and does not sign the next one.
        pendingMinus = c == '-' && !endedHere;
    }
    if (inNumber)
        result.push_back(signedValue(value, negative));
    if (result.empty())
        result.push_back(0);
    return result;
}

std::string resolve_path(std::string_view file, std::string_view source)
{
    if (!file.empty() && file.front() == '/')
        return std::string(file);

    const size_t slash = source.rfind('/');
    if (slash == std::string_view::npos) {
        throw string_error("Invalid source path '" + std::string(source) + "' for file '" + std::string(file) +
                           "'");
    }
    // Keeps the slash: "c.txt" with source "a/b.txt" gives "a/c.txt"; ".." parts are not
    // collapsed.
    std::string result(source.substr(0, slash + 1));
    result += file;
    return result;
}

std::string date_time_string(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the local struct, so threads do not share a buffer.
    localtime_r(&now, &local);

    char buffer[128];
    const size_t written = std::strftime(buffer, sizeof(buffer), format, &local);
    // strftime returns 0 when the result does not fit, and also when it is empty, so a format that
    // yields no text throws too.
    if (written == 0)
        throw string_error("Failed to format date-time string");
    return std::string(buffer, written);
}

int64_t time()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void millisleep(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void microsleep(int64_t us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

} // namespace stdext

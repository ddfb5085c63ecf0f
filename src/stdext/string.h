#pragma once

// Byte-string helpers. Character classes are the C locale's: only ASCII
// letters change case, and bytes 128-255 are never white space.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// The maximal runs of bytes not in `separators`; never yields an empty element.
std::vector<std::string> split(std::string_view text, std::string_view separators = " ");

void trim(std::string& text);
void ltrim(std::string& text);
void rtrim(std::string& text);
// A trimmed copy.
[[nodiscard]] std::string trimmed(std::string_view text);
// The text inside one pair of matching single or double quotes around it;
// other texts as they are.
[[nodiscard]] std::string unquoted(std::string_view text);

void tolower(std::string& text);
[[nodiscard]] std::string tolower(std::string_view text);
void toupper(std::string& text);

// Upper-cases the first byte after every run of white space.
void ucwords(std::string& text);
void remove_whitespace(std::string& text);

// Replaced text is never searched again; an empty search text changes nothing.
void replace_all(std::string& text, std::string_view search, std::string_view replacement);

std::string join(const std::vector<std::string>& list, std::string_view separator);

// Forgiving reader for style values such as "12px" or "-2.7": other bytes are
// skipped and the first fraction digit rounds.
int64_t to_number(std::string_view text);

// Every run of digits, a "-" directly in front making it negative; [0] when
// the text has no digit.
std::vector<int64_t> extract_numbers(std::string_view text);

// `file` relative to the directory of `source`; absolute paths stay as they are.
std::string resolve_path(std::string_view file, std::string_view source);

// The local date and time through strftime, at most 127 bytes.
std::string date_time_string(const char* format);

// Seconds since the Unix epoch.
int64_t time();

void millisleep(int64_t ms);
void microsleep(int64_t us);

inline bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// trimmed and unquoted as views into `text`, for parsers that must not copy.
[[nodiscard]] inline std::string_view trimmed_view(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

[[nodiscard]] inline std::string_view unquoted_view(std::string_view text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace stdext

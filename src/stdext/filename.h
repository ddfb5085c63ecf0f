#pragma once

#include <string>
#include <string_view>

namespace stdext {

// Throws stdext::exception when a file name holds a NUL byte: the C file
// functions would stop reading the name there, so a check on the whole name
// (its suffix, say) would not hold for the file actually opened.
void check_file_name(std::string_view name);

// The name with each NUL byte written as "\0", for messages.
std::string shown_file_name(std::string_view name);

} // namespace stdext

/*
 * Refuses file names holding a NUL byte, quoting them in escaped form in the error.
 */
#include "stdext/filename.h"

#include <string>

#include "stdext/exception.h"
#include "stdext/string.h"

namespace stdext {

void check_file_name(std::string_view name)
{
    if (name.find('\0') == std::string_view::npos)
        return;
    throw exception("invalid file name '{}': it holds a NUL byte", shown_file_name(name));
}

std::string shown_file_name(std::string_view name)
{
    std::string shown(name);
    // The explicit length is needed: a view built from the literal alone would be empty.
    replace_all(shown, std::string_view("\0", 1), "\\0");
    return shown;
}

} // namespace stdext

/*
 * Merges inline style text into the caller's map and, separately, looks names up in the
 * inherited-property set.
 */
#include "dom/cssinline.h"

#include <vector>

#include "dom/cssparser.h"
#include "dom/csstext.h"
#include "stdext/string.h"

namespace css {

void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& target)
{
    for (const std::string& piece : stdext::split(text, ";")) {
        const std::vector<std::string> parts = stdext::split(detail::trim(piece), ":");
        // A blank piece, as after a trailing ";", or one without a colon has no value to store.
        if (parts.size() < 2)
            continue;
        target[std::string(detail::trim(parts[0]))] = std::string(detail::trim(parts[1]));
    }
}

bool isInheritedProperty(std::string_view name)
{
    if (name.starts_with('*'))
        name.remove_prefix(1);
    // The lookup is exact, so letter case counts.
    return inheritedProperties.contains(name);
}

}

/*
 * Splits inline style text into name and value pairs, and looks up whether a property is
 * inherited.
 */
#include "html/cssinline.h"

#include <vector>

#include "html/cssparser.h"
#include "html/csstext.h"

namespace css {

namespace {

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}

void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& target)
{
    for (const std::string_view piece : nonEmptyPieces(text, ';')) {
        const std::vector<std::string_view> parts = nonEmptyPieces(detail::trim(piece), ':');
        // A declaration lacking a name or a value, such as "color:", is skipped.
        if (parts.size() < 2)
            continue;
        // A repeated name, or one already in the map, takes the later value.
        target[std::string(detail::trim(parts[0]))] = std::string(detail::trim(parts[1]));
    }
}

bool isInheritedProperty(std::string_view name)
{
    // "*color" is looked up as "color".
    if (name.starts_with('*'))
        name.remove_prefix(1);
    return inheritedProperties.contains(name);
}

}

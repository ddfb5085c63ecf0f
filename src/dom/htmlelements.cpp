/*
 * Tests names against the fixed sets by a linear search with exact comparison, so a name must come
 * in lower case to be found.
 */
#include "dom/htmlelements.h"

#include <algorithm>

namespace {

template<size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}

bool html::isParagraphCloser(std::string_view name)
{
    return contains(paragraphClosers, name);
}

bool html::isVoidElement(std::string_view name)
{
    return contains(voidElements, name);
}

bool html::isRawTextElement(std::string_view name)
{
    return contains(rawTextElements, name);
}

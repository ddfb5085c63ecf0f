#pragma once

#include <string_view>

namespace html {

// Elements that start a block of their own.
bool isBlockElement(std::string_view name);
// Elements that never have content or an end tag.
bool isVoidElement(std::string_view name);

}

#pragma once

#include <map>
#include <string>
#include <string_view>

namespace css {

// A "style" attribute: "property: value" pieces cut at ";", each cut at
// ":" with only its first two parts kept, property names as written and
// "!important" left in the value. Properties named again replace earlier
// values; entries of `target` the text does not name stay.
void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& target);

// The name, without one leading '*' (a value Lua binds), is handed down.
bool isInheritedProperty(std::string_view name);

}

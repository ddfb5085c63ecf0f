#pragma once

#include <string>
#include <string_view>

#include "dom/htmlnode.h"

namespace html {

// The text as a tree under an element tagged "root", with the root's id,
// class and tag indexes filled. Never fails: whatever is left open closes
// at the end, and malformed markup goes on as text or attributes.
HtmlNodePtr parse(std::string_view text);

// Replaces the references "&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
// "&#N;" and "&#xN;"; anything else stays as written.
std::string decodeEntities(std::string_view text);

}

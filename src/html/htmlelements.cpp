/*
 * Answers two yes-or-no questions about an element name by searching fixed lists.
 */
#include "html/htmlelements.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 29> s_blockElements = {
    "address", "article", "aside", "blockquote", "div", "dl", "fieldset", "footer", "form", "h1",
    "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "nav",
    "ol", "p", "pre", "section", "table", "ul", "figure", "figcaption", "menu"};

constexpr std::array<std::string_view, 13> s_voidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"};

}

bool html::isBlockElement(std::string_view name)
{
    // The comparison is exact and case counts: "div" is found, "DIV" is not.
    return std::find(s_blockElements.begin(), s_blockElements.end(), name) != s_blockElements.end();
}

bool html::isVoidElement(std::string_view name)
{
    // The two lists are independent; "hr" stands in both, so a void element may also be a block.
    return std::find(s_voidElements.begin(), s_voidElements.end(), name) != s_voidElements.end();
}

#pragma once

#include <array>
#include <string_view>

// The element names whose parsing differs from the rest: each set is
// written here once and read by the parser and the start-up tables.
namespace html {

// Block elements: their start tag closes an open "p".
inline constexpr std::array<std::string_view, 29> paragraphClosers = {
    "address", "article", "aside", "blockquote", "div", "dl", "fieldset", "footer", "form", "h1",
    "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "nav",
    "ol", "p", "pre", "section", "table", "ul", "figure", "figcaption", "menu"};

// Elements that never have content or an end tag.
inline constexpr std::array<std::string_view, 13> voidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"};

// Elements whose text goes into their own text instead of text nodes.
inline constexpr std::array<std::string_view, 5> rawTextElements = {"script", "style", "title", "textarea", "option"};

bool isParagraphCloser(std::string_view name);
bool isVoidElement(std::string_view name);
bool isRawTextElement(std::string_view name);

}

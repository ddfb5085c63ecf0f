#include "dom/cssparser.h"

#include <algorithm>

#include "dom/cssselector.h"
#include "dom/csstext.h"

namespace {

// "!important" at the end of a value, in any letter case.
bool endsImportant(std::string_view value)
{
    constexpr std::string_view suffix = "!important";
    if (value.size() < suffix.size())
        return false;
    const std::string_view tail = value.substr(value.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The end of a declaration value: the first ";" outside quoted strings and
// outside every kind of bracket.
size_t valueEnd(std::string_view text, size_t at)
{
    return std::min(css::detail::findTopLevel(text, at, ';', true), text.size());
}

size_t pastNextSemicolon(std::string_view text, size_t at)
{
    const size_t semicolon = text.find(';', at);
    return semicolon == std::string_view::npos ? text.size() : semicolon + 1;
}

// Reads the body after the "{" at `open`; returns the position after its
// closing "}", or the end of the text.
size_t readBody(std::string_view text, size_t open, std::string& body)
{
    int depth = 1;
    size_t at = open + 1;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            at = css::detail::quotedEnd(text, at);
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            body = text.substr(open + 1, at - open - 1);
            return at + 1;
        }
        ++at;
    }
    body = text.substr(open + 1);
    return text.size();
}

css::Rule buildRule(const std::vector<std::string>& selectors, std::string_view body)
{
    css::Rule rule;
    for (const std::string& selector : selectors) {
        css::collectStateConditions(selector, false, rule.states.emplace_back());
        rule.selectors.push_back(css::toStaticSelector(selector));
    }
    rule.declarations = css::parseDeclarations(body);
    return rule;
}

} // namespace

std::string css::detail::stripComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find("/*", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const size_t close = text.find("*/", open + 2);
        at = close == std::string_view::npos ? text.size() : close + 2;
    }
    return out;
}

std::vector<css::detail::RawBlock> css::detail::splitBlocks(std::string_view text)
{
    std::vector<RawBlock> blocks;
    size_t at = 0;
    while (true) {
        at = css::detail::skipBlanks(text, at);
        if (at >= text.size())
            break;
        RawBlock block;
        size_t open;
        if (text[at] == '@') {
            open = text.find_first_of("{;", at);
            if (open == std::string_view::npos)
                break;
            if (text[open] == ';') {
                // A statement such as an import: nothing to keep.
                at = open + 1;
                continue;
            }
            block.atRule = true;
        } else {
            open = text.find('{', at);
            if (open == std::string_view::npos)
                break;
            block.selector = text.substr(at, open - at);
        }
        at = readBody(text, open, block.body);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<css::Declaration> css::parseDeclarations(std::string_view text)
{
    std::vector<Declaration> declarations;
    size_t at = 0;
    while (true) {
        at = css::detail::skipBlanks(text, at);
        if (at >= text.size())
            break;
        const size_t nameEnd = std::min(text.find_first_of(":;{}", at), text.size());
        std::string name = detail::lowered(detail::trim(text.substr(at, nameEnd - at)));
        if (name.empty()) {
            at = pastNextSemicolon(text, at);
            continue;
        }
        if (nameEnd == text.size())
            break;
        if (text[nameEnd] != ':') {
            // No colon: the fragment, or a nested block, up to the next ";".
            at = pastNextSemicolon(text, nameEnd);
            continue;
        }
        const size_t end = valueEnd(text, nameEnd + 1);
        std::string_view value = detail::trim(text.substr(nameEnd + 1, end - nameEnd - 1));
        Declaration declaration;
        if (endsImportant(value)) {
            declaration.important = true;
            value = detail::trim(value.substr(0, value.size() - 10));
        }
        if (name.starts_with("--"))
            name.erase(0, 2);
        declaration.property = std::move(name);
        declaration.value = value;
        declarations.push_back(std::move(declaration));
        at = end < text.size() ? end + 1 : end;
    }
    return declarations;
}

css::StyleSheet css::parse(std::string_view text)
{
    StyleSheet sheet;
    // The blocks of each open at-rule level; an at-rule's blocks are taken
    // where it stands, without recursion.
    struct Level
    {
        std::vector<detail::RawBlock> blocks;
        size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({detail::splitBlocks(detail::stripComments(text))});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.blocks.size()) {
            levels.pop_back();
            continue;
        }
        detail::RawBlock block = std::move(level.blocks[level.next++]);
        if (block.atRule) {
            if (levels.size() <= detail::MaxNesting)
                levels.push_back({detail::splitBlocks(block.body)});
            continue;
        }
        const std::vector<std::string> selectors = splitSelectorList(block.selector);
        if (!selectors.empty())
            sheet.rules.push_back(buildRule(selectors, block.body));
    }
    return sheet;
}

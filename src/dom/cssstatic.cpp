// Splitting selectors into the static part that is matched against the node
// tree and the widget states that become state styles.

#include <algorithm>
#include <array>

#include "dom/cssparser.h"
#include "dom/cssselector.h"
#include "dom/csstext.h"

namespace {

using css::detail::MaxNesting;

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

size_t nameEnd(std::string_view text, size_t at)
{
    while (at < text.size() && isNameByte(text[at]))
        ++at;
    return at;
}

// A pseudo-class at a ":" of a selector: its name and, when "(" follows the
// name, its argument up to the matching ")" (or the end of the selector).
struct PseudoClass
{
    std::string name;
    bool functional = false;
    std::string_view argument;
    size_t end = 0; // after the name or the ")"
};

PseudoClass readPseudoClass(std::string_view text, size_t colon)
{
    PseudoClass pseudo;
    const size_t afterName = nameEnd(text, colon + 1);
    pseudo.name = css::detail::lowered(text.substr(colon + 1, afterName - colon - 1));
    pseudo.end = afterName;
    if (afterName < text.size() && text[afterName] == '(') {
        pseudo.functional = true;
        const size_t close = css::detail::matchingEnd(text, afterName);
        const size_t argumentEnd = close == std::string_view::npos ? text.size() : close - 1;
        pseudo.argument = text.substr(afterName + 1, argumentEnd - afterName - 1);
        pseudo.end = close == std::string_view::npos ? text.size() : close;
    }
    return pseudo;
}

// The end of a quoted string or an attribute test at `at`, when one starts
// there; 0 otherwise.
size_t skippedEnd(std::string_view text, size_t at)
{
    if (text[at] == '"' || text[at] == '\'')
        return css::detail::quotedEnd(text, at);
    if (text[at] == '[') {
        const size_t close = css::detail::matchingEnd(text, at);
        return close == std::string_view::npos ? text.size() : close;
    }
    return 0;
}

// The first byte from `at` on that may start a quoted string, an attribute
// test or a pseudo-class; the end of the text without one.
size_t plainEnd(std::string_view text, size_t at)
{
    return css::detail::findAnyOf(text, at, ':', '"', '\'', '[');
}

bool isLogical(std::string_view name)
{
    return name == "not" || name == "is" || name == "has" || name == "where";
}

void collect(std::string_view selector, bool negated, std::vector<css::StateCondition>& out, int depth)
{
    // Most selectors name no pseudo-class at all.
    if (selector.find(':') == std::string_view::npos)
        return;
    size_t at = 0;
    while ((at = plainEnd(selector, at)) < selector.size()) {
        if (const size_t skipped = skippedEnd(selector, at)) {
            at = skipped;
            continue;
        }
        if (at + 1 < selector.size() && selector[at + 1] == ':') {
            at = nameEnd(selector, at + 2);
            continue;
        }
        const PseudoClass pseudo = readPseudoClass(selector, at);
        at = pseudo.end;
        if (pseudo.functional && isLogical(pseudo.name)) {
            if (depth < MaxNesting) {
                const bool negates = negated || pseudo.name == "not";
                css::detail::forEachListPiece(pseudo.argument, true, [&](std::string_view piece) {
                    collect(piece, negates, out, depth + 1);
                });
            }
        } else if (const std::string_view name = css::detail::stateName(pseudo.name); !name.empty()) {
            out.push_back({name, negated});
        }
    }
}

// Appended in place: a chain of "+" would make a string for each step.
void appendPseudoClass(std::string& out, std::string_view name, std::string_view argument)
{
    out += ':';
    out += name;
    out += '(';
    out += argument;
    out += ')';
}

void appendStatic(std::string_view selector, int depth, std::string& out);

std::string toStaticList(std::string_view list, int depth)
{
    std::string out;
    css::detail::forEachListPiece(list, true, [&](std::string_view piece) {
        const size_t mark = out.size();
        if (!out.empty())
            out += ',';
        const size_t start = out.size();
        appendStatic(piece, depth, out);
        if (out.size() - start == 1 && out[start] == '*')
            out.resize(mark);
    });
    return out;
}

// Appended to what `out` holds: a sheet converts all its selectors in one
// buffer.
void appendStatic(std::string_view selector, int depth, std::string& out)
{
    const size_t start = out.size();
    size_t at = 0;
    while (at < selector.size()) {
        const size_t plain = plainEnd(selector, at);
        out.append(selector.substr(at, plain - at));
        at = plain;
        if (at == selector.size())
            break;
        if (const size_t skipped = skippedEnd(selector, at)) {
            out.append(selector.substr(at, skipped - at));
            at = skipped;
            continue;
        }
        if (at + 1 < selector.size() && selector[at + 1] == ':') {
            // A pseudo-element styles a part no widget has: the selector
            // matches no element rather than the whole one.
            at = nameEnd(selector, at + 2);
            out += ":not(*)";
            continue;
        }
        const PseudoClass pseudo = readPseudoClass(selector, at);
        at = pseudo.end;
        if (pseudo.functional) {
            if (isLogical(pseudo.name)) {
                const std::string inner = depth < MaxNesting ? toStaticList(pseudo.argument, depth + 1) : std::string();
                if (!inner.empty())
                    appendPseudoClass(out, pseudo.name, inner);
            } else if (css::hasNthPrefix(pseudo.name)) {
                appendPseudoClass(out, pseudo.name, pseudo.argument);
            }
        } else if (css::isStructuralPseudoClass(pseudo.name)) {
            out += ':';
            out += pseudo.name;
        }
    }
    // Trimmed; "*" when nothing is left.
    size_t front = start;
    while (front < out.size() && css::detail::isBlank(out[front]))
        ++front;
    size_t back = out.size();
    while (back > front && css::detail::isBlank(out[back - 1]))
        --back;
    if (front == back) {
        out.resize(start);
        out += '*';
        return;
    }
    out.resize(back);
    out.erase(start, front - start);
}

} // namespace

const std::unordered_set<std::string_view> css::inheritedProperties = {
    "color", "cursor", "direction", "font", "font-family", "font-scale", "font-size",
    "font-style", "font-variant", "font-weight", "letter-spacing", "line-height", "text-align", "text-indent",
    "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode", "hyphens", "text-lang"};

std::string_view css::detail::stateName(std::string_view name)
{
    static constexpr std::array<std::string_view, 10> names = {
        "hover", "focus", "active", "focus-visible", "focus-within",
        "checked", "disabled", "enabled", "pressed", "dragging"};
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? std::string_view() : *it;
}

bool css::isStateName(std::string_view name)
{
    return !detail::stateName(name).empty();
}

bool css::hasNthPrefix(std::string_view name)
{
    return name.starts_with("nth-child") || name.starts_with("nth-last-child") || name.starts_with("nth-of-type") ||
           name.starts_with("nth-last-of-type");
}

bool css::isStructuralPseudoClass(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> exact = {
        "first-child", "last-child", "only-child", "only-of-type", "first-of-type", "last-of-type", "empty", "root", "scope"};
    return hasNthPrefix(name) || std::find(exact.begin(), exact.end(), name) != exact.end();
}

void css::collectStateConditions(std::string_view selector, bool negated, std::vector<StateCondition>& out)
{
    collect(selector, negated, out, 0);
}

std::string css::toStaticSelector(std::string_view selector)
{
    std::string out;
    appendStatic(selector, 0, out);
    return out;
}

void css::detail::appendStaticSelector(std::string_view selector, std::string& out)
{
    appendStatic(selector, 0, out);
}

std::string css::toStaticSelectorList(std::string_view list)
{
    return toStaticList(list, 0);
}

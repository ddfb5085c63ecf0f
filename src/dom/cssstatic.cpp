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
// Names of up to Short bytes are lowered into the struct itself: every
// pseudo-class of a sheet would otherwise make a string.
struct PseudoClass
{
    static constexpr size_t Short = 32;

    PseudoClass() = default;
    PseudoClass(const PseudoClass&) = delete;
    PseudoClass& operator=(const PseudoClass&) = delete;

    std::string_view name;
    bool functional = false;
    std::string_view argument;
    size_t end = 0; // after the name or the ")"
    char shortName[Short];
    std::string longName;
};

void readPseudoClass(std::string_view text, size_t colon, PseudoClass& pseudo)
{
    const size_t afterName = nameEnd(text, colon + 1);
    const std::string_view written = text.substr(colon + 1, afterName - colon - 1);
    if (written.size() <= PseudoClass::Short) {
        for (size_t i = 0; i < written.size(); ++i) {
            const char c = written[i];
            pseudo.shortName[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        pseudo.name = {pseudo.shortName, written.size()};
    } else {
        pseudo.longName = css::detail::lowered(written);
        pseudo.name = pseudo.longName;
    }
    pseudo.end = afterName;
    if (afterName < text.size() && text[afterName] == '(') {
        pseudo.functional = true;
        const size_t close = css::detail::matchingEnd(text, afterName);
        const size_t argumentEnd = close == std::string_view::npos ? text.size() : close - 1;
        pseudo.argument = text.substr(afterName + 1, argumentEnd - afterName - 1);
        pseudo.end = close == std::string_view::npos ? text.size() : close;
    }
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

// Trims what `out` holds from `start` on; "*" when nothing is left.
void trimFrom(std::string& out, size_t start)
{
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

// Where one walk over a selector puts its two halves, each when given: the
// state conditions it names, and its static text, appended (a sheet
// converts all its selectors in one buffer).
struct Halves
{
    std::vector<css::StateCondition>* states;
    std::string* text;
};

void split(std::string_view selector, bool negated, int depth, Halves into);

// The static texts of the pieces of a logical pseudo-class's argument,
// joined with "," and without those that come out as "*"; the states of
// every piece.
void splitList(std::string_view list, bool negated, int depth, Halves into)
{
    std::string* const out = into.text;
    const size_t listStart = out ? out->size() : 0;
    css::detail::forEachListPiece(list, true, [&](std::string_view piece) {
        if (!out)
            return split(piece, negated, depth, into);
        const size_t mark = out->size();
        if (mark > listStart)
            *out += ',';
        const size_t start = out->size();
        split(piece, negated, depth, into);
        if (out->size() - start == 1 && (*out)[start] == '*')
            out->resize(mark);
    });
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

void split(std::string_view selector, bool negated, int depth, Halves into)
{
    std::string* const out = into.text;
    // Most selectors name no pseudo-class at all.
    if (!out && selector.find(':') == std::string_view::npos)
        return;
    const size_t start = out ? out->size() : 0;
    PseudoClass pseudo;
    size_t at = 0;
    while (at < selector.size()) {
        const size_t plain = plainEnd(selector, at);
        if (out)
            out->append(selector.substr(at, plain - at));
        at = plain;
        if (at == selector.size())
            break;
        if (const size_t skipped = skippedEnd(selector, at)) {
            if (out)
                out->append(selector.substr(at, skipped - at));
            at = skipped;
            continue;
        }
        if (at + 1 < selector.size() && selector[at + 1] == ':') {
            // A pseudo-element styles a part no widget has: the selector
            // matches no element rather than the whole one.
            at = nameEnd(selector, at + 2);
            if (out)
                *out += ":not(*)";
            continue;
        }
        pseudo.functional = false;
        readPseudoClass(selector, at, pseudo);
        at = pseudo.end;
        if (pseudo.functional && isLogical(pseudo.name)) {
            if (depth >= MaxNesting)
                continue;
            const bool negates = negated || pseudo.name == "not";
            if (!out) {
                splitList(pseudo.argument, negates, depth + 1, into);
                continue;
            }
            // Written as ":name(" first and taken back when no piece is left.
            const size_t mark = out->size();
            *out += ':';
            *out += pseudo.name;
            *out += '(';
            const size_t inner = out->size();
            splitList(pseudo.argument, negates, depth + 1, into);
            if (out->size() == inner)
                out->resize(mark);
            else
                *out += ')';
            continue;
        }
        if (into.states) {
            if (const std::string_view name = css::detail::stateName(pseudo.name); !name.empty())
                into.states->push_back({name, negated});
        }
        if (!out)
            continue;
        if (pseudo.functional) {
            if (css::hasNthPrefix(pseudo.name))
                appendPseudoClass(*out, pseudo.name, pseudo.argument);
        } else if (css::isStructuralPseudoClass(pseudo.name)) {
            *out += ':';
            *out += pseudo.name;
        }
    }
    if (out)
        trimFrom(*out, start);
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
    split(selector, negated, 0, {&out, nullptr});
}

std::string css::toStaticSelector(std::string_view selector)
{
    std::string out;
    split(selector, false, 0, {nullptr, &out});
    return out;
}

void css::detail::splitSelector(std::string_view selector, std::vector<StateCondition>& states, std::string& text)
{
    split(selector, false, 0, {&states, &text});
}

std::string css::toStaticSelectorList(std::string_view list)
{
    std::string out;
    splitList(list, false, 0, {nullptr, &out});
    return out;
}

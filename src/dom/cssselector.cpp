/*
 * Turns selector text into compounds that can be matched from the subject backwards.
 * compileSelector looks the text up in its cache and, on a miss, hands it to parseSelector, which
 * cuts it into tokens, parses each compound and reverses the list. Inside a compound, the
 * bracketed tests go through parseAttributeTest, which returns the position where the compound's
 * scan resumes. The two comma splitters stand apart from this path: they return pieces of text and
 * compile nothing.
 */
#include "dom/cssselector.h"

#include <algorithm>

#include "dom/csstext.h"
#include "dom/htmlnode.h"

namespace {

using css::detail::isSelectorSpace;

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns `from` itself when no identifier byte stands there, which callers see as an empty name.
size_t identifierEnd(std::string_view text, size_t from)
{
    while (from < text.size() && isIdentifierByte(text[from]))
        ++from;
    return from;
}

css::AttributeOperator operatorFor(std::string_view text)
{
    using css::AttributeOperator;
    if (text == "=")
        return AttributeOperator::Equals;
    if (text == "~=")
        return AttributeOperator::Includes;
    if (text == "^=")
        return AttributeOperator::Prefix;
    if (text == "$=")
        return AttributeOperator::Suffix;
    if (text == "*=")
        return AttributeOperator::Substring;
    if (text == "|=")
        return AttributeOperator::DashMatch;
    return AttributeOperator::Exists;
}

bool isOperatorByte(char c)
{
    return c == '=' || c == '~' || c == '^' || c == '$' || c == '*' || c == '|';
}

// Reads one attribute test from the "[" at `at`; returns the position after
// its "]".
size_t parseAttributeTest(std::string_view text, size_t at, css::AttributeTest& test)
{
    // For `[lang|=en]` the name stops at "|", the pair "|=" selects DashMatch, and the unquoted
    // value "en" runs up to "]". For `[lang]` no operator follows, so `op` keeps its default,
    // Exists.
    const size_t n = text.size();
    const auto skipSpace = [&] {
        while (at < n && isSelectorSpace(text[at]))
            ++at;
    };
    ++at;
    skipSpace();
    const size_t nameStart = at;
    while (at < n && !isSelectorSpace(text[at]) && text[at] != ']' && !isOperatorByte(text[at]))
        ++at;
    test.name = css::detail::lowered(text.substr(nameStart, at - nameStart));
    skipSpace();
    if (at < n && isOperatorByte(text[at])) {
        // The two-byte form is tried first, since its first byte alone does not tell the operator;
        // a lone "=" is the only one-byte operator.
        if (at + 1 < n && text[at + 1] == '=') {
            test.op = operatorFor(text.substr(at, 2));
            at += 2;
        } else if (text[at] == '=') {
            test.op = css::AttributeOperator::Equals;
            ++at;
        }
        skipSpace();
        if (at < n && (text[at] == '"' || text[at] == '\'')) {
            // The value ends at the same kind of quote that opened it, so a "]" between the quotes
            // belongs to the value. Without a closing quote it runs to the end of the text, and
            // the clamps keep `at` within bounds.
            const size_t close = std::min(text.find(text[at], at + 1), n);
            test.value = text.substr(at + 1, close - at - 1);
            at = std::min(close + 1, n);
        } else {
            const size_t close = std::min(text.find(']', at), n);
            std::string_view value = text.substr(at, close - at);
            while (!value.empty() && isSelectorSpace(value.back()))
                value.remove_suffix(1);
            test.value = value;
            at = close;
        }
    }
    // Whatever stands before the "]", such as a case flag, is ignored.
    const size_t close = text.find(']', at);
    // An unclosed test uses up the rest of the text, which also ends the loop in parseCompound.
    return close == std::string_view::npos ? n : close + 1;
}

// A strict split also minds quotes and braces, and trims the pieces.
std::vector<std::string> splitAtCommas(std::string_view text, bool strict)
{
    std::vector<std::string> pieces;
    css::detail::forEachListPiece(text, strict, [&](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

} // namespace

std::vector<std::string> css::splitSelectorList(std::string_view text)
{
    return splitAtCommas(text, true);
}

std::vector<std::string> css::splitSelectorArguments(std::string_view text)
{
    return splitAtCommas(text, false);
}

// Combinators and white space separate tokens only outside parentheses and square brackets: "ul >
// li:not(.a, .b)" gives "ul", ">" and "li:not(.a, .b)". The same check keeps the "~" of a "~="
// test inside its token.
std::vector<std::string> css::tokenizeSelector(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string token;
    int parens = 0;
    int brackets = 0;
    const auto close = [&] {
        if (!token.empty())
            tokens.push_back(std::move(token));
        // A moved-from string has an unspecified value, so it is cleared before it is filled
        // again.
        token.clear();
    };
    for (const char c : text) {
        if (c == '(')
            ++parens;
        else if (c == ')')
            --parens;
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        if (parens == 0 && brackets == 0) {
            if (c == '>' || c == '+' || c == '~') {
                close();
                tokens.emplace_back(1, c);
                continue;
            }
            if (isSelectorSpace(c)) {
                close();
                continue;
            }
        }
        token += c;
    }
    close();
    return tokens;
}

css::Selector css::parseSelector(std::string_view text)
{
    Selector selector;
    // A combinator token is held until the next compound takes it, then falls back to Descendant,
    // as white space leaves no token. "a > b c" stores Child on b and Descendant on c, and the
    // reversal yields c, b, a.
    Combinator pending = Combinator::Descendant;
    for (const std::string& token : tokenizeSelector(text)) {
        if (token == ">") {
            pending = Combinator::Child;
        } else if (token == "+") {
            pending = Combinator::Adjacent;
        } else if (token == "~") {
            pending = Combinator::Sibling;
        } else {
            selector.push_back(parseCompound(token));
            selector.back().combinator = pending;
            pending = Combinator::Descendant;
        }
    }
    std::reverse(selector.begin(), selector.end());
    return selector;
}

// Each branch must move `at` forward, or the loop would not end. A "." with no name after it adds
// no class, a later "#" replaces an earlier id, and bytes that start no known part are skipped.
css::Compound css::parseCompound(std::string_view text)
{
    Compound compound;
    size_t at = 0;
    if (!text.empty() && text[0] == '*') {
        at = 1;
    } else if (!text.empty() && isAsciiLetter(text[0])) {
        at = identifierEnd(text, 0);
        compound.tag = detail::lowered(text.substr(0, at));
    }
    while (at < text.size()) {
        switch (text[at]) {
        case '.': {
            const size_t end = identifierEnd(text, at + 1);
            if (end > at + 1)
                compound.classes.emplace_back(text.substr(at + 1, end - at - 1));
            at = end;
            break;
        }
        case '#': {
            const size_t end = identifierEnd(text, at + 1);
            compound.id = text.substr(at + 1, end - at - 1);
            at = end;
            break;
        }
        case '[':
            at = parseAttributeTest(text, at, compound.attributes.emplace_back());
            break;
        case ':': {
            // Runs to the next colon: a pseudo-class stands last in its
            // compound, and its argument holds no colon.
            const size_t end = std::min(text.find(':', at + 1), text.size());
            compound.pseudos.emplace_back(text.substr(at + 1, end - at - 1));
            at = end;
            break;
        }
        default:
            ++at;
            break;
        }
    }
    return compound;
}

// The key is the exact text, so two spellings that differ only in spacing are parsed and stored
// separately.
const css::Selector& css::compileSelector(std::string_view text)
{
    // Node-based, so references into it survive growth.
    static HtmlStringMap<Selector> cache;
    auto found = cache.find(text);
    if (found == cache.end())
        found = cache.emplace(std::string(text), parseSelector(text)).first;
    return found->second;
}

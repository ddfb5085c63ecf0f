#include "dom/cssparser.h"

#include <algorithm>
#include <array>

#include "dom/csstext.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// What a sheet's rules point into: a handful of lists for the whole sheet.
struct css::detail::SheetStorage
{
    std::string text;  // the sheet without its comments
    std::string built; // static selector texts that are not a part of `text`
    std::vector<std::string_view> selectors;
    std::vector<StateCondition> states;
    std::vector<StateConditions> stateLists; // one a selector
    std::vector<Declaration> declarations;
};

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
size_t readBody(std::string_view text, size_t open, std::string_view& body)
{
    int depth = 1;
    size_t at = open + 1;
    // Brackets do not nest blocks: only quotes and braces stop the scan.
    constexpr std::array<char, 4> Stops{'"', '\'', '{', '}'};
    while ((at = css::detail::findFirstOf(text, at, Stops)) < text.size()) {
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

struct SheetCounts
{
    size_t braces = 0;
    size_t commas = 0;
    size_t colons = 0;
    size_t semicolons = 0;
};

// The "{", ",", ":" and ";" of a text in one pass, sixteen bytes at a time.
SheetCounts countSheetBytes(std::string_view text)
{
    SheetCounts counts;
    const char* at = text.data();
    const char* const end = at + text.size();
#ifdef __SSE2__
    const __m128i braces = _mm_set1_epi8('{');
    const __m128i commas = _mm_set1_epi8(',');
    const __m128i colons = _mm_set1_epi8(':');
    const __m128i semicolons = _mm_set1_epi8(';');
    const __m128i zero = _mm_setzero_si128();
    const auto total = [&](__m128i sums) {
        const __m128i wide = _mm_sad_epu8(sums, zero);
        return static_cast<size_t>(_mm_cvtsi128_si32(wide)) +
               static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(wide, 8)));
    };
    while (end - at >= 16) {
        // Byte counters, added up before any can pass 255.
        __m128i braceSums = zero;
        __m128i commaSums = zero;
        __m128i colonSums = zero;
        __m128i semicolonSums = zero;
        for (int round = 0; round < 255 && end - at >= 16; ++round, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            braceSums = _mm_sub_epi8(braceSums, _mm_cmpeq_epi8(bytes, braces));
            commaSums = _mm_sub_epi8(commaSums, _mm_cmpeq_epi8(bytes, commas));
            colonSums = _mm_sub_epi8(colonSums, _mm_cmpeq_epi8(bytes, colons));
            semicolonSums = _mm_sub_epi8(semicolonSums, _mm_cmpeq_epi8(bytes, semicolons));
        }
        counts.braces += total(braceSums);
        counts.commas += total(commaSums);
        counts.colons += total(colonSums);
        counts.semicolons += total(semicolonSums);
    }
#endif
    for (; at != end; ++at) {
        counts.braces += *at == '{';
        counts.commas += *at == ',';
        counts.colons += *at == ':';
        counts.semicolons += *at == ';';
    }
    return counts;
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

bool css::detail::nextBlock(std::string_view& rest, RawBlock& block)
{
    const std::string_view text = rest;
    size_t at = 0;
    while (true) {
        at = css::detail::skipBlanks(text, at);
        if (at >= text.size())
            break;
        block = {};
        size_t open;
        if (text[at] == '@') {
            open = css::detail::findFirstOf(text, at, std::array<char, 2>{'{', ';'});
            if (open == text.size())
                break;
            if (text[open] == ';') {
                // A statement such as an import: nothing to keep.
                at = open + 1;
                continue;
            }
            block.atRule = true;
        } else {
            open = css::detail::findFirstOf(text, at, std::array<char, 1>{'{'});
            if (open == text.size())
                break;
            block.selector = text.substr(at, open - at);
        }
        rest = text.substr(readBody(text, open, block.body));
        return true;
    }
    rest = {};
    return false;
}

void css::detail::appendDeclarations(std::string_view text, std::vector<Declaration>& declarations)
{
    size_t at = 0;
    while (true) {
        at = css::detail::skipBlanks(text, at);
        if (at >= text.size())
            break;
        // The name ends at the first ":", ";", "{" or "}".
        const size_t nameEnd = detail::findAnyOf(text, at, ':', ';', '{', '}');
        std::string_view name = detail::trim(text.substr(at, nameEnd - at));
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
        const bool important = endsImportant(value);
        if (important)
            value = detail::trim(value.substr(0, value.size() - 10));
        if (name.starts_with("--"))
            name.remove_prefix(2);
        // Built where it is kept, its texts constructed rather than
        // assigned (an assignment is a library call each).
        Declaration& declaration = declarations.emplace_back(std::string(name), std::string(value), important);
        detail::lowerInPlace(declaration.property);
        at = end < text.size() ? end + 1 : end;
    }
}

std::vector<css::Declaration> css::parseDeclarations(std::string_view text)
{
    std::vector<Declaration> declarations;
    // At most one declaration a colon: room for all at once.
    declarations.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ':')));
    detail::appendDeclarations(text, declarations);
    return declarations;
}

css::StyleSheet css::parse(std::string_view text)
{
    auto storage = std::make_shared<detail::SheetStorage>();
    detail::SheetStorage& store = *storage;
    // Every block is a view into the sheet's own text without its comments.
    if (text.find("/*") != std::string_view::npos)
        store.text = detail::stripComments(text);
    else
        store.text = text;

    // Room for all at once, so the lists never grow: a rule stands before
    // a "{" of its own, a selector before one more "," or "{", and a
    // declaration at a ":" of its own and before a ";" or the end of its
    // body. The few state conditions take room as they come.
    const SheetCounts counts = countSheetBytes(store.text);
    StyleSheet sheet;
    sheet.rules.reserve(counts.braces);
    store.selectors.reserve(counts.commas + counts.braces);
    store.stateLists.reserve(counts.commas + counts.braces);
    store.declarations.reserve(std::min(counts.colons, counts.semicolons + counts.braces));

    // Static texts that differ from their selectors are views into `built`
    // once it is complete.
    struct BuiltText
    {
        size_t selector;
        size_t offset;
        size_t size;
    };
    std::vector<BuiltText> builtTexts;
    std::string converted;

    // The text still to read of each open at-rule level: a block is built
    // as soon as it is read, while its bytes are at hand, and an at-rule's
    // blocks are taken where it stands, without recursion.
    std::vector<std::string_view> levels{store.text};
    detail::RawBlock block;
    while (!levels.empty()) {
        if (!detail::nextBlock(levels.back(), block)) {
            levels.pop_back();
            continue;
        }
        if (block.atRule) {
            if (levels.size() <= detail::MaxNesting)
                levels.push_back(block.body);
            continue;
        }
        const size_t firstSelector = store.selectors.size();
        detail::forEachListPiece(block.selector, true, [&](std::string_view selector) {
            const size_t firstState = store.states.size();
            // A selector without a colon names no state and is its own
            // static text (it comes trimmed): a view, no copy.
            if (selector.find(':') != std::string_view::npos) {
                converted.clear();
                detail::splitSelector(selector, store.states, converted);
                if (converted != selector) {
                    builtTexts.push_back({store.selectors.size(), store.built.size(), converted.size()});
                    store.built += converted;
                }
            }
            store.stateLists.emplace_back(store.states.data() + firstState, store.states.size() - firstState);
            store.selectors.push_back(selector);
        });
        const size_t selectors = store.selectors.size() - firstSelector;
        if (selectors == 0)
            continue;
        const size_t firstDeclaration = store.declarations.size();
        detail::appendDeclarations(block.body, store.declarations);
        sheet.rules.push_back({{store.selectors.data() + firstSelector, selectors},
                               {store.stateLists.data() + firstSelector, selectors},
                               {store.declarations.data() + firstDeclaration,
                                store.declarations.size() - firstDeclaration}});
    }
    for (const BuiltText& built : builtTexts)
        store.selectors[built.selector] = std::string_view(store.built).substr(built.offset, built.size);
    // Each list holds its rules' pieces one after another. `states` may
    // have moved as it grew, so every view is made again from the sizes
    // alone: that holds even if a count above fell short.
    const StateCondition* states = store.states.data();
    for (StateConditions& list : store.stateLists) {
        list = {states, list.size()};
        states += list.size();
    }
    const std::string_view* selectors = store.selectors.data();
    const StateConditions* stateLists = store.stateLists.data();
    const Declaration* declarations = store.declarations.data();
    for (Rule& rule : sheet.rules) {
        rule.selectors = {selectors, rule.selectors.size()};
        rule.states = {stateLists, rule.states.size()};
        rule.declarations = {declarations, rule.declarations.size()};
        selectors += rule.selectors.size();
        stateLists += rule.states.size();
        declarations += rule.declarations.size();
    }
    sheet.storage = std::move(storage);
    return sheet;
}

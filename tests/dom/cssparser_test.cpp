/*
 * Checks the CSS parser by rendering parsed sheets back into one line of text and comparing that
 * line with the expected one. A table of small sheets pins single grammar rules, and a long run of
 * mutated sheets folds its results into one recorded number. The table feeds both: its rows are
 * test cases and also starting texts for the mutations. Other tests cover the lifetime of the
 * texts a sheet points into, the helpers that strip states from selectors, the block-wise byte
 * scan and the inherited property set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/fuzzing.h"
#include "dom/cssparser.h"
#include "dom/csstext.h"
#include "htmltesting.h"

namespace {

// "selector[state,!negated] , selector{property=value;important=value!}"
// for each rule, rules separated by " / ".
std::string describe(const css::StyleSheet& sheet)
{
    std::string out;
    for (const css::Rule& rule : sheet.rules) {
        if (!out.empty())
            out += " / ";
        // The states at index i belong to the selector at index i, so both lists must have the
        // same length; a shorter state list would be read past its end here.
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            out.append(i ? " , " : "").append(rule.selectors[i]);
            if (!rule.states[i].empty()) {
                out += '[';
                for (size_t j = 0; j < rule.states[i].size(); ++j)
                    out.append(j ? "," : "").append(rule.states[i][j].negated ? "!" : "").append(rule.states[i][j].name);
                out += ']';
            }
        }
        out += '{';
        for (size_t i = 0; i < rule.declarations.size(); ++i) {
            const css::Declaration& declaration = rule.declarations[i];
            out += (i ? ";" : "") + declaration.property + "=" + declaration.value + (declaration.important ? "!" : "");
        }
        out += '}';
    }
    return out;
}

struct SheetCase
{
    const char* name;
    const char* css;
    const char* rules;
};

// States leave the selector text and are listed beside it: "p:is(.a, :hover, b)" is expected as
// the selector "p:is(.a,b)" with the state hover. A selector made of a state alone becomes "*",
// and a pseudo-element becomes ":not(*)", which keeps the rule but lets it match no element.
// Property names are folded to lower case while values keep theirs. An unclosed block or comment
// runs to the end of the text.
const SheetCase SheetCases[] = {
    {"OneRule", "a { color: red }", "a{color=red}"},
    {"CaseOfNames", "DIV.Cls:HOVER > P { COLOR: Red !IMPORTANT }", "DIV.Cls > P[hover]{color=Red!}"},
    {"StateAloneIsUniversal", ":hover { x: 1 }", "*[hover]{x=1}"},
    {"NegatedStateAndOrder", "a:not(:focus):hover:not(b, :not(:active)) {}", "a:not(b)[!focus,hover,!active]{}"},
    {"IsKeepsItsStaticPieces", "li:nth-child( 2N + 1 ), p:is(.a, :hover, b) {}",
     "li:nth-child( 2N + 1 ) , p:is(.a,b)[hover]{}"},
    {"OtherPseudoClassesVanish", "a:first-child:foo(1):bar:Root b:checked {}", "a:first-child:root b[checked]{}"},
    {"StateInsideHasAndWhere", "a:has(:pressed) :where(:dragging) {}", "a[pressed,dragging]{}"},
    {"PseudoElementMatchesNothing", "a::before {x:1}", "a:not(*){x=1}"},
    {"AttributeTextIsKept", "a[title=':hover'] {}", "a[title=':hover']{}"},
    {"AtRuleContentStaysInOrder", "a {x:1} @media (max-width: 1px) { b {y:2} @supports x { c {z:3} } } d {w:4}",
     "a{x=1} / b{y=2} / c{z=3} / d{w=4}"},
    {"AtStatementDropped", "@import url(x.css); @charset 'x'; d {w:1}", "d{w=1}"},
    {"AtRuleWithDeclarationsOnly", "@font-face { font-family: x; src: y } e {}", "e{}"},
    {"UnclosedBlockTakesTheRest", "a { color: red", "a{color=red}"},
    {"UnclosedCommentRemovesTheRest", "a/* x */{x:1} /* b {y:2}", "a{x=1}"},
    {"SemicolonsInsideBrackets",
     "a { background: url(a;b); content: 'x;y'; grid: [a;b]; q: {r;s}; t: \"u\\\";v\"; z }",
     "a{background=url(a;b);content='x;y';grid=[a;b];q={r;s};t=\"u\\\";v\"}"},
    {"CustomPropertyAndImportant", "a { --Main-Color: #fff; x: !important; y: a!b !Important }",
     "a{main-color=#fff;x=!;y=a!b!}"},
    {"BlankSelectorListDropped", " , ,{x:1} b{}", "b{}"},
    {"NestedBlockSkippedToSemicolon", "a { b { c: d; } e: f; g: h }", "a{g=h}"},
    {"TrailingTextWithoutBrace", "a{} b", "a{}"},
    {"QuotedBraceInBody", "a { content: '}' } b { x: 1 }", "a{content='}'} / b{x=1}"},
};

class CssSheetCase : public testing::TestWithParam<SheetCase> {};

TEST_P(CssSheetCase, Parses)
{
    // The left side is a std::string, so the comparison with the plain C string goes by content
    // and not by pointer.
    EXPECT_EQ(describe(css::parse(GetParam().css)), GetParam().rules);
}

// The case names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, CssSheetCase, testing::ValuesIn(SheetCases), htmltest::CaseName());

// A sheet's rules point into its own storage: copies share it and stay
// whole after the sheet and its source text are gone, and moves (a list
// of sheets growing) leave the views where they were.
TEST(CssParserTest, CopiesAndMovesKeepTheirTexts)
{
    css::StyleSheet copy;
    {
        // The text is not const because it is overwritten below while the sheet is still alive.
        std::string text = "A:Hover, b.x::before { --Gap: 1 !important; color: red } c{d:e}";
        const css::StyleSheet sheet = css::parse(text);
        copy = sheet;
        // Filling with the same length keeps the buffer in place, so a view that still pointed
        // into the source text would now show '#' in the result.
        text.assign(text.size(), '#');
    }
    EXPECT_EQ(describe(copy), "A[hover] , b.x:not(*){gap=1!;color=red} / c{d=e}");

    // No space is reserved, so the vector has to move its sheets to larger storage several times
    // while it grows.
    std::vector<css::StyleSheet> sheets;
    // Doubled braces stand for single ones in a format string: for i = 7 the sheet is
    // "p7:focus{x:7}".
    for (int i = 0; i < 40; ++i)
        sheets.push_back(css::parse(fmt::format("p{}:focus{{x:{}}}", i, i)));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(describe(sheets[static_cast<size_t>(i)]), fmt::format("p{}[focus]{{x={}}}", i, i));
}

TEST(CssParserTest, DeclarationsAlone)
{
    // Of the six pieces two are declarations: the blank piece, ": x" without a name, and "bad" and
    // "tail" without a colon are dropped.
    const std::vector<css::Declaration> declarations = css::parseDeclarations("color: red; ;: x; bad; width:1; tail");
    // An assertion, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(declarations[0].property, "color");
    EXPECT_EQ(declarations[1].property, "width");
    EXPECT_EQ(declarations[1].value, "1");
}

TEST(CssParserTest, StaticSelectorLists)
{
    // In a list an entry that is nothing but a state disappears, whereas css::parse gives "*" for
    // it. So ":hover" drops out and "a:focus" is cut down to "a".
    EXPECT_EQ(css::toStaticSelectorList(":hover, a:focus , b"), "a,b");
    EXPECT_EQ(css::toStaticSelectorList(":hover"), "");
    EXPECT_EQ(css::toStaticSelector("  "), "*");
    // The state was the sole argument of :not, so the whole :not goes with it; an empty ":not()"
    // must not stay behind.
    EXPECT_EQ(css::toStaticSelector("a:not(:hover)"), "a");
}

// FNV-1a over the texts, for a record of many results in one number.
uint64_t fingerprint(uint64_t hash, std::string_view text)
{
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and
        // the number would depend on the platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    return hash ^ 0xff;
}

// A fixed corpus of mutated sheets gives the results recorded for it: a
// faster parse must keep every result of every input. The record was taken
// from the parser that split the whole sheet into copied blocks first.
TEST(CssParserTest, ResultsOfAMutatedCorpusAreUnchanged)
{
    std::vector<std::string> corpus = {
        "a {x:1} @media (max-width: 1px) { b:not(:focus), c::before {y:2} } d[title^=\"{\"] ~ e + f > g {z: url(a;b)}",
        "li:nth-child(2n+1):is(.a, :hover) :has(> span), *:first-child:nth-last-of-type( -n + 3 ) {--v: [a;b] !IMPORTANT}",
        "/* c */ @import url(x.css); .p.k > .t:hover, #p .t b { color: #0a0b0c; font-size: 3px !important; }\n"
        "@media (max-width: 9px) { ul.i li:nth-child(2n+1):not(.on) { margin: 0 1px; background: url(\"i.png\") } }\n"
        "input[type=\"text\"]:focus ~ button.btn, div.row::before { --gap: 1; border: 1px solid rgb(0, 1, 0) }",
    };
    // Table rows are inputs here too, so adding, removing or reordering rows changes the generated
    // inputs, and the recorded number no longer applies.
    for (const SheetCase& sheetCase : SheetCases)
        corpus.emplace_back(sheetCase.css);
    // The fixed seed and the token list, with its order, are part of the record in the same way.
    fuzzing::Mutator mutator(20261227, {"{", "}", ";", ":", ",", "(", ")", "[", "]", "\"", "'", "\\", "/*", "*/",
                                        "@media x", "@import y;", ":not(", ":hover", "::", "!important", " ", "\n",
                                        ":is(", ":nth-child(", "--", "@x{", ">", "~", "+", "*"});
    uint64_t hash = 14695981039346656037u;
    for (int i = 0; i < 20000; ++i) {
        const std::string input = mutator.mutate(corpus[mutator.below(corpus.size())], corpus);
        // About one result in eight joins the corpus, so mutations build on each other. Once 256
        // texts are reached the size test fails first and no number is drawn, so swapping the two
        // conditions would shift the random sequence.
        if (corpus.size() < 256 && mutator.below(8) == 0)
            corpus.push_back(input);
        // The same input goes through three entry points: as a sheet, as bare declarations and as
        // a selector list.
        hash = fingerprint(hash, describe(css::parse(input)));
        for (const css::Declaration& declaration : css::parseDeclarations(input))
            hash = fingerprint(hash, declaration.property + "=" + declaration.value + (declaration.important ? "!" : ""));
        hash = fingerprint(hash, css::toStaticSelectorList(input));
    }
    // A mismatch shows that some result changed but not which one; the table above is the place to
    // narrow it down.
    EXPECT_EQ(fmt::format("{:016x}", hash), "e2ad9364ef36fd5d");
}

// The sixteen-byte scan finds what a byte loop finds, wherever the stops
// and the start fall against the blocks and the text's end; stops before
// the start never count.
TEST(CssParserTest, ByteScanFindsTheFirstStopAtEveryOffset)
{
    constexpr std::array<char, 3> Stops{';', '{', '"'};
    const auto byteLoop = [&](std::string_view text, size_t at) {
        while (at < text.size() && text[at] != ';' && text[at] != '{' && text[at] != '"')
            ++at;
        return at;
    };
    // Views into a larger buffer: bytes past a view's end are stops too.
    const std::string buffer(80, ';');
    // Lengths up to 40 cover an empty text, lengths just around one and two blocks of sixteen, and
    // a tail after them.
    for (size_t size = 0; size <= 40; ++size) {
        // A position equal to size means that no stop is written, and second equal to first leaves
        // a single one.
        for (size_t first = 0; first <= size; ++first) {
            for (size_t second = first; second <= size; ++second) {
                std::string bytes = buffer;
                // Just the first size bytes become 'a'. The ';' after them would show up as a
                // result beyond the view if the scan read too far.
                std::fill_n(bytes.begin(), size, 'a');
                if (first < size)
                    bytes[first] = Stops[first % 3];
                if (second < size)
                    bytes[second] = Stops[second % 3];
                const std::string_view text(bytes.data(), size);
                // With size 17, first 3 and second 16, the text has ';' at 3 and '{' at 16. A
                // start at 4 must give 16, and a start at 17 must give 17, the value for nothing
                // found.
                for (size_t at = 0; at <= size; ++at)
                    ASSERT_EQ(css::detail::findFirstOf(text, at, Stops), byteLoop(text, at))
                        << size << " " << first << " " << second << " " << at;
            }
        }
    }
}

TEST(CssParserTest, InheritedProperties)
{
    EXPECT_EQ(css::inheritedProperties.size(), 21u);
    EXPECT_EQ(css::inheritedProperties.count("font-size"), 1u);
    // The lookup is exact in case, which fits the parser since that folds property names to lower
    // case.
    EXPECT_EQ(css::inheritedProperties.count("Color"), 0u);
    EXPECT_EQ(css::inheritedProperties.count("width"), 0u);
}

} // namespace

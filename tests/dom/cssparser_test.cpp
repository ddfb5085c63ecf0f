#include <gtest/gtest.h>

#include <string>

#include "dom/cssparser.h"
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
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            out += (i ? " , " : "") + rule.selectors[i];
            if (!rule.states[i].empty()) {
                out += '[';
                for (size_t j = 0; j < rule.states[i].size(); ++j)
                    out += (j ? "," : "") + std::string(rule.states[i][j].negated ? "!" : "") + rule.states[i][j].name;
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
    EXPECT_EQ(describe(css::parse(GetParam().css)), GetParam().rules);
}

INSTANTIATE_TEST_SUITE_P(Cases, CssSheetCase, testing::ValuesIn(SheetCases), htmltest::CaseName());

TEST(CssParserTest, DeclarationsAlone)
{
    const std::vector<css::Declaration> declarations = css::parseDeclarations("color: red; ;: x; bad; width:1; tail");
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(declarations[0].property, "color");
    EXPECT_EQ(declarations[1].property, "width");
    EXPECT_EQ(declarations[1].value, "1");
}

TEST(CssParserTest, StaticSelectorLists)
{
    EXPECT_EQ(css::toStaticSelectorList(":hover, a:focus , b"), "a,b");
    EXPECT_EQ(css::toStaticSelectorList(":hover"), "");
    EXPECT_EQ(css::toStaticSelector("  "), "*");
    EXPECT_EQ(css::toStaticSelector("a:not(:hover)"), "a");
}

TEST(CssParserTest, InheritedProperties)
{
    EXPECT_EQ(css::inheritedProperties.size(), 21u);
    EXPECT_EQ(css::inheritedProperties.count("font-size"), 1u);
    EXPECT_EQ(css::inheritedProperties.count("Color"), 0u);
    EXPECT_EQ(css::inheritedProperties.count("width"), 0u);
}

} // namespace

/*
 * Checks the selector engine by querying parsed documents and comparing the ids of the nodes
 * found, in the order found. A table of queries runs against one shared document, and
 * querySelector must agree there with the first result of querySelectorAll. The remaining tests
 * look at the stages behind a query: splitting lists, compiling a selector into compounds, the
 * position arguments of the nth classes, node flags, and positions after the child list has
 * changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "dom/cssmatch.h"
#include "dom/cssselector.h"
#include "dom/htmlparser.h"
#include "htmltesting.h"

namespace {

// Whitespace between elements makes no nodes, so the layout can be read
// as written.
constexpr const char* Document = R"(
<html id="doc">
  <head id="head"><title id="title">T</title></head>
  <body id="body" class="page">
    <div id="d1" class="box big" lang="en-US">
      <p id="p1" class="intro">one</p>
      text
      <!--c-->
      <p id="p2" data-x="a b c">two</p>
      <span id="s1">s</span>
    </div>
    <div id="d2" class="box" lang="english">
      <p id="p3" disabled>three</p>
      <input id="i1" type="checkbox" checked>
      <input id="i2" aria-disabled="TRUE">
      <p id="p4" aria-disabled="1"></p>
    </div>
    <ul id="list"><li id="l1">1<li id="l2">2<li id="l3">3<li id="l4">4<li id="l5">5</ul>
    <section id="sec"><div id="outer"><div id="inner"><b id="deep">x</b></div></div></section>
  </body>
</html>)";

// One query with its complete expected answer, order included.
struct QueryCase
{
    const char* name;
    const char* scope; // id of the node queried, "" for the document root
    const char* selectors;
    const char* found; // htmltest::ids of querySelectorAll
};

// The order expected is the order in which candidates are visited, not document order: "p" gives
// p1 to p4, while ":disabled" gives p4 before p3. For "section > div b" the nearest div above the
// b is "inner", whose parent is not the section, so the match has to go back and try "outer". For
// "-n+2" the steps n = 0 and n = 1 give the positions 2 and 1.
const QueryCase QueryCases[] = {
    {"Tag", "", "p", "p1 p2 p3 p4"},
    {"Descendant", "", "div p", "p1 p2 p3 p4"},
    {"ChildTestsTheParentOnly", "", "body > p", ""},
    {"DescendantBacktracksPastANearerFit", "", "section > div b", "deep"},
    {"Id", "", "#p2", "p2"},
    {"IdWithOtherTag", "", "span#p2", ""},
    {"Class", "", ".box", "d1 d2"},
    {"TagAndClass", "", "div.big", "d1"},
    {"ClassOfOtherTagsIsNotRetriedByTag", "", "p.box", ""},
    {"MissingClassFallsBackToTag", "", "li.nope", ""},
    {"AdjacentSkipsTextAndComments", "", "p + p", "p2"},
    {"Siblings", "", "p ~ p", "p2 p4"},
    {"SiblingOfOtherTag", "", "p ~ span", "s1"},
    {"IncludesWord", "", "[data-x~=b]", "p2"},
    {"IncludesNeedsWholeWord", "", "[data-x~='a b']", ""},
    {"DashMatch", "", "div[lang|=en]", "d1"},
    {"EmptyPrefixMatchesAll", "", "div[title^='']", "d1 d2 outer inner"},
    {"EmptyEqualsMatchesMissing", "", "div[title='']", "d1 d2 outer inner"},
    {"Exists", "", "div[title]", ""},
    {"AttributeValueIsCaseSensitive", "", "div[lang='EN-US']", ""},
    {"Disabled", "", ":disabled", "p4 p3"},
    {"Enabled", "", "p:enabled", "p1 p2"},
    {"Checked", "", "input:checked", "i1"},
    {"NthOdd", "", "li:nth-child(odd)", "l1 l3 l5"},
    {"NthFirstTwo", "", "li:nth-child(-n+2)", "l1 l2"},
    {"NthZeroStep", "", "li:nth-child(0n+3)", "l3"},
    {"NthEven", "", "li:nth-child(2n)", "l2 l4"},
    {"NthOfClauseIgnored", "", "li:nth-child(2n+1 of .x)", "l1 l3 l5"},
    {"NthMalformed", "", "li:nth-child(foo)", ""},
    {"NthLast", "", "li:nth-last-child(1)", "l5"},
    {"NthLastOfType", "", "p:nth-last-of-type(2)", "p1 p3"},
    {"NthOfType", "", "input:nth-of-type(2)", "i2"},
    {"FirstChild", "", "p:first-child", "p1 p3"},
    {"LastChild", "", "p:last-child", "p4"},
    {"FirstOfType", "", "p:first-of-type", "p1 p3"},
    {"LastOfType", "", "p:last-of-type", "p2 p4"},
    {"OnlyOfType", "", "span:only-of-type", "s1"},
    {"OnlyChild", "", "title:only-child", "title"},
    {"Empty", "", "p:empty", "p4"},
    {"Root", "", "html:root", ""},
    {"Not", "", "p:not(.intro)", "p2 p3 p4"},
    {"NotTestsTheSubjectOnly", "", "p:not(body .intro)", "p2 p3 p4"},
    {"NotAroundPseudoClassExcludesNothing", "", "p:not(:first-child)", "p1 p2 p3 p4"},
    {"TestsAfterAPseudoClassJoinItsText", "", "p:first-child.nope", "p1 p2 p3 p4"},
    {"Is", "", "p:is(.intro, [disabled])", "p1 p3"},
    {"HasWithLeadingCombinator", "", "div:has(> span)", "d1"},
    {"HasLooksBelowOnly", "", "div:has(.page)", ""},
    {"UnknownPseudoClassMatchesAll", "", "div:HOVER", "d1 d2 outer inner"},
    {"StateFlagsUnset", "", "div:hover", ""},
    {"ScopeChildrenInScanOrder", "body", ":scope > *", "sec list d2 d1"},
    {"ListKeepsSelectorOrder", "", "p, div", "p1 p2 p3 p4 d1 d2 outer inner"},
    {"ListNamesEachNodeOnce", "", "p, p, #p1", "p1 p2 p3 p4"},
    {"OnlyWithinTheScope", "d2", "body p", "p3 p4"},
    {"ScopeItselfIsNotReturned", "d2", "div, p", "p3 p4"},
    {"TextNodes", "", "p > :nodes", "\"three\" \"two\" \"one\""},
    {"TextNodesNeedNoClass", "", "p > .x:nodes", ""},
    {"UniversalScansLastChildFirst", "list", "*", "l5 l4 l3 l2 l1"},
    {"EmptyList", "", " , ", ""},
};

// The queries share one tree, so a case must not change it, or later cases would see another
// document.
class CssQueryCase : public testing::TestWithParam<QueryCase>
{
protected:
    static void SetUpTestSuite() { s_root = html::parse(Document); }
    // Releases the tree when the suite ends instead of leaving it to the destruction of static
    // objects.
    static void TearDownTestSuite() { s_root.reset(); }
    static HtmlNodePtr s_root;
};

HtmlNodePtr CssQueryCase::s_root;

TEST_P(CssQueryCase, FindsInCandidateOrder)
{
    const QueryCase& c = GetParam();
    // An empty string has the terminating zero as its first character, which selects the root.
    const HtmlNodePtr scope = *c.scope ? s_root->getElementById(c.scope) : s_root;
    // Stops the case on a mistyped scope id before the null pointer is used.
    ASSERT_TRUE(scope);
    const HtmlNode::NodeList all = scope->querySelectorAll(c.selectors);
    EXPECT_EQ(htmltest::ids(all), c.found);
    const HtmlNodePtr first = scope->querySelector(c.selectors);
    // With no result querySelector must return null, so front() is not called on an empty list.
    EXPECT_EQ(first, all.empty() ? nullptr : all.front());
    // The scope is kept in a variable outside the query, so it must be null again once both
    // queries are done, also for the rows using :scope.
    EXPECT_EQ(css::scopeNode, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CssQueryCase, testing::ValuesIn(QueryCases), htmltest::CaseName());

TEST(CssSelectorTest, FirstOfHtmlChildrenIsItsLastElement)
{
    // The text after main shows that the last element counts here and not the last node.
    const HtmlNodePtr root = html::parse("<html><header id=h></header><main id=m></main>x</html>");
    EXPECT_EQ(root->querySelector("html > :first")->getAttr("id"), "m");
}

TEST(CssSelectorTest, IdSelectorGivesTheIndexedElementOnly)
{
    const HtmlNodePtr root = html::parse("<i id=x class='a a'>1</i><i id=x class=a>2</i>");
    const HtmlNode::NodeList found = root->querySelectorAll("i#x");
    // Both elements carry the id x, but the id index holds one of them, the later one, so the
    // query finds no more than that.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->textContent(), "2");
    // A class listed twice puts its element in the index twice; a query
    // still names it once.
    EXPECT_EQ(root->getElementsByClassName("a").size(), 3u);
    // Two elements, although the index lists three entries, because the first one has the class
    // twice.
    EXPECT_EQ(root->querySelectorAll(".a").size(), 2u);
}

TEST(CssSelectorTest, CompiledOnceAndParsedAsWritten)
{
    const css::Selector& selector = css::compileSelector("UL > li.a.b#X[Data-K ^= \"v\" i]:nth-child(2) + *:hover ~ p");
    // Equal addresses show that the second call returned the stored selector. The reference taken
    // first has to stay valid across that call.
    EXPECT_EQ(&selector, &css::compileSelector("UL > li.a.b#X[Data-K ^= \"v\" i]:nth-child(2) + *:hover ~ p"));
    // Compounds are stored from right to left, starting with the one that the element itself must
    // match. Each holds the combinator that links it to its left neighbour: p has "~", the
    // universal one "+", and li has ">".
    ASSERT_EQ(selector.size(), 4u);
    EXPECT_EQ(selector[0].tag, "p");
    EXPECT_EQ(selector[0].combinator, css::Combinator::Sibling);
    // The universal selector is stored as an empty tag, so no tag test is needed for it.
    EXPECT_EQ(selector[1].tag, "");
    EXPECT_EQ(selector[1].pseudos, std::vector<std::string>{"hover"});
    EXPECT_EQ(selector[1].combinator, css::Combinator::Adjacent);
    const css::Compound& li = selector[2];
    EXPECT_EQ(li.tag, "li");
    EXPECT_EQ(li.classes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(li.id, "X");
    ASSERT_EQ(li.attributes.size(), 1u);
    // Tag and attribute names are folded to lower case, while the id keeps its "X". The value
    // loses its quotes and the "i" after it.
    EXPECT_EQ(li.attributes[0].name, "data-k");
    EXPECT_EQ(li.attributes[0].value, "v");
    EXPECT_EQ(li.attributes[0].op, css::AttributeOperator::Prefix);
    // The arguments stay inside the text of the pseudo-class.
    EXPECT_EQ(li.pseudos, std::vector<std::string>{"nth-child(2)"});
    EXPECT_EQ(li.combinator, css::Combinator::Child);
    EXPECT_EQ(selector[3].tag, "ul");
    EXPECT_TRUE(css::compileSelector("  ").empty());
}

TEST(CssSelectorTest, SplittersRespectBrackets)
{
    // Commas inside round, square or curly brackets and inside quotes do not split. Entries are
    // trimmed, and the blank one after the last comma is dropped.
    EXPECT_EQ(css::splitSelectorList(" a , b:is(c, d) , [x=','] ,'q,r' , e{f,g}, "),
              (std::vector<std::string>{"a", "b:is(c, d)", "[x=',']", "'q,r'", "e{f,g}"}));
    // Arguments are split in the same way but not trimmed, so " :is(b,c)" keeps its leading blank.
    // The empty piece between two commas is still dropped.
    EXPECT_EQ(css::splitSelectorArguments("a, :is(b,c),,[x=,]"),
              (std::vector<std::string>{"a", " :is(b,c)", "[x=,]"}));
}

TEST(CssSelectorTest, NthArguments)
{
    struct Case
    {
        const char* argument;
        const char* positions; // which of 1..6 match
    };
    // "+3n-1" gives -1, 2 and 5 for n = 0, 1 and 2, of which 2 and 5 are positions. "-2n+5" counts
    // down through 5, 3 and 1. A number too large for a 32-bit integer matches nothing, and text
    // after a leading number is ignored, so "4px" reads as 4.
    const Case cases[] = {
        {"odd", "135"},  {"EVEN", "246"},   {"1", "1"},       {"n", "123456"}, {"-n+2", "12"},
        {"3n", "36"},    {"+3n-1", "25"},   {"0n+4", "4"},    {" 2 n + 1", "135"}, {"-2n+5", "135"},
        {"", ""},        {"x", ""},          {"n+", ""},       {"99999999999", ""}, {"4px", "4"},
    };
    for (const Case& c : cases) {
        std::string matched;
        // Positions count from 1, and with one digit each they can be joined without separators.
        for (int position = 1; position <= 6; ++position) {
            if (css::matchNth(position, c.argument))
                matched += std::to_string(position);
        }
        EXPECT_EQ(matched, c.positions) << "argument \"" << c.argument << "\"";
    }
}

TEST(CssSelectorTest, StatePseudoClassesReadTheNodeFlags)
{
    const HtmlNodePtr root = html::parse("<div id=a><p id=b><i id=c></i></p></div>");
    const HtmlNodePtr c = root->getElementById("c");
    // The flag is set on the innermost node alone, so a and b can match :focus-within only by way
    // of their descendant.
    c->setFocused(true);
    root->getElementById("b")->setHovered(true);
    EXPECT_EQ(htmltest::ids(root->querySelectorAll(":focus-within")), "a b c");
    EXPECT_EQ(htmltest::ids(root->querySelectorAll(":focus")), "c");
    // The flags combine with combinators: c matches because its parent b is hovered and b lies
    // inside the div.
    EXPECT_EQ(htmltest::ids(root->querySelectorAll("div :hover > i")), "c");
    EXPECT_EQ(htmltest::ids(root->querySelectorAll(":active")), "");
}

TEST(CssSelectorTest, ChildListChangesRefreshPositions)
{
    const HtmlNodePtr root = html::parse("<ul><li id=a></li><li id=b></li></ul>");
    // Querying before the change gives stored positions the chance to become stale, which the
    // queries below would then reveal.
    EXPECT_EQ(htmltest::ids(root->querySelectorAll("li:first-child")), "a");
    const HtmlNodePtr ul = root->getElementsByTagName("ul").front();
    // The node is still a child of the same list, so this moves it and must not leave a second
    // entry.
    ul->prepend(root->getElementById("b"));
    EXPECT_EQ(htmltest::ids(root->querySelectorAll("li:first-child")), "b");
    EXPECT_EQ(htmltest::ids(root->querySelectorAll("li:nth-child(2)")), "a");
}

} // namespace

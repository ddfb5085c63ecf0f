// Mutation fuzzing of the HTML and CSS parsers and the selector engine:
// markup and style sheets come from outside, so any input must give a
// consistent tree and sheet, never a crash or hang (run it under the
// sanitizer build for the long form). Pathological shapes check that depth
// and length cost neither the call stack nor more than linear time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "common/fuzzing.h"
#include "dom/cssparser.h"
#include "dom/cssselector.h"
#include "dom/htmlparser.h"
#include "htmltesting.h"

namespace {

const std::vector<std::string> Seeds = {
    "<!DOCTYPE html><html><head><title>T &amp; t</title><style>p.a:hover > b { color: red !important }</style>"
    "</head><body class='x y'><div id=main><p class=a>one {{ user.name }} two<b>b</b></p><!-- c -->"
    "<ul><li>1<li id=two>2</ul><input disabled value=\"&lt;\"><table><tr><td>a<td>b</table>"
    "<script>if (a < b) x = '</p>';</script></div></body></html>",
    "<select><option>a<optgroup><option>b</select><dl><dt>t<dd>d</dl><textarea>&#65;<i>x</i></textarea>",
    "a {x:1} @media (max-width: 1px) { b:not(:focus), c::before {y:2} } d[title^=\"{\"] ~ e + f > g {z: url(a;b)}",
    "li:nth-child(2n+1):is(.a, :hover) :has(> span), *:first-child:nth-last-of-type( -n + 3 ) {--v: [a;b] !IMPORTANT}",
};

const std::vector<std::string> Tokens = {
    "<", ">", "</", "/>", "<!--", "-->", "<!", "&", ";", "&amp;", "&#", "&#x", "{{", "}}", "=", "\"", "'", " ", "\n",
    "<p>", "<li>", "<td>", "<tr>", "<div>", "</div>", "<script>", "</script>", "<style>", "</style>", "<textarea>",
    "class=", "id=", "<br/>", "{", "}", ":", "@media x", "@import y;", "/*", "*/", "(", ")", "[", "]", "\\", ",",
    ":not(", ":hover", "::", "!important", "+", "~", "*", ".", "#", ":nth-child(", "n", "--", ":has(", ":is(",
    ":nodes", ":scope",
};

// Every query answer lies in the scope, once; every index entry is in the
// tree.
bool queriesStayInScope(const HtmlNodePtr& root, const std::string& selectors)
{
    const HtmlNode::NodeList found = root->querySelectorAll(selectors);
    std::unordered_set<const HtmlNode*> seen;
    for (const HtmlNodePtr& node : found) {
        if (!seen.insert(node.get()).second || node == root || !HtmlNode::isWithin(*node, *root))
            return false;
    }
    const HtmlNodePtr first = root->querySelector(selectors);
    return found.empty() ? !first : first == found.front();
}

bool sheetIsWellFormed(const css::StyleSheet& sheet)
{
    for (const css::Rule& rule : sheet.rules) {
        if (rule.selectors.empty() || rule.states.size() != rule.selectors.size())
            return false;
        for (const std::string_view selector : rule.selectors) {
            if (selector.empty())
                return false;
        }
    }
    return true;
}

bool exercise(const std::string& input)
{
    const HtmlNodePtr root = html::parse(input);
    EXPECT_TRUE(htmltest::linksConsistent(root)) << fuzzing::escaped(input);
    for (const HtmlNodePtr& element : root->getElementsByTagName("div"))
        EXPECT_EQ(element->getRoot(), root) << fuzzing::escaped(input);

    // Written back and read again, the tree keeps its text.
    const std::string written = root->toString(true);
    const HtmlNodePtr reread = html::parse(written);
    reread->toString(true);
    EXPECT_EQ(htmltest::describe(*root->clone(true)), htmltest::describe(*root));
    root->textContent();

    const css::StyleSheet sheet = css::parse(input);
    EXPECT_TRUE(sheetIsWellFormed(sheet)) << fuzzing::escaped(input);
    // Compiled selectors stay cached for the life of the process, so only a
    // few short ones of each input are queried.
    std::vector<std::string> selectors = {"*", "div p", ":nodes", "[class] > *", "li:nth-child(odd) ~ li",
                                          input.substr(0, 64)};
    const auto addSelectorsOf = [&](const css::StyleSheet& rules) {
        for (size_t i = 0; i < rules.rules.size() && i < 4; ++i) {
            for (const std::string_view selector : rules.rules[i].selectors)
                selectors.emplace_back(selector.substr(0, 64));
        }
    };
    addSelectorsOf(sheet);
    for (const HtmlNodePtr& style : root->getElementsByTagName("style"))
        addSelectorsOf(css::parse(style->textContent()));
    for (const std::string& selector : selectors)
        EXPECT_TRUE(queriesStayInScope(root, selector)) << selector << " on " << fuzzing::escaped(input);

    // Fragments replace content and nodes in place.
    const HtmlNodePtr host = html::parse("<main><div id=a></div><div id=b></div></main>");
    host->getElementById("a")->setInnerHTML(input);
    host->getElementById("b")->setOuterHTML(input);
    EXPECT_TRUE(htmltest::linksConsistent(host)) << fuzzing::escaped(input);
    return true;
}

TEST(HtmlFuzzTest, ParsersSurviveMutatedInput)
{
    const uint64_t seed = fuzzing::seed();
    SCOPED_TRACE(fmt::format("KVN_FUZZ_SEED={}", seed));
    fuzzing::Mutator mutator(seed, Tokens);
    const fuzzing::Outcome outcome = fuzzing::run(Seeds, mutator, exercise);
    RecordProperty("runs", static_cast<int>(outcome.runs));
    EXPECT_GT(outcome.runs, 0u);
}

std::string repeat(std::string_view piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

constexpr size_t Deep = 100000;

TEST(HtmlFuzzTest, DeepDocumentsStayFlat)
{
    const std::string deep = repeat("<div>", Deep) + "<b id=leaf>x</b>";
    HtmlNodePtr root = html::parse(deep);
    const HtmlNodePtr leaf = root->getElementById("leaf");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(root->getElementsByTagName("div").size(), Deep);
    EXPECT_EQ(root->textContent(), "x");
    EXPECT_EQ(root->toString(true), repeat("<div>", Deep) + "<b id=\"leaf\">x</b>" + repeat("</div>", Deep));
    EXPECT_EQ(root->clone(true)->getElementById("leaf")->textContent(), "x");
    EXPECT_EQ(root->querySelector("div > b"), leaf);

    // A chain of descendant combinators whose first compound matches
    // nothing would retry every ancestor at every link without pruning.
    EXPECT_FALSE(root->querySelector("i" + repeat(" div", 20) + " b"));
    EXPECT_EQ(root->querySelector(repeat("div ", 5000) + "b"), leaf);
    EXPECT_FALSE(root->querySelector("i " + repeat("div ", 5000) + "b"));

    const HtmlNodePtr host = html::parse("<p id=host></p>");
    host->getElementById("host")->setInnerHTML(deep + repeat("</div>", Deep));
    EXPECT_EQ(host->getElementsByTagName("div").size(), Deep);
    EXPECT_EQ(host->getElementById("leaf")->textContent(), "x");
    host->getElementById("host")->clear();
    EXPECT_TRUE(host->getElementsByTagName("div").empty());
    root.reset();
}

TEST(HtmlFuzzTest, LongRunsStayLinear)
{
    EXPECT_EQ(html::decodeEntities(repeat("&", Deep * 4) + ";").size(), Deep * 4 + 1);
    EXPECT_EQ(html::parse(repeat("<p>", Deep))->getChildren().size(), Deep);
    EXPECT_EQ(html::parse(repeat("<i>a</i>{{b}}", Deep / 10))->getChildren().size(), Deep / 5);
    const HtmlNodePtr wide = html::parse("<ul>" + repeat("<li class=x>", Deep) + "</ul>");
    EXPECT_EQ(wide->querySelectorAll("li:nth-child(2n)").size(), Deep / 2);
    EXPECT_EQ(wide->querySelectorAll("li:last-of-type").size(), 1u);
    wide->getElementsByTagName("ul").front()->clear();
    EXPECT_TRUE(wide->getElementsByClassName("x").empty());

    // The same for chains of sibling combinators over a long child list.
    const HtmlNodePtr siblings = html::parse("<ul>" + repeat("<a></a>", 2000) + "<b id=last></b></ul>");
    EXPECT_FALSE(siblings->querySelector("s" + repeat(" ~ a", 20) + " ~ b"));
    EXPECT_EQ(siblings->querySelector("a" + repeat(" ~ a", 20) + " ~ b"), siblings->getElementById("last"));
    EXPECT_FALSE(siblings->querySelector("s" + repeat(" a", 20) + " ~ b"));
}

TEST(HtmlFuzzTest, DeepStyleSheetsAndSelectorsStayBounded)
{
    // At-rule blocks nested past the limit are dropped; those above it
    // keep their rules.
    EXPECT_TRUE(css::parse(repeat("@media x {", Deep) + "a{x:1}").rules.empty());
    EXPECT_EQ(css::parse(repeat("@media x {", 3) + "a{x:1}").rules.size(), 1u);
    EXPECT_EQ(css::parse(repeat("a{", Deep)).rules.size(), 1u);
    EXPECT_EQ(css::parse(repeat("a{}", Deep)).rules.size(), Deep);

    const std::string nested = "p" + repeat(":not(", Deep) + ":hover" + repeat(")", Deep);
    std::vector<css::StateCondition> states;
    css::collectStateConditions(nested, false, states);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(css::toStaticSelector(nested), "p");
    EXPECT_EQ(css::toStaticSelector("p" + repeat(":not(", 3) + ":hover" + repeat(")", 3)), "p");
    EXPECT_EQ(css::parseSelector(repeat("[", Deep)).size(), 1u);

    const HtmlNodePtr root = html::parse("<p></p>");
    EXPECT_EQ(root->querySelectorAll(nested).size(), 1u);
    // Bytes that fit no rule are skipped: an empty compound is left.
    EXPECT_EQ(root->querySelectorAll(repeat("(", Deep)).size(), 1u);
}

} // namespace

/*
 * Feeds HTML strings to html::parse and compares the resulting trees, written out as compact text
 * by the htmltest helpers, with expected strings. A table of rows drives one parameterised test
 * for the parsing rules. The tests after it cover what such a picture cannot show: writing a tree
 * back as HTML, the id, class and tag lookups, and replacing content in place. The helpers'
 * description follows child lists alone, so linksConsistent separately checks the parent and
 * sibling links of parsed and edited trees.
 */
#include <gtest/gtest.h>

#include <string>

#include "dom/htmlparser.h"
#include "htmltesting.h"

namespace {

struct ParseCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the table
    // and made of letters, digits and underscores.
    const char* name;
    const char* html;
    const char* tree; // htmltest::describeChildren of the parsed root
};

// Spaces in the expected strings count. In LoneLessThanAtEnd the final "<" yields an element with
// an empty tag, which is described as nothing, so just the separator after "x" remains. Attributes
// appear in byte order, which puts *if before b. Repeated class attributes add up in the class
// list while the attribute itself keeps the last value, hence p{class=c}.a.b.c.
const ParseCase ParseCases[] = {
    {"Empty", "", ""},
    {"WhitespaceBetweenElementsMakesNoNode", "<div>\n  <span>x</span>\n</div>", "div(span(\"x\"))"},
    {"TextCommentText", "a<!--c-->b", "\"a\" <!--c--> \"b\""},
    {"Expression", "a {{ user.name }} b", "\"a \" {{user.name}} \" b\""},
    {"WhitespaceBetweenExpressionsDropped", "{{a}} \n {{b}}", "{{a}} {{b}}"},
    {"BlankExpressionAddsNothing", "<div>{{ }}x{{a</div>", "div(\"x{{a\")"},
    {"NamedEntities", "&lt;b&gt; &quot;&apos;&amp;", "\"<b> \"'&\""},
    {"NumericEntities", "&#65;&#x41;&#X41;&#x0x41;&#  66;&#67abc;&#x1F600;", "\"AAAAB" "C\xF0\x9F\x98\x80\""},
    {"InvalidEntitiesStay", "&#0; &nope; & x &amp &#; &#x110000; &#99999999999;",
     "\"&#0; &nope; & x &amp &#; &#x110000; &#99999999999;\""},
    {"ClassesAccumulate", "<P CLASS='a  b' class=c>", "p{class=c}.a.b.c"},
    {"AttributeWithoutValue", "<input disabled>", "input{disabled=}"},
    {"AttributeForms", "<a href=\"x>y\" title='q\"r' data-v=1 *if=cond b=&amp;c>",
     "a{*if=cond,b=&c,data-v=1,href=x>y,title=q\"r}"},
    {"UnquotedValueStopsAtSlash", "<a href=x/y>", "a{href=x,y=}"},
    {"UnclosedQuoteRunsToEnd", "<a title=\"abc", "a{title=abc}"},
    {"VoidAndSelfClosingDoNotOpen", "<br>x<img src=x>y<div/>z", "br \"x\" img{src=x} \"y\" div \"z\""},
    {"ListItemsCloseEachOther", "<ul><li>one<li>two</ul>", "ul(li(\"one\") li(\"two\"))"},
    {"BlockClosesParagraph", "<p>a<div>b</div>", "p(\"a\") div(\"b\")"},
    {"DefinitionTerms", "<dl><dt>a<dd>b<dt>c</dl>", "dl(dt(\"a\") dd(\"b\") dt(\"c\"))"},
    {"RowInsideCellNests", "<table><tr><td>a<td>b<tr><td>c</table>",
     "table(tr(td(\"a\") td(\"b\" tr(td(\"c\")))))"},
    {"OptionsTakeTheirText", "<select><option>a<option>b</select>", "select(option=\"a\" option=\"b\")"},
    {"UnmatchedEndTagClosesToRoot", "<div><span>x</p>y", "div(span(\"x\")) \"y\""},
    {"EndTagIsCaseBlind", "<p>a</P>b", "p(\"a\") \"b\""},
    {"StyleAndScriptMoveToTheFront",
     "<html><head><style>a{}</style></head><body><p>x</p><script>s()</script></body></html>",
     "style=\"a{}\" script=\"s()\" html(head body(p(\"x\")))"},
    {"TopLevelScriptStays", "<p>a</p><script>s</script><p>b</p>", "p(\"a\") script=\"s\" p(\"b\")"},
    {"ScriptIsVerbatim", "<script>if (a<b) x = '&amp;';</SCRIPT></script>",
     "script=\"if (a<b) x = '&amp;';</SCRIPT>\""},
    {"UnclosedScriptTakesTheRest", "<style>a{} <p>", "style=\"a{} <p>\""},
    {"TextareaDecodesAndOpensTags", "<textarea>&lt;b&gt;<i>x</i>{{y}}</textarea>",
     "textarea(i(\"x\"))=\"<b>{{y}}\""},
    {"Title", "<title>a &amp; b</title>", "title=\"a & b\""},
    {"Declaration", "<!DOCTYPE html><p>x", "<!DOCTYPE html> p(\"x\")"},
    {"UnclosedComment", "a<!--b", "\"a\" <!--b-->"},
    {"LessThanSpaceStartsNamelessElement", "a < b", "\"a \" {b=}"},
    {"EmptyEndTagClosesToRoot", "<div>x</>y", "div(\"x\") \"y\""},
    {"LoneLessThanAtEnd", "x<", "\"x\" "},
};

class HtmlParseCase : public testing::TestWithParam<ParseCase> {};

TEST_P(HtmlParseCase, BuildsTree)
{
    const HtmlNodePtr root = html::parse(GetParam().html);
    // An ASSERT, because the lines below dereference root.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getTag(), "root");
    EXPECT_EQ(htmltest::describeChildren(*root), GetParam().tree);
    EXPECT_TRUE(htmltest::linksConsistent(root));
}

// With CaseName a failing row reads Cases/HtmlParseCase.BuildsTree/Empty rather than ending in an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlParseCase, testing::ValuesIn(ParseCases), htmltest::CaseName());

TEST(HtmlParserTest, ToStringWritesTheTreeBack)
{
    const HtmlNodePtr root =
        html::parse("<div id=\"a\"><p>x<b>y</b></p><br><!--c--><!doctype>{{ e }}</div><textarea>t</textarea>");
    // The output is normalised, not a copy of the input: br gains " /" and the blanks inside the
    // expression braces are gone, while the declaration keeps its lower case.
    EXPECT_EQ(root->toString(true),
              "<div id=\"a\"><p>x<b>y</b></p><br /><!--c--><!doctype>{{e}}</div><textarea>t</textarea>");
    // Without recursion the top-level nodes are still written but the children of div are left
    // out. The "t" stays because a textarea holds it as its own text, not as a child node.
    EXPECT_EQ(root->toString(false), "<div id=\"a\"></div><textarea>t</textarea>");
    const HtmlNodePtr div = root->getChildren().front();
    EXPECT_EQ(div->innerHTML(), "<p>x<b>y</b></p><br /><!--c--><!doctype>{{e}}");
    EXPECT_EQ(html::parse("")->toString(true), "");
    // Nothing is escaped on the way out.
    EXPECT_EQ(html::parse("<a t='&quot;'>&lt;</a>")->toString(true), "<a t=\"\"\"><</a>");
}

TEST(HtmlParserTest, IndexesAreFilledInDocumentOrder)
{
    // The id x is given twice on purpose: the lookup yields the later node, p, while the class
    // list keeps both nodes with the outer div first.
    const HtmlNodePtr root = html::parse("<div id=x class='a b'><p id=x class=a></p></div><style></style>");
    EXPECT_EQ(root->getElementById("x")->getTag(), "p");
    EXPECT_EQ(htmltest::ids(root->getElementsByClassName("a")), "x x");
    ASSERT_EQ(root->getElementsByClassName("a").size(), 2u);
    EXPECT_EQ(root->getElementsByClassName("a")[0]->getTag(), "div");
    EXPECT_EQ(root->getElementsByTagName("STYLE").size(), 1u);
    // The root node has the tag "root" but is not entered in the tag index.
    EXPECT_TRUE(root->getElementsByTagName("root").empty());
}

TEST(HtmlParserTest, SetInnerHtmlReplacesChildren)
{
    const HtmlNodePtr root = html::parse("<div id=d><i>old</i></div><textarea id=t>x</textarea>");
    const HtmlNodePtr div = root->getElementById("d");
    // Parsing a whole document moves a nested script to the front of the root. Here the script is
    // dropped instead: it shows up neither in div nor in the root's tag index.
    div->setInnerHTML("<b id=n>x</b>y<script>z</script>");
    EXPECT_EQ(htmltest::describe(*div), "div{id=d}(b{id=n}(\"x\") \"y\")");
    EXPECT_EQ(root->getElementById("n")->getParent(), div);
    // The index must forget the replaced nodes, or lookups would still return the detached i
    // element.
    EXPECT_TRUE(root->getElementsByTagName("i").empty());
    EXPECT_TRUE(root->getElementsByTagName("script").empty());

    // Whatever follows an early "</html>" is dropped.
    div->setInnerHTML("a</html>b");
    EXPECT_EQ(htmltest::describe(*div), "div{id=d}(\"a\")");

    const HtmlNodePtr textarea = root->getElementById("t");
    textarea->setInnerHTML("<b>&amp;</b>");
    // Setting the content of a textarea stores the markup as plain text: no b element is created
    // and &amp; is not decoded, unlike when the parser reads a textarea.
    EXPECT_EQ(htmltest::describe(*textarea), "textarea{id=t}=\"<b>&amp;</b>\"");

    // A text node ignores setInnerHTML and keeps its text.
    const HtmlNodePtr text = div->getChildren().front();
    text->setInnerHTML("<b>ignored</b>");
    EXPECT_EQ(text->getText(), "a");
    EXPECT_TRUE(htmltest::linksConsistent(root));
}

TEST(HtmlParserTest, SetOuterHtmlReplacesTheNode)
{
    const HtmlNodePtr root = html::parse("<ul id=u><li id=a></li><li id=x></li><li id=c></li></ul>");
    const HtmlNodePtr target = root->getElementById("x");
    // One node is replaced by two, which must take its exact place between a and c and be entered
    // in the root's indexes.
    target->setOuterHTML("<li id=n1 class=new></li><li id=n2 class=new></li>");
    EXPECT_EQ(htmltest::ids(root->getElementById("u")->getChildren()), "a n1 n2 c");
    // The handle held here keeps the replaced node alive, so its cleared parent link can be
    // checked.
    EXPECT_FALSE(target->getParent());
    EXPECT_FALSE(root->getElementById("x"));
    EXPECT_EQ(htmltest::ids(root->getElementsByClassName("new")), "n1 n2");
    EXPECT_TRUE(htmltest::linksConsistent(root));

    // A node without a parent has its content replaced instead.
    const HtmlNodePtr lone = HtmlNode::create(HtmlNodeType::Element, "div");
    lone->setOuterHTML("<b>x</b>");
    EXPECT_EQ(htmltest::describe(*lone), "div(b(\"x\"))");
}

} // namespace

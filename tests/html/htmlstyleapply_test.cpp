/*
 * Runs style sheets, inline styles and HTML names through the HTML manager and the CSS helpers and
 * checks the results stored on the nodes. A sheet test parses a page, gives widgets to what lies
 * below the html element, applies the sheet, and then reads a value back as a short string that
 * also names the ancestor it came from. The widgets must be there before the sheet is applied,
 * since an html element without one ends up without styles. The two tables at the end check how
 * attribute names are rewritten and which style a tag gets.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dom/cssinline.h"
#include "dom/cssparser.h"
#include "dom/htmlnode.h"
#include "dom/htmlparser.h"
#include "dom/htmltesting.h"
#include "html/htmlmanager.h"
#include "ui/uiwidget.h"

// Style sheets applied to a document whose elements and texts below the
// html element carry widgets, as the widget building gives them.

namespace {

struct Page
{
    HtmlNodePtr root;
    HtmlNodePtr operator[](const std::string& id) const { return root->getElementById(id); }
};

// Recurses through the children, so the node passed in gets no widget itself, while text nodes
// below it do. The HTML id assigned here is what entry() later compares with the source of an
// inherited value.
void giveWidgets(const HtmlNodePtr& node)
{
    for (const HtmlNodePtr& child : node->getChildren()) {
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(child);
        widget->assignHtmlId();
        child->setWidget(widget);
        giveWidgets(child);
    }
}

// Only the part below html gets widgets, but the sheet is applied from the root, so a rule for
// html still finds its element and must leave it unstyled.
Page styled(const std::string& html, const std::string& sheet)
{
    Page page{html::parse(html)};
    giveWidgets(page.root->querySelector("html"));
    HtmlManager::applyStyleSheet(page.root, css::parse(sheet));
    return page;
}

// The value of the group's property, "-" when the node has none, with
// "@" and the source's node id when it came from an ancestor.
std::string entry(const HtmlNodePtr& node, const std::string& property, const std::string& group = "styles")
{
    auto& styles = node->getStyles();
    const auto found = styles.find(group);
    if (found == styles.end() || !found->second.contains(property))
        return "-";
    const StyleEntry& value = found->second.at(property);
    if (value.source.empty())
        return value.value;
    // The source is a widget's HTML id, which says little in a failed test, so it is turned back
    // into the element's own id: a color inherited from the div with id top reads "red@top". The
    // result "@?" means that no element's widget has that id.
    for (const HtmlNodePtr& other : node->getRoot()->querySelectorAll("*"))
        if (other->getWidget() && other->getWidget()->getHtmlId() == value.source)
            return value.value + "@" + other->getAttr("id");
    return value.value + "@?";
}

TEST(HtmlStyleApplyTest, TheLastRuleWinsUnlessAnEarlierOneIsImportant)
{
    const std::string html = "<html><p id='p'></p></html>";
    // The temporary Page lives until the end of the full expression, so the tree still exists
    // while entry() reads it. Between two plain rules the later 2px wins; between two important
    // ones the first, 1px, stays.
    EXPECT_EQ(entry(styled(html, "p { width: 1px } p { width: 2px }")["p"], "width"), "2px");
    EXPECT_EQ(entry(styled(html, "p { width: 1px !important } p { width: 2px !important }")["p"], "width"), "1px");
}

TEST(HtmlStyleApplyTest, InheritedValuesReachEveryDescendantUntilAnImportantOne)
{
    const Page page = styled("<html><div id='top'><p id='mid'>text<b id='low'>bold</b></p>"
                             "<p id='own'><b id='under'>x</b></p></div></html>",
                             "#own { color: green !important } div { color: red } div { width: 5px }");
    // The rule for #own stands first in the sheet and the red of the div is applied after it. Red
    // reaches mid, its text and low, but stops at own, whose important green is passed on to under
    // instead.
    EXPECT_EQ(entry(page["mid"], "color"), "red@top");
    EXPECT_EQ(entry(page["mid"]->getChildren()[0], "color"), "red@top") << "a text node too";
    EXPECT_EQ(entry(page["low"], "color"), "red@top");
    EXPECT_EQ(entry(page["own"], "color"), "green");
    EXPECT_EQ(entry(page["under"], "color"), "green@own") << "the important node's subtree keeps its own";
    EXPECT_EQ(entry(page["mid"], "width"), "-") << "width is not inherited";
    EXPECT_EQ(page["top"]->getInheritedStyles()["styles"]["color"], "red");
}

TEST(HtmlStyleApplyTest, UniversalAndHtmlRulesWriteNoInheritance)
{
    const Page page = styled("<html><div id='d'>text</div></html>", "* { color: red } html { opacity: 0.5 }");
    EXPECT_EQ(entry(page["d"], "color"), "red");
    EXPECT_EQ(entry(page["d"]->getChildren()[0], "color"), "-") << "texts are not found by *";
    // Color is an inheritable property, yet the universal rule writes it straight to the matched
    // element and records nothing to hand down.
    EXPECT_TRUE(page["d"]->getInheritedStyles().empty());
    EXPECT_EQ(entry(page.root->querySelector("html"), "opacity"), "-") << "the html element has no widget";
}

TEST(HtmlStyleApplyTest, StatesInASelectorListGiveEveryMatchStateGroupsOnly)
{
    const Page page = styled("<html><p id='a' class='a'></p><p id='b' class='b'></p><p id='c' class='c'></p></html>",
                             ".a:hover, .b { opacity: 0.5 } .c:not(:focus) { opacity: 0.25 }");
    // Only .a has the :hover state, but the states count for the whole selector list. So b,
    // matched by the plain .b, also gets its opacity under "$hover" and nothing under "styles".
    for (const char* id : {"a", "b"}) {
        EXPECT_EQ(entry(page[id], "opacity", "$hover"), "0.5") << id;
        EXPECT_EQ(entry(page[id], "opacity"), "-") << id;
    }
    // A negated state has its own group, with "!" before the state's name.
    EXPECT_EQ(entry(page["c"], "opacity", "$!focus"), "0.25");
}

TEST(HtmlStyleApplyTest, ProcessedNodesAreLeftAlone)
{
    Page page{html::parse("<html><p id='p'></p></html>")};
    giveWidgets(page.root->querySelector("html"));
    // The mark has to be set before the sheet is applied, because it is what makes the matching
    // rule pass the node by.
    page["p"]->setProcessed(true);
    HtmlManager::applyStyleSheet(page.root, css::parse("p { width: 1px }"));
    EXPECT_EQ(entry(page["p"], "width"), "-");
}

TEST(HtmlStyleApplyTest, InlineStylesKeepTwoPartsOfAPieceAndTheLastOfAName)
{
    std::map<std::string, std::string> target{{"kept", "1"}};
    // The pieces "height" and the blank one have no value and add nothing. The later width of 3px
    // is the one that remains, "Color" keeps its capital, "!important" stays part of the value,
    // and the entry already in the map survives.
    css::parseInlineStyle(" Color : red ; width: 1px : 2px; height; ;width:3px; top: 4px !important;", target);
    const std::map<std::string, std::string> expected{
        {"Color", "red"}, {"width", "3px"}, {"top", "4px !important"}, {"kept", "1"}};
    EXPECT_EQ(target, expected);
    // One leading "*" is ignored when the name is looked up, a second one is not.
    EXPECT_TRUE(css::isInheritedProperty("*color"));
    EXPECT_TRUE(css::isInheritedProperty("color"));
    EXPECT_FALSE(css::isInheritedProperty("**color"));
    EXPECT_FALSE(css::isInheritedProperty("width"));
}

struct NameCase
{
    std::string name;
    std::string styleName;
    std::string tag;
    std::string attribute;
    std::string expected;
};

class AttributeNameTest : public testing::TestWithParam<NameCase>
{};

TEST_P(AttributeNameTest, RewritesTheNameForLua)
{
    // The name is rewritten in place, so the test works on a copy of the constant parameter.
    std::string name = GetParam().attribute;
    HtmlManager::normalizeAttributeName(GetParam().styleName, GetParam().tag, name);
    EXPECT_EQ(name, GetParam().expected);
}

// The result depends on the style and the tag as well as the name: "value" becomes "text" for
// UIHTML but stays for CheckBox and ComboBox, and "src" changes on img but not on div. A leading
// "*" is kept in each case that has one.
INSTANTIATE_TEST_SUITE_P(Names, AttributeNameTest,
                         testing::Values(NameCase{"StyleToMergeStyle", "UIHTML", "div", "*style", "*mergeStyle"},
                                         NameCase{"IfToConditionIf", "UIHTML", "div", "*if", "*condition-if"},
                                         NameCase{"ValueToText", "UIHTML", "div", "value", "text"},
                                         NameCase{"BoundValueToText", "UIHTML", "div", "*value", "*text"},
                                         NameCase{"CheckBoxKeepsValue", "CheckBox", "input", "value", "value"},
                                         NameCase{"ComboBoxKeepsValue", "ComboBox", "select", "*value", "*value"},
                                         NameCase{"ImageSource", "UIHTML", "img", "src", "image-source"},
                                         NameCase{"ImageBorder", "UIHTML", "img", "border-left", "image-border-left"},
                                         NameCase{"SourceElsewhere", "UIHTML", "div", "src", "src"}),
                         htmltest::CaseName());

struct TagCase
{
    std::string name;
    std::string html;
    std::string expected;
};

class StyleNameTest : public testing::TestWithParam<TagCase>
{};

TEST_P(StyleNameTest, NamesTheStyleOfTheTag)
{
    // Wrapping the snippet makes the node under test the first child of html, which also works for
    // bare text.
    const HtmlNodePtr root = html::parse("<html>" + GetParam().html + "</html>");
    const HtmlNodePtr node = root->querySelector("html")->getChildren().at(0);
    EXPECT_EQ(HtmlManager::styleNameForTag(node->getTag(), *node), GetParam().expected);
}

// The input type is compared with its case, so "CheckBox" gives the same TextEdit as an input with
// no type. A tag without a style of its own gives its own name, and a text node gives an empty
// one.
INSTANTIATE_TEST_SUITE_P(Tags, StyleNameTest,
                         testing::Values(TagCase{"Rule", "<hr>", "HorizontalSeparator"},
                                         TagCase{"CheckBox", "<input type='checkbox'>", "QtCheckBox"},
                                         TagCase{"Radio", "<input type='radio'>", "QtCheckBox"},
                                         TagCase{"CheckBoxInCapitals", "<input type='CheckBox'>", "TextEdit"},
                                         TagCase{"PlainInput", "<input>", "TextEdit"},
                                         TagCase{"Select", "<select></select>", "QtComboBox"},
                                         TagCase{"TextArea", "<textarea></textarea>", "MultilineTextEdit"},
                                         TagCase{"OtherTag", "<section></section>", "section"},
                                         TagCase{"Text", "words", ""}),
                         htmltest::CaseName());

} // namespace

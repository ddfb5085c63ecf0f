/*
 * Sets text on widgets tied to HTML nodes and checks how the node's style shapes the stored text,
 * its wrapping and its automatic resizing. The first test builds a page for each "white-space"
 * value; the second adds a text node's widget by hand to see its parent's wrap options change.
 * Updates left in the queue are flushed after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dom/htmlnode.h"
#include "htmllayouttesting.h"
#include "ui/uiwidget.h"

// The text of widgets built from HTML follows the node's "white-space".

namespace {

class HtmlTextTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_dispatcher.init();
    }
    void TearDown() override { htmllayouttest::flush(); }
};

TEST_F(HtmlTextTest, WhiteSpaceShapesTheTextAndItsWrapping)
{
    const struct
    {
        const char* whiteSpace;
        std::string text;
        bool wrap;
        bool autoResize;
    } cases[] = {
        {"", "a b c", true, false},
        {"normal", "a b c", true, false},
        {"nowrap", "a b c", false, true},
        {"pre", "  a  b \n c", false, true},
        {"pre-wrap", "  a  b \n c", true, false},
        {"pre-line", "a b \n c", true, false},
        {"bogus", "a b c", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whiteSpace);
        // The empty case leaves out the style attribute altogether, so it covers the default.
        const std::string style = *c.whiteSpace ? std::string(" style=\"white-space: ") + c.whiteSpace + "\"" : "";
        const auto document = htmllayouttest::build("<p id=\"p\"" + style + "></p>");
        const UIWidgetPtr p = document["p"];
        ASSERT_TRUE(p);
        // Every mode drops the first newline. After that "pre" keeps the spaces, "pre-line"
        // collapses them but keeps the inner newline, and "normal" turns that newline into a space
        // too.
        p->setText("\n  a  b \n c");
        EXPECT_EQ(p->getText(), c.text);
        EXPECT_EQ(p->isTextWrap(), c.wrap);
        EXPECT_EQ(p->hasProp(PropTextHorizontalAutoResize), c.autoResize);
        EXPECT_EQ(p->hasProp(PropTextVerticalAutoResize), c.autoResize);
    }
}

// A text node's widget wraps with its parent's options, and a node
// without "overflow-wrap" or "word-break" resets the parent's.
TEST_F(HtmlTextTest, TextNodesWrapWithTheirParentsOptions)
{
    const auto document = htmllayouttest::build("<div id=\"d\"></div>");
    const UIWidgetPtr parent = document["d"];
    ASSERT_TRUE(parent);
    auto text = std::make_shared<UIWidget>();
    text->setHtmlNode(HtmlNode::create(HtmlNodeType::Text));
    parent->addChild(text);
    EXPECT_EQ(parent->getTextWrapOptions().overflowWrap, TextWrapOptions::BreakWord);

    text->setText("words");
    EXPECT_EQ(parent->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapNormal);
    // Comparing addresses shows that the text widget uses the parent's options object itself, not
    // an equal copy.
    EXPECT_EQ(&text->getTextWrapOptions(), &parent->getTextWrapOptions());
}

} // namespace

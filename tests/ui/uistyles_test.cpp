/*
 * Checks how style declarations enter the global style table and how style keys find their
 * handlers. The first tests hand declaration nodes straight to g_ui and look the styles up by name
 * afterwards; the last one reads the program's key table and then fills a small one of its own.
 * The style table is shared by the whole process, so the fixture empties it after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/logcapture.h"
#include "kzml/kzmlnode.h"
#include "ui/uimanager.h"
#include "ui/uistylekeys.h"
#include "ui/uiwidget.h"

namespace
{

// A declaration as the markup gives it: a tag and its keys.
KZMLNodePtr declaration(const std::string& tag, const std::string& color)
{
    const KZMLNodePtr node = KZMLNode::create(tag);
    node->addChild(KZMLNode::create("color", color));
    return node;
}

class UIStylesTest : public testing::Test
{
protected:
    void TearDown() override { g_ui.clearStyles(); }
};

// "#" begins a comment line in a file, so unique declarations come as nodes.
TEST_F(UIStylesTest, AUniqueStyleStaysUntilAnotherUniqueDeclarationReplacesIt)
{
    // Kept in a variable because the import rewrites the node's own tag, dropping the mark and the
    // base.
    const KZMLNodePtr unique = declaration("#Tooltip < UIWidget", "red");
    g_ui.importStyleFromKZML(unique);
    EXPECT_EQ(unique->tag(), "Tooltip");
    g_ui.importStyleFromKZML(declaration("Tooltip < UIWidget", "blue"));
    ASSERT_TRUE(g_ui.getStyle("Tooltip"));
    // The plain declaration in between was ignored without an error: still red, not blue.
    EXPECT_EQ(g_ui.getStyle("Tooltip")->valueAt<std::string>("color"), "red");
    // Lookup ignores case, while getStyleName below gives back the spelling of the declaration.
    EXPECT_TRUE(g_ui.getStyle("tooltip")->valueAt<bool>("__unique"));

    g_ui.importStyleFromKZML(declaration("#Tooltip < UIWidget", "green"));
    EXPECT_EQ(g_ui.getStyle("tooltip")->valueAt<std::string>("color"), "green");
    EXPECT_EQ(g_ui.getStyleName("tooltip"), "Tooltip");
}

TEST_F(UIStylesTest, DeclarationsFromANodeSkipOtherChildrenAndStopAtAnUnknownBase)
{
    const KZMLNodePtr document = KZMLNode::create();
    document->addChild(declaration("Label < UIWidget", "red"));
    document->addChild(declaration("Window", "blue"));
    // The import throws here: "Label" before it stays, as nothing is rolled back, and "Later" is
    // not reached. "Window" has no base in its tag, so it is passed over quietly.
    document->addChild(declaration("Broken < Missing", "blue"));
    document->addChild(declaration("Later < UIWidget", "blue"));
    EXPECT_THROW(g_ui.importStylesFromNode(document), stdext::exception);
    EXPECT_TRUE(g_ui.getStyle("Label"));
    EXPECT_FALSE(g_ui.getStyle("Window"));
    EXPECT_FALSE(g_ui.getStyle("Broken"));
    EXPECT_FALSE(g_ui.getStyle("Later"));
}

} // namespace

namespace
{

void markRed(UIWidget& widget, const KZMLNodePtr&) { widget.setColor(Color::red); }
void markBlue(UIWidget& widget, const KZMLNodePtr&) { widget.setColor(Color::blue); }

TEST(UIStyleKeysTest, EveryKeyHasOneHandlerAndASecondRegistrationIsReported)
{
    // Starts before uiStyleKeys() is called, so that reports from tables built in that call are
    // caught.
    LogCapture log;
    // The program's own tables: no key is taken twice.
    const UIStyleKeys& base = uiStyleKeys().keys(UIStyleParser::Base);
    EXPECT_TRUE(base.find("color"));
    EXPECT_TRUE(base.find("anchors.top"));
    EXPECT_FALSE(base.find("no-such-key"));
    EXPECT_EQ(log.text().find("registered twice"), std::string::npos) << log.text();

    UIStyleKeys keys;
    keys.add("tint", markRed);
    LogCapture second;
    keys.add("tint", markBlue);
    EXPECT_NE(second.text().find("style key 'tint' is registered twice"), std::string::npos) << second.text();
    // The first handler stays; the second registration is only logged.
    EXPECT_EQ(keys.find("tint"), &markRed);
}

} // namespace

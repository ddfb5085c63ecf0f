#include <gtest/gtest.h>

#include <string>

#include "common/logcapture.h"
#include "lua/luabinder.h"
#include "ui/uimanager.h"

#include "styletest.h"

// Widgets built from kzui text through Lua's widget class, as modules load them.
class UILoaderTest : public StyleTest
{
protected:
    static void SetUpTestSuite()
    {
        StyleTest::SetUpTestSuite();
        g_lua.bindClassStaticFunction<UIWidget>("create", [] { return std::make_shared<UIWidget>(); });
    }
    void SetUp() override { g_ui.init(); }
    void TearDown() override
    {
        g_ui.terminate();
        StyleTest::TearDown();
    }

    // The depth of the first-child chain below `widget`.
    static int depthBelow(UIWidgetPtr widget)
    {
        int depth = 0;
        while ((widget = widget->getChildByIndex(1)))
            ++depth;
        return depth;
    }
};

// Styles that hold themselves nested without end and never returned.
TEST_F(UILoaderTest, StylesThatHoldThemselvesFailTheLoadWithAnError)
{
    for (const std::string markup : {
             "Box < UIWidget\n  Box\n    id: inner\nBox\n  id: outer\n",
             "Left < UIWidget\nRight < UIWidget\n  Left\nLeft < UIWidget\n  Right\nLeft\n",
         }) {
        SCOPED_TRACE(markup);
        const UIWidgetPtr parent = std::make_shared<UIWidget>();
        LogCapture log;
        EXPECT_EQ(g_ui.loadUIFromString(markup, parent), nullptr);
        EXPECT_EQ(log.count("failed to load UI from string: widgets nest deeper than 256 levels at '"), 1u)
            << log.text();
        // What was built before the failure stays, as with any failing child.
        ASSERT_EQ(parent->getChildCount(), 1);
        EXPECT_EQ(depthBelow(parent), 256);
        parent->destroyChildren();
    }
}

TEST_F(UILoaderTest, ADeepTreeOfTheFileItselfIsBuiltWhole)
{
    std::string markup;
    for (int level = 0; level < 200; ++level)
        markup += std::string(static_cast<size_t>(level) * 2, ' ') + "UIWidget\n";
    const UIWidgetPtr parent = std::make_shared<UIWidget>();
    ASSERT_NE(g_ui.loadUIFromString(markup, parent), nullptr);
    EXPECT_EQ(depthBelow(parent), 200);
    parent->destroyChildren();
}

/*
 * Checks how a style node turns into widget values: plain keys first, then the state blocks whose
 * conditions hold, with later state changes working through the style again. The tests build nodes
 * from markup strings and read the getters after each change. They also pin what surrounds that
 * path: Lua expression keys, a key that fails halfway, updates put off until the dispatcher is
 * polled, merging, and the focus a child may take on its first style.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmlnode.h"
#include "lua/luainterface.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

namespace
{

using UIWidgetStyleTest = StyleTest;

// The order of the blocks matters: with hover and pressed both on, all three hold and two of them
// set the colour. Opacity has a plain value to return to, while background-color appears in the
// pressed block alone.
const char* const ButtonStyle = R"(Button
  color: white
  opacity: 1
  $hover !disabled:
    color: red
  $pressed:
    opacity: 0.5
    background-color: blue
  $hover pressed:
    color: green
)";

TEST_F(UIWidgetStyleTest, StateBlocksApplyWhileTheirStatesHoldAndPlainKeysReturn)
{
    auto widget = std::make_shared<UIWidget>();
    widget->setStyleFromNode(style(ButtonStyle));
    EXPECT_EQ(widget->getStyleName(), "Button");
    EXPECT_EQ(widget->getColor(), Color::white);

    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(widget->getColor(), Color::red);

    // Later blocks win key by key.
    widget->setState(Fw::PressedState, true);
    // Red from the first block is overwritten by green from the last; the 0.5 of the pressed block
    // stands because no later block names opacity.
    EXPECT_EQ(widget->getColor(), Color::green);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.5f);

    // The plain values come back; a key only a block set keeps its value.
    widget->setState(Fw::PressedState, false);
    widget->setState(Fw::HoverState, false);
    EXPECT_EQ(widget->getColor(), Color::white);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 1.0f);
    EXPECT_EQ(widget->getBackgroundColor(), Color::blue);

    // "!disabled" fails while disabled.
    widget->setEnabled(false);
    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(widget->getColor(), Color::white);
}

TEST_F(UIWidgetStyleTest, StateWordsAreTrimmedAndCaseFreeAndUnknownNamesNeverHold)
{
    struct Case
    {
        const char* block;
        bool applies;
    };
    // A bare $ has no condition and so holds. An unknown name counts as a state that is off:
    // asking for it fails, negating it succeeds.
    for (const Case& c : {Case{"$", true}, Case{"$ON", true}, Case{"$on  !hover", true}, Case{"$nothing", false},
                          Case{"$!nothing", true}, Case{"$on !on", false}}) {
        auto widget = std::make_shared<UIWidget>();
        widget->setOn(true);
        widget->setStyleFromNode(style(std::string("S\n  color: white\n  ") + c.block + ":\n    color: red\n"));
        EXPECT_EQ(widget->getColor() == Color::red, c.applies) << c.block;
    }
}

TEST_F(UIWidgetStyleTest, ExpressionKeysAreEvaluatedOnceAndRewrittenInTheNode)
{
    g_lua.runBuffer("styleCalls = 0; function styleOpacity() styleCalls = styleCalls + 1; return 0.25 end", "test");
    const KZMLNodePtr node = style("S\n  !opacity: styleOpacity()\n");
    auto widget = std::make_shared<UIWidget>();
    widget->setStyleFromNode(node);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.25f);
    // The result is stored under the name without the exclamation mark, so the second widget finds
    // a plain value and the call count stays at 1.
    ASSERT_TRUE(node->get("opacity"));
    EXPECT_EQ(node->get("opacity")->value(), "0.25");

    auto other = std::make_shared<UIWidget>();
    other->applyStyle(node);
    g_lua.getGlobal("styleCalls");
    EXPECT_EQ(g_lua.popInteger(), 1);
    EXPECT_FLOAT_EQ(other->getOpacity(), 0.25f);
}

TEST_F(UIWidgetStyleTest, AFailingKeyLogsAndKeepsTheKeysBeforeIt)
{
    auto widget = std::make_shared<UIWidget>();
    widget->setId("w");
    LogCapture log;
    widget->applyStyle(style("S\n  color: red\n  opacity: much\n  background-color: blue\n"));
    EXPECT_NE(log.text().find("failed to apply style to widget 'w': "), std::string::npos) << log.text();
    EXPECT_EQ(widget->getColor(), Color::red);
    EXPECT_EQ(widget->getBackgroundColor(), Color::alpha);
    // The failed attempt does not count as the first style, but the flag that marks a style being
    // applied is cleared on this path too.
    EXPECT_TRUE(widget->isFirstOnStyle());
    EXPECT_FALSE(widget->hasProp(PropApplyingStyle));
}

TEST_F(UIWidgetStyleTest, AStateChangeWhileApplyingIsDeferredToOneUpdate)
{
    auto widget = std::make_shared<UIWidget>();
    widget->setStyleFromNode(style("S\n  checked: true\n  $checked:\n    color: red\n"));
    EXPECT_TRUE(widget->isChecked());
    // The plain key changed a state in the middle of applying, so the update for the $checked
    // block waits for the next poll.
    EXPECT_TRUE(widget->hasProp(PropStyleUpdatePending));
    g_dispatcher.poll();
    EXPECT_FALSE(widget->hasProp(PropStyleUpdatePending));
    EXPECT_EQ(widget->getColor(), Color::red);
}

TEST_F(UIWidgetStyleTest, MergeKeepsTheStyleNameAndWithoutAStyleTakesTheNode)
{
    auto widget = std::make_shared<UIWidget>();
    widget->mergeStyle(style("Extra\n  color: red\n"));
    EXPECT_EQ(widget->getStyleName(), "Extra");
    EXPECT_EQ(widget->getColor(), Color::red);

    auto styled = std::make_shared<UIWidget>();
    styled->setStyleFromNode(style("Base\n  color: white\n"));
    // The merged node's state block joins the stored style too, which is why turning the widget on
    // later gives green over the merged blue.
    styled->mergeStyle(style("Other\n  color: blue\n  $on:\n    color: green\n"));
    EXPECT_EQ(styled->getStyleName(), "Base");
    EXPECT_EQ(styled->getColor(), Color::blue);
    styled->setOn(true);
    EXPECT_EQ(styled->getColor(), Color::green);
}

TEST_F(UIWidgetStyleTest, FirstStyleFocusesByTheParentsPolicy)
{
    struct Case
    {
        Fw::AutoFocusPolicy policy;
        int focused; // 1-based, 0 for none
    };
    for (const Case& c : {Case{Fw::AutoFocusFirst, 1}, Case{Fw::AutoFocusLast, 3}, Case{Fw::AutoFocusNone, 0}}) {
        auto parent = std::make_shared<UIWidget>();
        parent->setAutoFocusPolicy(c.policy);
        for (int i = 0; i < 4; ++i)
            parent->addChild(std::make_shared<UIWidget>());
        // The fourth is invisible and never takes the focus.
        parent->getChildByIndex(4)->setVisible(false);
        // Children are styled in index order, so the first policy settles on child 1 and the last
        // policy ends on child 3, as the hidden fourth cannot take over.
        for (int i = 1; i <= 4; ++i)
            parent->getChildByIndex(i)->applyStyle(style("S\n  color: white\n"));
        const UIWidgetPtr expected = c.focused ? parent->getChildByIndex(c.focused) : nullptr;
        EXPECT_EQ(parent->getFocusedChild(), expected) << "policy " << int(c.policy);
        EXPECT_FALSE(parent->getChildByIndex(1)->isFirstOnStyle());
    }
}

TEST_F(UIWidgetStyleTest, EmptyAndDestroyedTargetsApplyNothing)
{
    auto widget = std::make_shared<UIWidget>();
    widget->applyStyle(style("S\n"));
    // A node without keys does not use up the first style.
    EXPECT_TRUE(widget->isFirstOnStyle());
    widget->destroy();
    widget->applyStyle(style("S\n  color: red\n"));
    EXPECT_EQ(widget->getColor(), Color::white);
}

} // namespace

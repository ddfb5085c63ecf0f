#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/platform.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

namespace {

class UIWidgetStatesTest : public StyleTest
{
protected:
    void TearDown() override
    {
        g_platform.setDevice(m_device);
        StyleTest::TearDown();
    }

    const Platform::Device m_device = g_platform.getDevice();
};

// The client started with "-mobile" runs as a mobile device; its widgets
// take the mobile state when they join a parent, and "$mobile" styles with it.
TEST_F(UIWidgetStatesTest, WidgetsOfAMobileDeviceHaveTheMobileState)
{
    const auto parent = std::make_shared<UIWidget>();
    const auto desktop = std::make_shared<UIWidget>();
    parent->addChild(desktop);
    EXPECT_FALSE(desktop->hasState(Fw::MobileState));

    g_platform.setDevice({Platform::Mobile, Platform::Android});
    const auto mobile = std::make_shared<UIWidget>();
    mobile->setStyleFromNode(style("Button\n  opacity: 1\n  $mobile:\n    opacity: 0.5\n"));
    parent->addChild(mobile);
    EXPECT_TRUE(mobile->hasState(Fw::MobileState));
    EXPECT_FLOAT_EQ(mobile->getOpacity(), 0.5f);
}

// The states a widget takes when it joins a parent: its place among the
// siblings, and what its parent's chain gives it.
TEST_F(UIWidgetStatesTest, AJoiningChildTakesTheStatesOfItsPlaceAndChain)
{
    constexpr int Chain = Fw::ActiveState | Fw::DisabledState | Fw::HiddenState;
    constexpr int Places = Fw::FirstState | Fw::MiddleState | Fw::LastState | Fw::AlternateState;
    const auto parent = std::make_shared<UIWidget>();
    std::vector<UIWidgetPtr> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_shared<UIWidget>());
        parent->addChild(children.back());
    }
    EXPECT_EQ(children[0]->getStates() & Places, Fw::FirstState | Fw::AlternateState);
    EXPECT_EQ(children[1]->getStates() & Places, Fw::MiddleState);
    EXPECT_EQ(children[2]->getStates() & Places, Fw::LastState | Fw::AlternateState);
    // A widget of no parent is in the middle of nothing, and active.
    parent->updateStates();
    EXPECT_EQ(parent->getStates() & (Places | Chain), Fw::MiddleState | Fw::ActiveState);

    const struct
    {
        const char* name;
        void (*change)(UIWidget&);
        int states;
    } cases[] = {
        {"plain parent", [](UIWidget&) {}, 0},
        {"hidden parent", [](UIWidget& p) { p.setVisible(false); }, Fw::HiddenState},
        {"disabled parent", [](UIWidget& p) { p.setEnabled(false); }, Fw::DisabledState},
        {"hidden and disabled", [](UIWidget& p) { p.setVisible(false); p.setEnabled(false); },
         Fw::HiddenState | Fw::DisabledState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grandparent = std::make_shared<UIWidget>();
        const auto middle = std::make_shared<UIWidget>();
        grandparent->addChild(middle);
        c.change(*grandparent);
        const auto child = std::make_shared<UIWidget>();
        middle->addChild(child);
        EXPECT_EQ(child->getStates() & Chain, c.states);
        EXPECT_EQ(child->getStates() & Places, Fw::FirstState | Fw::LastState | Fw::AlternateState);
    }

    // Active along a chain of focused children, each explicitly enabled.
    const auto grandparent = std::make_shared<UIWidget>();
    const auto middle = std::make_shared<UIWidget>();
    const auto child = std::make_shared<UIWidget>();
    grandparent->addChild(middle);
    middle->addChild(child);
    grandparent->focusChild(middle, Fw::ActiveFocusReason);
    middle->focusChild(child, Fw::ActiveFocusReason);
    child->updateStates();
    EXPECT_EQ(child->getStates() & (Chain | Fw::FocusState), Fw::ActiveState | Fw::FocusState);
    grandparent->setEnabled(false);
    child->updateStates();
    EXPECT_EQ(child->getStates() & (Chain | Fw::FocusState), Fw::DisabledState | Fw::FocusState);
}

// A style's state block that a new place turns on may change what the
// later rules read: the widget's own flags. The states that follow still
// see it.
TEST_F(UIWidgetStatesTest, AStateBlockThatHidesTheWidgetGivesItTheHiddenState)
{
    const auto parent = std::make_shared<UIWidget>();
    const auto child = std::make_shared<UIWidget>();
    child->setStyleFromNode(style("Button\n  $first:\n    visible: false\n"));
    EXPECT_FALSE(child->hasState(Fw::HiddenState));
    parent->addChild(child);
    EXPECT_TRUE(child->hasState(Fw::FirstState));
    EXPECT_FALSE(child->isExplicitlyVisible());
    EXPECT_TRUE(child->hasState(Fw::HiddenState));
}

} // namespace

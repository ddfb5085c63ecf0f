#include <gtest/gtest.h>

#include <memory>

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

} // namespace

/*
 * Maps style keys to the widget values they produce, mostly through tables of short key lists,
 * each paired with a check. A shared runner turns a list into markup, applies it to a fresh 100 ×
 * 100 widget and requires an empty log before the check reads the getters. The failing border, the
 * draw orders and the icon loaded from a real file are written out on their own widgets. The icon
 * test also brings the resource manager up and down itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "graphics/pngfixtures.h"
#include "graphics/texture.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

namespace
{

using UIWidgetStyleKeysTest = StyleTest;

struct KeyCase
{
    const char* keys; // style keys, one a line
    std::function<void(const UIWidget&)> check;
};

// Applies the keys to a fresh 100x100 widget at (0, 0) and runs the check.
void runCases(const std::function<KZMLNodePtr(const std::string&)>& style, std::initializer_list<KeyCase> cases)
{
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        auto widget = std::make_shared<UIWidget>();
        // A known size makes clamps and ignored values visible: a maximum of 50 60 has to shrink
        // the widget, and a height of auto has to leave 100.
        widget->setRect(Rect(0, 0, 100, 100));
        // The keys arrive without indentation; x: 5 and y: 7 on two lines become two children of
        // the node S, each indented by two spaces.
        std::string markup = "S\n";
        for (const std::string& line : stdext::split(c.keys, "\n"))
            markup += "  " + line + "\n";
        LogCapture log;
        widget->applyStyle(style(markup));
        EXPECT_EQ(log.text(), "");
        c.check(*widget);
        // An icon this test has no files for stays unloaded.
        widget->destroy();
    }
}

TEST_F(UIWidgetStyleKeysTest, GeometryKeysApplyInOrder)
{
    // Units are dropped rather than converted, so 3em gives 3, and a fraction rounds, 40.5px to
    // 41. A percentage width leaves this parentless widget at 100. Limits act at once: a minimum
    // of 150 120 enlarges it.
    runCases(style, {
        {"x: 5\ny: 7", [](const UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(5, 7, 100, 100)); }},
        {"pos: 3 4", [](const UIWidget& w) { EXPECT_EQ(w.getPosition(), Point(3, 4)); }},
        {"rect: 1 2 30 40", [](const UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(1, 2, 30, 40)); }},
        {"width: 12px\nheight: 3em", [](const UIWidget& w) { EXPECT_EQ(w.getSize(), Size(12, 3)); }},
        {"width: 20\nheight: auto", [](const UIWidget& w) { EXPECT_EQ(w.getSize(), Size(20, 100)); }},
        {"width: 50%", [](const UIWidget& w) { EXPECT_EQ(w.getWidth(), 100); }},
        // A later key overrides an earlier one of the same effect.
        {"width: 10\nsize: 30 40", [](const UIWidget& w) { EXPECT_EQ(w.getSize(), Size(30, 40)); }},
        {"max-size: 50 60", [](const UIWidget& w) { EXPECT_EQ(w.getSize(), Size(50, 60)); }},
        {"min-size: 150 120", [](const UIWidget& w) { EXPECT_EQ(w.getSize(), Size(150, 120)); }},
        {"min-width: 50%\nmax-height: none", [](const UIWidget& w) {
             // As a minimum, 50% is taken as the plain number 50, and a maximum of none reads back
             // as 0.
             EXPECT_EQ(w.getMinWidth(), 50);
             EXPECT_EQ(w.getMaxHeight(), 0);
         }},
        {"max-width: 40.5px", [](const UIWidget& w) { EXPECT_EQ(w.getWidth(), 41); }},
        {"fixed-size: true", [](const UIWidget& w) { EXPECT_TRUE(w.isFixedSize()); }},
    });
}

TEST_F(UIWidgetStyleKeysTest, ColourAndFlagKeysSetTheirMembers)
{
    // The visibility word is compared with its case, so Visible hides the widget just as hidden
    // does, whereas auto-focus accepts First. Opacity is held to 1, which is what 1.5 becomes.
    runCases(style, {
        {"color: red\nbackground: #0000ff", [](const UIWidget& w) {
             EXPECT_EQ(w.getColor(), Color::red);
             EXPECT_EQ(w.getBackgroundColor(), Color::blue);
         }},
        {"opacity: 1.5\nrotation: 90", [](const UIWidget& w) {
             EXPECT_FLOAT_EQ(w.getOpacity(), 1.0f);
             EXPECT_FLOAT_EQ(w.getRotation(), 90.0f);
         }},
        {"enabled: false\nvisible: false\nchecked: true\non: true", [](const UIWidget& w) {
             EXPECT_FALSE(w.isEnabled());
             EXPECT_FALSE(w.isVisible());
             EXPECT_TRUE(w.isChecked());
             EXPECT_TRUE(w.isOn());
         }},
        {"visibility: hidden", [](const UIWidget& w) { EXPECT_FALSE(w.isVisible()); }},
        {"visibility: Visible", [](const UIWidget& w) { EXPECT_FALSE(w.isVisible()); }},
        {"visibility: visible", [](const UIWidget& w) { EXPECT_TRUE(w.isVisible()); }},
        {"pointer-events: none", [](const UIWidget& w) { EXPECT_TRUE(w.isPhantom()); }},
        {"phantom: true\npointer-events: auto", [](const UIWidget& w) { EXPECT_FALSE(w.isPhantom()); }},
        {"focusable: false\nclipping: true\ndraggable: true\nauto-focus: First", [](const UIWidget& w) {
             EXPECT_FALSE(w.isFocusable());
             EXPECT_TRUE(w.isClipping());
             EXPECT_TRUE(w.isDraggable());
             EXPECT_EQ(w.getAutoFocusPolicy(), Fw::AutoFocusFirst);
         }},
    });
}

TEST_F(UIWidgetStyleKeysTest, BackgroundAndIconRectanglesKeepTheOppositeEdge)
{
    runCases(style, {
        {"background-rect: 0 0 100 20\nbackground-offset-x: 10", [](const UIWidget& w) {
             // The single-axis offset moves the left edge and keeps the right one: 100 less 10
             // leaves a width of 90.
             EXPECT_EQ(w.getBackgroundRect(), Rect(10, 0, 90, 20));
         }},
        {"background-rect: 0 0 100 20\nbackground-offset: 10 0", [](const UIWidget& w) {
             // The two-value offset moves the whole rectangle instead, so the width stays 100.
             EXPECT_EQ(w.getBackgroundRect(), Rect(10, 0, 100, 20));
         }},
        {"background-offset-y: 5\nbackground-size: 30 40", [](const UIWidget& w) {
             EXPECT_EQ(w.getBackgroundRect(), Rect(0, 5, 30, 40));
         }},
        {"background-width: 7\nbackground-height: 8", [](const UIWidget& w) {
             EXPECT_EQ(w.getBackgroundRect().size(), Size(7, 8));
         }},
        {"icon-rect: 2 3 10 10\nicon-width: 4\nicon-offset: 1 2\nicon-offset-y: 9", [](const UIWidget& w) {
             // The icon offset is stored apart from the rectangle, which stays at 2 3; the later y
             // key replaces 2 with 9 and keeps the x of 1.
             EXPECT_EQ(w.getIconRect(), Rect(2, 3, 4, 10));
             EXPECT_EQ(w.getIconOffset(), Point(1, 9));
         }},
        {"icon-size: 16 8\nicon-clip: 0 0 32 32\nicon-color: green\nicon-align: Bottom Right",
         [](const UIWidget& w) {
             EXPECT_EQ(w.getIconRect().size(), Size(16, 8));
             EXPECT_EQ(w.getIconClip(), Rect(0, 0, 32, 32));
             EXPECT_EQ(w.getIconColor(), Color::green);
             EXPECT_EQ(w.getIconAlign(), Fw::AlignBottomRight);
         }},
        // A relative path is taken beside the file the style came from.
        {"icon: images/arrow", [](const UIWidget& w) { EXPECT_EQ(w.getIconPath(), "/styles/images/arrow"); }},
        {"icon-source: /images/arrow", [](const UIWidget& w) { EXPECT_EQ(w.getIconPath(), "/images/arrow"); }},
    });
}

TEST_F(UIWidgetStyleKeysTest, BorderShorthandTakesWidthAndColourInAnyOrder)
{
    const auto all = [](const UIWidget& w, int width, const Color& color) {
        for (const Fw::Side side : {Fw::SideTop, Fw::SideRight, Fw::SideBottom, Fw::SideLeft}) {
            EXPECT_EQ(w.getBorderWidth(side), width) << int(side);
            EXPECT_EQ(w.getBorderColor(side), color) << int(side);
        }
    };
    // A word is told by its form, not its place: 2px and a bare 2 both give the width, and thick
    // counts as 3. The word none, here in capitals, resets all four sides to width 0 and
    // Color::alpha.
    runCases(style, {
        {"border: 2px solid #ff0000", [&](const UIWidget& w) { all(w, 2, Color::red); }},
        {"border: dashed  #ff0000   2", [&](const UIWidget& w) { all(w, 2, Color::red); }},
        {"border: thick blue", [&](const UIWidget& w) { all(w, 3, Color::blue); }},
        {"border: 1 red\nborder: NONE", [&](const UIWidget& w) { all(w, 0, Color::alpha); }},
        {"border-width: 4px\nborder-color: green\nborder-top-width: 1\nborder-width-left: 2\n"
         "border-color-bottom: red",
         [](const UIWidget& w) {
             // The general keys come first and fill the four sides; side keys then overwrite their
             // own, in either word order (border-top-width, border-width-left), so the right side
             // still has 4.
             EXPECT_EQ(w.getBorderWidth(Fw::SideTop), 1);
             EXPECT_EQ(w.getBorderWidth(Fw::SideRight), 4);
             EXPECT_EQ(w.getBorderWidth(Fw::SideLeft), 2);
             EXPECT_EQ(w.getBorderColor(Fw::SideBottom), Color::red);
             EXPECT_EQ(w.getBorderColor(Fw::SideTop), Color::green);
         }},
    });

    // Without a colour the key fails; the keys before it stay.
    auto widget = std::make_shared<UIWidget>();
    widget->setId("framed");
    LogCapture log;
    widget->applyStyle(style("S\n  color: red\n  border: 2px solid\n  opacity: 0.5\n"));
    EXPECT_NE(log.text().find("failed to apply style to widget 'framed': "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("border param must include width and color"), std::string::npos) << log.text();
    EXPECT_EQ(widget->getColor(), Color::red);
    // Opacity follows the failing key and is never applied; it stays at 1 instead of 0.5.
    EXPECT_FLOAT_EQ(widget->getOpacity(), 1.0f);
}

TEST_F(UIWidgetStyleKeysTest, DrawOrdersTakeTheLowByteHeldToFour)
{
    struct Case
    {
        const char* value;
        int order;
    };
    // The value is cut to its low byte first and limited to 4 second: 260 becomes 4 and 256
    // becomes 0, while -1 becomes 255 and is then held to 4. Limiting first would turn 256 into 4.
    for (const Case& c : {Case{"3", 3}, Case{"7", 4}, Case{"260", 4}, Case{"256", 0}, Case{"-1", 4}}) {
        auto widget = std::make_shared<UIWidget>();
        widget->applyStyle(style(std::string("S\n  image-draw-order: ") + c.value + "\n  text-draw-order: 1\n"));
        EXPECT_EQ(widget->getDrawOrder(Fw::ImageLayer), c.order) << c.value;
        EXPECT_EQ(widget->getDrawOrder(Fw::TextLayer), 1);
        // Neither key names this layer, so it keeps the default order.
        EXPECT_EQ(widget->getDrawOrder(Fw::BackgroundLayer), 0);
    }
}

// The icon of a style in a file is found beside that file and loads on the
// next dispatcher turn, clipped to the whole image.
TEST_F(UIWidgetStyleKeysTest, AnIconLoadsBesideItsStyleFileOnTheNextTurn)
{
    TempDir dir;
    writeFile(dir.path() / "skin/images/dot.png", pngfixtures::solidPng(4, 255, 0, 0));
    writeFile(dir.path() / "skin/button.kzui", "Button\n  icon: images/dot\n  icon-rect: 0 0 8 8\n");
    g_resources.init("ui_tests");
    ASSERT_TRUE(g_resources.addSearchPath(dir.path().string()));

    auto widget = std::make_shared<UIWidget>();
    widget->setStyleFromNode(KZMLDocument::parse("/skin/button.kzui")->atIndex(0));
    EXPECT_EQ(widget->getIconPath(), "/skin/images/dot");
    // The path is known at once, the texture only after the poll, so code that styles a widget
    // must not expect the icon in the same turn.
    EXPECT_FALSE(widget->getIcon());
    g_dispatcher.poll();
    ASSERT_TRUE(widget->getIcon());
    EXPECT_EQ(widget->getIcon()->getSize(), Size(4, 4));
    // The style sets no icon-clip, so the clip comes from the 4 × 4 image, while the 8 × 8
    // rectangle it does set is kept.
    EXPECT_EQ(widget->getIconClip(), Rect(0, 0, 4, 4));
    EXPECT_EQ(widget->getIconRect(), Rect(0, 0, 8, 8));

    // An empty path removes it.
    widget->setIcon("");
    g_dispatcher.poll();
    EXPECT_FALSE(widget->getIcon());
    // No TearDown in this suite's own code does this, so the search path is dropped here, before
    // the temporary directory goes out of scope.
    g_resources.terminate();
}

} // namespace

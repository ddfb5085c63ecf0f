#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "samplework.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "xdotool.h"
#include "clientwindow.h"
#include "common/windowproperty.h"

// The sample work directory's strip of layouts (data/sample_layouts) as the
// real client shows it: grid cells and anchored boxes where the kzui puts
// them, a swatch that keys recolour through the focus chain and a keyboard
// grab, a picture drawn through the module's shader, and the window icon.

namespace {

const Rgb Panel{0x20, 0x28, 0x38};
const Rgb Cleared{0, 0, 0};
const Rgb FieldFocusBorder{0xa0, 0xc0, 0xf0};

struct Probe
{
    int x, y;
    Rgb expected;
    std::string what;
};

// The grid's padding rectangle starts at (42, 6); cells of 12 × 12 lie 16
// apart, six a row. Each cell is probed at its centre and 2 px past its
// right and bottom edges, in the spacing.
std::vector<Probe> gridProbes()
{
    const std::vector<Rgb> cells{{0xe0, 0x40, 0x40}, {0xe0, 0x8a, 0x30}, {0xe0, 0xd0, 0x40}, {0x60, 0xc0, 0x50},
                                 {0x40, 0xb0, 0xc0}, {0x40, 0x60, 0xe0}, {0x80, 0x50, 0xd0}, {0xd0, 0x50, 0xb0},
                                 {0xf0, 0xf0, 0xf0}, {0xa0, 0xa0, 0xa0}, {0x60, 0x60, 0x60}, {0x90, 0x50, 0x30}};
    std::vector<Probe> probes;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int left = 42 + 16 * int(i % 6);
        const int top = 6 + 16 * int(i / 6);
        const std::string name = "cell " + std::to_string(i);
        probes.push_back({left + 6, top + 6, cells[i], name});
        probes.push_back({left + 13, top + 6, Panel, name + ", right of it"});
        probes.push_back({left + 6, top + 13, Panel, name + ", below it"});
    }
    probes.push_back({41, 7, Panel, "grid padding"});
    probes.push_back({38, 20, Cleared, "left of the grid"});
    return probes;
}

// The anchor panel is (152, 4, 196, 32); its boxes are 24 × 24.
//   first:   left + 4, top + 4          -> (156, 8)
//   beside:  first's right (179) + 6    -> (185, 8)
//   centred: centre (249, 19) - 11      -> (238, 8)
//   end:     right 347 - 4, centred     -> (320, 8)
std::vector<Probe> anchorProbes()
{
    struct Box
    {
        int x, y;
        Rgb colour;
        const char* what;
    };
    const Box boxes[] = {{156, 8, {0xe0, 0x40, 0x40}, "first box"},
                         {185, 8, {0x60, 0xc0, 0x50}, "box beside it"},
                         {238, 8, {0x40, 0x60, 0xe0}, "centred box"},
                         {320, 8, {0xe0, 0xd0, 0x40}, "box at the right edge"}};
    std::vector<Probe> probes;
    for (const Box& box : boxes) {
        const std::string what = box.what;
        probes.push_back({box.x + 3, box.y + 3, box.colour, what + ", top left"});
        probes.push_back({box.x + 20, box.y + 20, box.colour, what + ", bottom right"});
        probes.push_back({box.x - 2, box.y + 12, Panel, what + ", left of it"});
        probes.push_back({box.x + 25, box.y + 12, Panel, what + ", right of it"});
        probes.push_back({box.x + 12, box.y - 2, Panel, what + ", above it"});
        probes.push_back({box.x + 12, box.y + 26, Panel, what + ", below it"});
    }
    return probes;
}

// The picture (456, 4, 119, 32) has halves of (40, 80, 200) and
// (240, 200, 40); the shader inverts them.
std::vector<Probe> shaderProbes()
{
    return {{460, 8, {215, 175, 55}, "shaded picture, left half"},
            {510, 30, {215, 175, 55}, "shaded picture, left half"},
            {522, 8, {15, 55, 215}, "shaded picture, right half"},
            {571, 31, {15, 55, 215}, "shaded picture, right half"},
            {577, 20, Cleared, "right of the picture"},
            {515, 38, Cleared, "below the picture"}};
}

// Every probe that misses, described.
std::string misses(ClientWindow& window, const std::vector<Probe>& probes)
{
    std::string text;
    for (const Probe& probe : probes) {
        const Rgb seen = window.pixel(probe.x, probe.y);
        if (!near(seen, probe.expected, 4))
            text += probe.what + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y) + ": " +
                    describe(seen) + " is not " + describe(probe.expected) + "\n";
    }
    return text;
}

class SampleLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!usePrivateDisplay())
            GTEST_SKIP() << "needs an X display";
        m_sample = std::make_unique<SampleWork>("korvalin-layouts");
        m_client = std::make_unique<ClientProcess>(m_sample->path(), std::vector<std::string>{},
                                                   m_sample->environment());
        ASSERT_TRUE(m_client->waitForOutput("layouts: a grid, anchored boxes, a key swatch and a shaded picture\n"))
            << m_client->output();
        // Opened on the private display, now set.
        m_window = std::make_unique<ClientWindow>();
        ASSERT_TRUE(waitFor([&] { return m_window->find(); })) << m_client->output();
        m_id = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
        ASSERT_FALSE(m_id.empty());
    }
    void TearDown() override
    {
        if (!m_client)
            return;
        expectCleanEnd(*m_client);
    }

    void click(int x, int y)
    {
        xdotool({"mousemove", "--window", m_id, "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    }
    void key(const std::string& name) { xdotool({"key", "--window", m_id, name}); }
    bool shows(int x, int y, const Rgb& colour)
    {
        return waitFor([&] { return near(m_window->pixel(x, y), colour, 4); });
    }

    std::unique_ptr<SampleWork> m_sample;
    std::unique_ptr<ClientProcess> m_client;
    std::unique_ptr<ClientWindow> m_window;
    std::string m_id;
};

// The window icon is 32 × 32: four 14 × 14 squares with a clear pixel
// around each.
TEST_F(SampleLayouts, GridCellsAnchoredBoxesAndTheShadedPictureLieWhereTheStyleSaysAndTheWindowTakesTheIcon)
{
    std::vector<Probe> probes = gridProbes();
    for (const std::vector<Probe>& more : {anchorProbes(), shaderProbes()})
        probes.insert(probes.end(), more.begin(), more.end());
    EXPECT_TRUE(waitFor([&] { return misses(*m_window, probes).empty(); })) << misses(*m_window, probes);
    EXPECT_TRUE(m_client->waitForOutput("layouts: the picture is drawn through invert.frag\n"));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = std::stoul(m_id);
    std::vector<unsigned long> icon;
    EXPECT_TRUE(waitFor([&] {
        icon = cardinalProperty(display, window, "_NET_WM_ICON");
        return icon.size() == 2 + 32 * 32;
    })) << icon.size() << " values";
    XCloseDisplay(display);
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    const auto at = [&](int x, int y) { return icon[2 + y * 32 + x]; };
    const struct
    {
        int x, y;
        unsigned long argb;
    } pixels[] = {{5, 5, 0xffdc3c3c}, {20, 5, 0xff3cb45a}, {5, 20, 0xff3c6edc}, {30, 30, 0xfff0c832},
                  {1, 1, 0xffdc3c3c}, {0, 5, 0},          {15, 5, 0},          {16, 20, 0},         {20, 31, 0}};
    for (const auto& p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.argb) << p.x << "," << p.y;
}

// The swatch (362, 4, 80, 32) starts red; its border (2 px) shows in white
// while the focus chain reaches it and in yellow while it holds the grab.
// The name field of sample_edit (450, 300) takes the focus away, and logs
// its text on Enter.
TEST_F(SampleLayouts, KeysReachTheFocusedSwatchAndAGrabHoldsThemWhileAnotherWidgetHasTheFocus)
{
    const Rgb Red{0xc0, 0x30, 0x30};
    const Rgb Blue{0x30, 0x50, 0xc0};
    const Rgb White{0xf0, 0xf0, 0xf0};
    const Rgb Yellow{0xf0, 0xd0, 0x40};
    const int fillX = 367, fillY = 9, borderX = 362, borderY = 20;
    ASSERT_TRUE(shows(fillX, fillY, Red)) << describe(m_window->pixel(fillX, fillY));

    click(400, 20);
    EXPECT_TRUE(shows(borderX, borderY, White)) << "focused: " << describe(m_window->pixel(borderX, borderY));
    key("2");
    EXPECT_TRUE(shows(fillX, fillY, Blue)) << describe(m_window->pixel(fillX, fillY));

    // With the focus in the field, "1" is typed there; the swatch keeps its
    // colour (checked once the later "g" has been handled).
    click(470, 311);
    ASSERT_TRUE(shows(450, 310, FieldFocusBorder)) << m_client->output();
    EXPECT_TRUE(shows(borderX, borderY, Blue)) << "unfocused: " << describe(m_window->pixel(borderX, borderY));
    key("1");

    // A click on a grid cell gives the strip the focus back, and with it the
    // swatch, the only widget of the strip that takes it. "g" grabs the
    // keyboard: keys reach the swatch while the field has the focus.
    click(48, 12);
    key("g");
    EXPECT_TRUE(m_client->waitForOutput("key swatch: the keyboard is grabbed\n"));
    EXPECT_TRUE(near(m_window->pixel(fillX, fillY), Blue, 4)) << describe(m_window->pixel(fillX, fillY));
    click(470, 311);
    ASSERT_TRUE(shows(450, 310, FieldFocusBorder));
    EXPECT_TRUE(shows(borderX, borderY, Yellow)) << "grabbed: " << describe(m_window->pixel(borderX, borderY));
    key("1");
    EXPECT_TRUE(shows(fillX, fillY, Red)) << describe(m_window->pixel(fillX, fillY));

    // Escape lets go: the next keys are the field's again, so its text is
    // the first "1" and this "2".
    key("Escape");
    EXPECT_TRUE(m_client->waitForOutput("key swatch: the keyboard is released\n"));
    EXPECT_TRUE(shows(borderX, borderY, Red)) << "released: " << describe(m_window->pixel(borderX, borderY));
    key("2");
    key("Return");
    EXPECT_TRUE(m_client->waitForOutput("name field: 12\n")) << m_client->output();
    EXPECT_TRUE(near(m_window->pixel(fillX, fillY), Red, 4)) << describe(m_window->pixel(fillX, fillY));
}

} // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "xdotool.h"

// The sample work directory in the real client while its window is resized
// and its HUD scaled: after each change every block stands where a fresh
// start at that size puts it. The blocks hang on the client's edges: the
// top row on its top-left corner, the QR code on its top-right one, the
// text, page and edit fields on its bottom edge (left, right of the centre,
// right), as the sample window does (centred), so they spread out as the
// window grows past 600 x 480.

namespace {

// The edges a block hangs on: the top-left corner, the right edge, the
// bottom edge, the bottom edge's centre.
enum class Hung { TopLeft, TopRight, BottomLeft, BottomRight, BottomCentre };

struct Block
{
    const char* what;
    int x, y; // at 600 x 480
    Rgb colour;
    Hung hung;

    // Where the point stands in a client of that size.
    int xAt(int width) const
    {
        if (hung == Hung::TopRight || hung == Hung::BottomRight)
            return x + width - 600;
        if (hung == Hung::BottomCentre)
            return x + (width - 1) / 2 - 299;
        return x;
    }
    int yAt(int height) const { return hung == Hung::TopLeft || hung == Hung::TopRight ? y : y + height - 480; }
};

// A point inside each block that shows its own colour, and points beside
// blocks that show none.
const Block Blocks[] = {
    {"layouts panel", 55, 19, {0x20, 0x28, 0x38}, Hung::TopLeft},
    {"gallery frame", 42, 42, {40, 60, 160}, Hung::TopLeft},
    {"fountain box", 262, 42, {0x10, 0x18, 0x28}, Hung::TopLeft},
    {"QR code's finder corner", 467, 47, {0, 0, 0}, Hung::TopRight},
    {"name field", 577, 302, {0x10, 0x16, 0x1f}, Hung::BottomRight},
    {"notes area", 577, 446, {0x10, 0x16, 0x1f}, Hung::BottomRight},
    {"page card", 376, 318, {0x28, 0x30, 0x40}, Hung::BottomCentre},
    // A block kept inside a smaller window would stand here.
    {"between the gallery and the fountain", 250, 60, {0, 0, 0}, Hung::TopLeft},
    {"right of the name field", 590, 310, {0, 0, 0}, Hung::BottomRight},
    {"between the fountain and the QR code", 450, 60, {0, 0, 0}, Hung::TopLeft},
};
const Rgb WindowBackground{0x1e, 0x24, 0x30};
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;

class SampleResize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!usePrivateDisplay())
            GTEST_SKIP() << "needs an X display";
        m_sample = std::make_unique<SampleWork>("korvalin-resize");
        // A module of the test's own: the HUD scale becomes 2 once the
        // test leaves a file in the work directory.
        const std::filesystem::path module = m_sample->path() / "test_scale";
        std::filesystem::create_directories(module);
        std::ofstream(module / "test_scale.kzmod")
            << "Module\n  name: test_scale\n  autoload: true\n  autoload-priority: 1000\n"
               "  scripts: [test_scale]\n  @onLoad: init()\n  @onUnload: terminate()\n";
        std::ofstream(module / "test_scale.lua")
            << "local check\nlocal event\n"
               "function init()\n"
               "  check = function()\n"
               "    if g_resources.fileExists('/scale-now') then\n"
               "      g_app.setHUDScale(2)\n      g_logger.info('test: scale 2')\n"
               "    else\n      event = g_dispatcher.scheduleEvent(check, 50)\n    end\n"
               "  end\n  check()\nend\n"
               "function terminate()\n  if event then event:cancel() end\nend\n";
        m_client = std::make_unique<ClientProcess>(m_sample->path(), std::vector<std::string>{},
                                                   m_sample->environment());
        ASSERT_TRUE(m_client->waitForOutput("page: a panel")) << m_client->output();
        ASSERT_TRUE(m_client->waitForOutput("edit: a name field")) << m_client->output();
        m_window = std::make_unique<ClientWindow>();
        ASSERT_TRUE(waitFor([&] { return m_window->find(); })) << m_client->output();
        m_id = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
        ASSERT_FALSE(m_id.empty());
        xdotool({"windowmove", "--sync", m_id, "0", "0"});
    }
    void TearDown() override
    {
        if (m_client)
            expectCleanEnd(*m_client);
    }

    // What misses at a window of that size, the client's sizes being the
    // window's divided by the scale.
    std::string misses(int width, int height, int scale)
    {
        // Read back only once the window has the size: a read past its
        // edges is an X error.
        const std::string shown = windowSize();
        if (shown != std::to_string(width) + "x" + std::to_string(height))
            return "the window is " + shown + "\n";
        const int rootWidth = width / scale;
        const int rootHeight = height / scale;
        // Below 600 x 480 (the window's least size, which a window manager
        // may ignore) the blocks hung on other edges than the top-left
        // corner may cover the others: the code covers the fountain there.
        // The gallery's column stays clear.
        const bool least = rootWidth >= 600 && rootHeight >= 480;
        std::vector<Block> expected;
        for (const Block& block : Blocks)
            if (least || (block.hung == Hung::TopLeft && block.x < 260 && block.y < rootHeight))
                expected.push_back(block);
        // Between its last two buttons.
        const Block window{"sample window", 299, 444, WindowBackground, Hung::BottomCentre};
        if (least)
            expected.push_back(window);
        std::string text;
        for (const Block& block : expected) {
            const int x = block.xAt(rootWidth) * scale + scale / 2;
            const int y = block.yAt(rootHeight) * scale + scale / 2;
            // The window stands at the screen's corner; what lies past the
            // screen (1280 x 720) cannot be read back.
            if (x >= ScreenWidth || y >= ScreenHeight)
                continue;
            const Rgb seen = m_window->pixel(x, y);
            if (!near(seen, block.colour, 6))
                text += std::string(block.what) + " at " + std::to_string(block.xAt(rootWidth)) + "," +
                        std::to_string(block.yAt(rootHeight)) +
                        ": " + describe(seen) + " is not " + describe(block.colour) + "\n";
        }
        return text;
    }

    std::string windowSize()
    {
        const ChildResult result = runChild({"xdotool", "getwindowgeometry", m_id});
        const size_t at = result.output.find("Geometry: ");
        if (at == std::string::npos)
            return "unknown";
        const size_t start = at + 10;
        return result.output.substr(start, result.output.find('\n', start) - start);
    }

    // The sample window's buttons log their places when the layout moves
    // them: the client has laid the tree out for the new size once the
    // count grows, and shows it a few frames later.
    size_t placements()
    {
        const std::string output = m_client->output();
        size_t count = 0;
        for (size_t at = output.find("chimeButton at "); at != std::string::npos; at = output.find("chimeButton at ", at + 1))
            ++count;
        return count;
    }

    void resizeTo(int width, int height)
    {
        const size_t before = placements();
        xdotool({"windowsize", "--sync", m_id, std::to_string(width), std::to_string(height)});
        EXPECT_TRUE(waitFor([&] { return placements() > before; })) << width << "x" << height;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    // The pixels of the colour along a row of the client, from (x, y) at
    // 600 x 480 in a client of that size hung on its bottom edge's centre
    // as the page is, its window at (left, top) of the screen.
    size_t countAlong(int x, int y, int length, const Rgb& colour, int width, int height)
    {
        const int at = x + (width - 1) / 2 - 299;
        return countNear(m_window->pixels(at, y + height - 480, length, 1), colour, 6);
    }

    std::unique_ptr<SampleWork> m_sample;
    std::unique_ptr<ClientProcess> m_client;
    std::unique_ptr<ClientWindow> m_window;
    std::string m_id;
};

TEST_F(SampleResize, EveryBlockStandsWhereAFreshStartPutsItAfterResizesAndAScale)
{
    ASSERT_TRUE(waitFor([&] { return misses(600, 480, 1).empty(); })) << misses(600, 480, 1);
    const struct
    {
        int width, height;
    } sizes[] = {{400, 300}, {600, 480}, {1280, 720}};
    for (const auto& size : sizes) {
        resizeTo(size.width, size.height);
        EXPECT_TRUE(waitFor([&] { return misses(size.width, size.height, 1).empty(); }))
            << size.width << "x" << size.height << "\n" << misses(size.width, size.height, 1);
    }
    std::ofstream(m_sample->path() / "scale-now") << "2\n";
    ASSERT_TRUE(m_client->waitForOutput("test: scale 2\n")) << m_client->output();
    resizeTo(1200, 960);
    EXPECT_TRUE(waitFor([&] { return misses(1200, 960, 2).empty(); })) << "1200x960 at scale 2\n" << misses(1200, 960, 2);
}

// Each block's label, a line of small text in the labels' colour where it
// stands at 600 x 480 (clear of every block), and the sample window's title bar.
TEST_F(SampleResize, EachBlockCarriesItsLabelAndTheWindowItsTitleBar)
{
    const Rgb LabelColour{0x8f, 0xa3, 0xc0};
    const struct
    {
        const char* what;
        int x, y, width;
    } labels[] = {
        {"layouts", 266, 13, 50},         {"gallery", 40, 163, 200},     {"effects: particles", 260, 163, 180},
        {"a QR code", 460, 163, 115},     {"frame rate", 40, 266, 535}, {"text sample", 40, 284, 160},
        {"page", 250, 286, 90},           {"edit fields", 450, 284, 130},
    };
    for (const auto& label : labels)
        EXPECT_TRUE(waitFor([&] { return countNear(m_window->pixels(label.x, label.y, label.width, 14), LabelColour, 24) > 10; }))
            << label.what << " label";
    // The bar is the window's top 16 rows, its text centred.
    const Rgb TitleBar{0x4a, 0x58, 0x70};
    EXPECT_EQ(countNear(m_window->pixels(212, 346, 16, 12), TitleBar, 4), 16u * 12u);
    EXPECT_GT(countNear(m_window->pixels(230, 346, 140, 12), {0xf0, 0xf0, 0xf0}, 40), 20u);
}

// The page's panel of a flex row, a table and a badge is read where it
// stands at 600 x 480, left of the card above the sample window: as wide
// as its three boxes side by side need, each wide enough to show, and clear
// of the label above it and the window below it. At 1920 x 1080 the window
// stands at the screen's top-left corner less 640 x 360, so the page is on
// the screen.
TEST_F(SampleResize, ThePagePanelIsWideEnoughToReadFromTheLeastToTheLargestSize)
{
    const Rgb Panel{0x28, 0x30, 0x40};
    const Rgb Yellow{0xe0, 0xd0, 0x40};
    const Rgb Teal{0x30, 0xa0, 0xa0};
    const Rgb Sand{0xc0, 0xa0, 0x70};
    const Rgb Pink{0xe0, 0x60, 0xa0};
    const Rgb Dot{0xf0, 0xf0, 0xf0};
    const auto readable = [&](int width, int height) {
        std::string text;
        const auto expect = [&](const char* what, size_t seen, size_t least) {
            if (seen < least)
                text += std::string(what) + ": " + std::to_string(seen) + " pixels, not " + std::to_string(least) +
                        "\n";
        };
        const auto none = [&](const char* what, size_t seen) {
            if (seen > 0)
                text += std::string(what) + ": " + std::to_string(seen) + " pixels of the panel\n";
        };
        // Its top edge, above its boxes: the row, the table and the badge
        // need 4 + 60 + 4 + 62 pixels.
        expect("the panel's width", countAlong(200, 304, 141, Panel, width, height), 130);
        expect("the row's growing item", countAlong(200, 311, 146, Yellow, width, height), 30);
        expect("the table's first row, teal", countAlong(200, 325, 75, Teal, width, height), 30);
        expect("the table's first row, sand", countAlong(200, 325, 75, Sand, width, height), 20);
        expect("the badge", countAlong(200, 310, 146, Pink, width, height), 56);
        expect("the badge's dot", countAlong(270, 320, 70, Dot, width, height), 8);
        // Clear of the label above, the sample window below and the card.
        none("the label's row", countAlong(200, 299, 141, Panel, width, height));
        none("above the sample window", countAlong(200, 343, 141, Panel, width, height));
        none("between the panel and the card", countAlong(341, 320, 4, Panel, width, height));
        return text;
    };
    EXPECT_TRUE(waitFor([&] { return readable(600, 480).empty(); })) << "600x480\n" << readable(600, 480);

    resizeTo(1920, 1080);
    xdotool({"windowmove", "--sync", m_id, "-640", "-360"});
    EXPECT_TRUE(waitFor([&] { return readable(1920, 1080).empty(); })) << "1920x1080\n" << readable(1920, 1080);
}

}

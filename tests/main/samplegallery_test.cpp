#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clientprocess.h"
#include "clientwindow.h"
#include "samplework.h"
#include "common/files.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "graphics/image.h"

// The sample work directory's gallery as the real client shows it: the
// window's pixels read back from the X server and from the client's own
// screenshots, and the pointer's cursor through XFixes.

namespace {

// The colours of data/sample_gallery's pictures (tools/sampleimages.cpp).
const Rgb FrameCorner{40, 60, 160};
const Rgb FrameEdge{90, 140, 230};
const Rgb FrameCentre{235, 240, 250};
const Rgb IconFill{255, 160, 0};
const Rgb StripFill{0x30, 0xa0, 0x50};
const Rgb Cleared{0, 0, 0};
const std::vector<Rgb> SpinnerFrames{{220, 40, 40}, {40, 200, 60}, {50, 90, 230}, {240, 210, 30}};

// Colours are read back within this of what was drawn.
const int Tolerance = 3;

// UI coordinates are the window's: the frame is 200 × 120 at (40, 40)
// with borders of 8, the icon 16 × 16 centred in (60, 60, 40, 40), the
// spinner at (120, 60), the strip from x 180 past the frame's edge.
struct Probe
{
    int x, y;
    Rgb expected;
    const char* what;
};
const Probe Probes[] = {
    {42, 42, FrameCorner, "top-left corner"}, {237, 157, FrameCorner, "bottom-right corner"},
    {140, 43, FrameEdge, "top edge"},         {43, 100, FrameEdge, "left edge"},
    {236, 60, FrameEdge, "right edge"},       {140, 100, FrameCentre, "centre"},
    {79, 79, IconFill, "icon"},               {61, 61, FrameCentre, "around the icon"},
    {200, 128, StripFill, "strip"},           {250, 128, Cleared, "strip beyond the frame"},
    {30, 30, Cleared, "outside the frame"},
};
const std::array<int, 2> SpinnerPoint{135, 75};

// The probes' points, then the spinner's.
std::vector<std::array<int, 2>> probePoints()
{
    std::vector<std::array<int, 2>> points;
    for (const Probe& p : Probes)
        points.push_back({p.x, p.y});
    points.push_back(SpinnerPoint);
    return points;
}

bool matchesProbes(const std::vector<Rgb>& seen)
{
    if (seen.size() != std::size(Probes) + 1)
        return false;
    for (size_t i = 0; i < std::size(Probes); ++i)
        if (!near(seen[i], Probes[i].expected, Tolerance))
            return false;
    return true;
}

void expectProbes(const std::vector<Rgb>& seen, const char* source)
{
    ASSERT_EQ(seen.size(), std::size(Probes) + 1) << source;
    for (size_t i = 0; i < std::size(Probes); ++i)
        EXPECT_TRUE(near(seen[i], Probes[i].expected, Tolerance)) << source << ", " << Probes[i].what << ": "
                                                       << describe(seen[i]) << " is not "
                                                       << describe(Probes[i].expected);
}

int spinnerFrame(const Rgb& seen)
{
    for (size_t i = 0; i < SpinnerFrames.size(); ++i)
        if (near(seen, SpinnerFrames[i], Tolerance))
            return int(i);
    return -1;
}

// The probes' colours in a PNG file; nothing while it cannot be read.
std::vector<Rgb> pngPixels(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        return {};
    const ImagePtr image = Image::loadPNG(readFile(file));
    if (!image || image->getBpp() != 4)
        return {};
    std::vector<Rgb> result;
    for (const auto& [x, y] : probePoints()) {
        if (x >= image->getWidth() || y >= image->getHeight())
            return {};
        const uint8_t* pixel = image->getPixels().data() + (size_t(y) * image->getWidth() + x) * 4;
        result.push_back({pixel[0], pixel[1], pixel[2]});
    }
    return result;
}

TEST(SampleGallery, ShowsItsFramedImagesInTheWindowAndItsScreenshotsAnimatesTheSpinnerAndTakesItsCursor)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-gallery");
    writeFile(sample.path() / "gallery_shots/gallery_shots.kzmod",
              "Module\n  name: gallery_shots\n  autoload: true\n  autoload-priority: 9000\n"
              "  scripts: [gallery_shots]\n");
    // A global: the dispatcher holds Lua callbacks weakly, and a local the
    // chunk no longer reaches would be collected between two shots.
    writeFile(sample.path() / "gallery_shots/gallery_shots.lua", "function shoot()\n"
                                                                 "  g_app.doScreenshot('/gallery.png')\n"
                                                                 "  g_dispatcher.scheduleEvent(shoot, 500)\n"
                                                                 "end\n"
                                                                 "shoot()\n");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput("gallery: a framed icon, a spinner and the gallery cursor\n")) << client.output();

    ClientWindow window;
    ASSERT_TRUE(window.isOpen());
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // The probes hold once the first frames are on the window.
    std::vector<Rgb> seen;
    const bool shown = waitFor([&] {
        seen = window.pixelsAt(probePoints());
        return matchesProbes(seen);
    });
    expectProbes(seen, "window");
    ASSERT_TRUE(shown) << client.output();

    // The spinner shows its frames in turn.
    const auto shownFrame = [&] {
        const std::vector<Rgb> now = window.pixelsAt({SpinnerPoint});
        return now.empty() ? -1 : spinnerFrame(now[0]);
    };
    const int first = spinnerFrame(seen.back());
    ASSERT_GE(first, 0) << describe(seen.back());
    EXPECT_TRUE(waitFor([&] {
        const int now = shownFrame();
        return now >= 0 && now != first;
    }, std::chrono::seconds(5)));

    // The client's own screenshots (taken every half second by a module of
    // the test's) hold the same picture.
    const auto shot = sample.dir().path() / "user/korvalin/sample/gallery.png";
    std::vector<Rgb> inShot;
    EXPECT_TRUE(waitFor([&] { return matchesProbes(inShot = pngPixels(shot)); })) << client.output();
    expectProbes(inShot, "screenshot");
    if (!inShot.empty()) {
        EXPECT_GE(spinnerFrame(inShot.back()), 0) << describe(inShot.back());
    }

    // Over the window the pointer takes the gallery's 12 × 12 arrow, its
    // hot spot at the tip: ink on the left edge, fill inside.
    window.movePointer(150, 100);
    std::optional<ClientWindow::Cursor> cursor;
    EXPECT_TRUE(waitFor([&] {
        cursor = window.cursor();
        return cursor && cursor->width == 12 && cursor->height == 12;
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->xhot, 0);
    EXPECT_EQ(cursor->yhot, 0);
    if (cursor->argb.size() == 144) {
        EXPECT_EQ(cursor->argb[5 * 12 + 0], 0xff141414u) << "ink";
        EXPECT_EQ(cursor->argb[5 * 12 + 1], 0xfffafafau) << "fill";
        EXPECT_EQ(cursor->argb[1 * 12 + 5], 0u) << "clear beside the arrow";
    }

    expectCleanEnd(client);
}

} // namespace

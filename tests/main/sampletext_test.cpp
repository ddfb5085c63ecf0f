#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "samplework.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"

// The sample work directory's text as the real client shows it
// (data/sample_text/text.kzui places it): the title in DejaVu Sans with a
// blue outline, the note wrapped to its widget with one run in colour.

namespace {

const Rgb Cleared{0, 0, 0};
const Rgb GlyphWhite{255, 255, 255};
const Rgb Outline{0x20, 0x50, 0xc0};
const Rgb NoteColour{0xe0, 0xe0, 0xe0};
const Rgb RunColour{0xff, 0xd0, 0x40};

TEST(SampleText, ShowsAnOutlinedTitleAndAWrappedNoteInColour)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(std::filesystem::exists(SampleData / "sample_text" / "DejaVuSans.ttf")) << "copied when configured";
    SampleWork sample("korvalin-text");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput("text: an outlined title and a wrapped note in colour\n")) << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // The title's widget is (40, 300, 300, 40), the text at its left, 28
    // pixels high: white glyphs inside blue outlines, nothing beyond
    // "korvalin" up to the page's panel, which stands from x 207.
    EXPECT_TRUE(waitFor([&] { return countNear(window.pixels(40, 300, 200, 40), GlyphWhite) > 100; }))
        << client.output();
    EXPECT_GT(countNear(window.pixels(40, 300, 200, 40), Outline, 20), 100u);
    EXPECT_EQ(countNear(window.pixels(40, 300, 166, 40), RunColour, 40), 0u);
    for (const Rgb& pixel : window.pixels(170, 300, 36, 40))
        ASSERT_TRUE(near(pixel, Cleared, 2)) << "past the title's last glyph";

    // The note (40, 350, 160, 110) wraps into lines within its width; one
    // of them holds the coloured run, the others the widget's colour.
    const std::vector<Rgb> note = window.pixels(40, 350, 160, 110);
    EXPECT_GT(countNear(note, NoteColour), 50u);
    EXPECT_GT(countNear(note, RunColour), 20u);
    for (const Rgb& pixel : window.pixels(200, 350, 8, 110))
        ASSERT_TRUE(near(pixel, Cleared, 2)) << "right of the note's widget";
    const auto lineHasInk = [&](int y) {
        for (const Rgb& pixel : window.pixels(40, y, 160, 1))
            if (!near(pixel, Cleared, 30))
                return true;
        return false;
    };
    int inkedRows = 0;
    for (int y = 350; y < 460; ++y)
        inkedRows += lineHasInk(y) ? 1 : 0;
    EXPECT_GT(inkedRows, 40) << "several lines of text";

    expectCleanEnd(client);
}

} // namespace

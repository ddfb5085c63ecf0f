#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "samplework.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "xdotool.h"
#include "clientwindow.h"

// The sample work directory's text fields as a user meets them
// (data/sample_edit places them): a click into the name field, typing and
// Enter, which the module logs; the typed glyphs show in the field; a
// password shows as stars and reaches no log.

namespace {

const Rgb FieldBackground{0x10, 0x16, 0x1f};
const Rgb GlyphColour{0xf0, 0xf0, 0xf0};

TEST(SampleEdit, TypedTextShowsEnterLogsTheNameAndAPasswordShowsOnlyStars)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-edit");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput("edit: a name field, a password field and a notes area\n")) << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();
    const std::string id = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
    ASSERT_FALSE(id.empty());

    // The field (450, 300, 130, 22) shows its background and no text yet
    // in the glyph colour (the placeholder is grey).
    ASSERT_TRUE(waitFor([&] { return near(window.pixel(500, 302), FieldBackground, 3); })) << client.output();
    EXPECT_EQ(countNear(window.pixels(454, 303, 100, 16), GlyphColour), 0u);

    xdotool({"mousemove", "--window", id, "--sync", "470", "311", "click", "1"});
    xdotool({"type", "--window", id, "--delay", "40", "Ada Vale"});
    xdotool({"key", "--window", id, "Return"});
    ASSERT_TRUE(client.waitForOutput("name field: Ada Vale\n")) << client.output();
    EXPECT_TRUE(waitFor([&] { return countNear(window.pixels(454, 303, 100, 16), GlyphColour) > 20; }))
        << "the typed glyphs show";

    // The password field (450, 328, 130, 22) shows stars and tells nobody.
    xdotool({"mousemove", "--window", id, "--sync", "470", "339", "click", "1"});
    xdotool({"type", "--window", id, "--delay", "40", "hunter2"});
    EXPECT_TRUE(waitFor([&] { return countNear(window.pixels(454, 331, 100, 16), GlyphColour) > 10; }))
        << "the stars show";
    xdotool({"key", "--window", id, "Return"});

    expectCleanEnd(client);
    EXPECT_EQ(client.output().find("hunter2"), std::string::npos) << client.output();
}

} // namespace

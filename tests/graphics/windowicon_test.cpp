/*
 * Sets a window icon from a PNG file and reads back what the X server holds for the window. The
 * fixture serves a temporary directory as a resource search path; a test writes its file there,
 * calls setIcon and compares the _NET_WM_ICON property. Without a window the fixture sets up no
 * resources, and its tear-down checks the same condition.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/tempdir.h"
#include "gltest.h"
#include "common/logcapture.h"
#include "platform/x11/x11window.h"
#include "pngfixtures.h"
#include "resources/resourcemanager.h"

// Last: Xlib defines None and friends as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "common/windowproperty.h"

namespace {

// The window's _NET_WM_ICON: width, height, then one ARGB value a pixel.
std::vector<unsigned long> iconProperty()
{
    // A connection of its own, opened and closed for each reading, so the values come from the
    // server and not from state kept by the window object.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const auto window = static_cast<X11Window&>(g_window).getNativeWindow();
    std::vector<unsigned long> values = cardinalProperty(display, window, "_NET_WM_ICON");
    XCloseDisplay(display);
    return values;
}

class WindowIconTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_resources.terminate();
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary: it closes at the end of the statement, so the bytes are
        // written out before setIcon reads the file.
        std::ofstream(m_dir.file(name), std::ios::binary) << bytes;
    }

    TempDir m_dir;
};

TEST_F(WindowIconTest, IconFilesAreReadThroughTheImageReader)
{
    // A palette file with a transparent entry: a form only our reader turns into RGBA.
    using pngfixtures::PngWriter;
    // Two pixels in one row, colour type 3 (palette), 8 bits each. The row is a filter byte 0 and
    // the indices 0 and 1: opaque red, then blue with alpha 128, hence 0xFFFF0000 and 0x800000FF.
    // The explicit length 3 keeps the zero bytes in the string.
    writeFile("icon.png", PngWriter(2, 1, 3, 8)
                              .palette({255, 0, 0, 0, 0, 255})
                              .transparency({255, 128})
                              .rawImageData(std::string("\0\0\1", 3))
                              .end());
    g_window.setIcon("/icon");
    const std::vector<unsigned long> values = iconProperty();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], 2u);
    EXPECT_EQ(values[1], 1u);
    EXPECT_EQ(values[2], 0xFFFF0000u);
    EXPECT_EQ(values[3], 0x800000FFu);
}

TEST_F(WindowIconTest, AnIconThatIsNoPngIsReportedAndLeavesTheIcon)
{
    writeFile("broken.png", "not a png at all");
    // Whatever icon the window has at this point is the reference, so the test does not depend on
    // which tests ran before it.
    const std::vector<unsigned long> before = iconProperty();
    LogCapture log;
    g_window.setIcon("/broken.png");
    EXPECT_EQ(iconProperty(), before);
    EXPECT_THAT(log.lines(), ::testing::Contains(::testing::HasSubstr("unable to load icon file /broken.png")));
}

} // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/tempdir.h"
#include "core/logger.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "html/htmlmanager.h"
#include "lua/luainterface.h"
#include "luaapi/luaapi.h"
#include "resources/resourcemanager.h"
#include "stdext/thread.h"
#include "ui/uidrawtest.h"

// A module's page drawn by g_ui and read back: boxes from its linked
// sheet and a "style" attribute, text in the cells font of the graphics
// tests (glyphs are solid white boxes, 'a' 2 wide, 'b' 3, one pixel apart,
// 10 high).

namespace {

class HtmlDocumentDrawTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_started = true;
        const auto thread = static_cast<int16_t>(stdext::getThreadId());
        g_logger.setLogicThreadId(thread);
        LuaInterface::setLuaThreadId(thread);
        g_lua.init();
        registerFrameworkLuaApi();
        g_lua.runBuffer("UIHTML = { create = function() return UIWidget.create() end }", "=test");

        fontfixtures::writeFonts(m_dir.path());
        write("modules/page/page.html",
              "<link href=\"page.css\"><html><div id=\"box\">ab</div>"
              "<div id=\"bar\" style=\"background-color: #00ff00\"></div></html>");
        write("modules/page/page.css",
              "div { display: block; width: auto; height: auto; }\n"
              "#box { width: 100px; height: 40px; background-color: #ff0000; color: #ffffff; font: cells; }\n"
              "#bar { width: 60px; height: 20px; background-color: #0000ff; }\n");
        g_resources.init("luaapi_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        ASSERT_TRUE(g_fonts.importFont("/cells"));
    }
    void TearDown() override
    {
        // A skipped run (no display) set up nothing of its own to undo.
        if (!m_started) {
            UIDrawTest::TearDown();
            return;
        }
        g_html.destroyAll();
        UIDrawTest::TearDown();
        g_lua.closeLuaState();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }
    void write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = m_dir.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    TempDir m_dir{"kvn-html-draw"};
    bool m_started = false;
};

const GLTest::Rgba White{255, 255, 255, 255};
const GLTest::Rgba Red{255, 0, 0, 255};
const GLTest::Rgba Green{0, 255, 0, 255};
const GLTest::Rgba Black{0, 0, 0, 255};

TEST_F(HtmlDocumentDrawTest, APageShowsItsBoxesColoursAndText)
{
    const uint32_t id = g_html.load("page", "page.html", root());
    ASSERT_NE(id, 0u);
    for (int frame = 0; frame < 4; ++frame)
        drawFrame();

    // The box fills (0, 0, 100, 40) in red; the bar below it takes the
    // green of its style attribute over the sheet's blue.
    for (const Point& at : {Point(50, 20), Point(99, 39), Point(10, 30)})
        EXPECT_TRUE(rgbaNear(pixel(at.x, at.y), Red)) << at.x << "," << at.y;
    for (const Point& at : {Point(0, 40), Point(59, 59), Point(30, 50)})
        EXPECT_TRUE(rgbaNear(pixel(at.x, at.y), Green)) << at.x << "," << at.y;
    for (const Point& at : {Point(100, 20), Point(60, 50), Point(10, 60)})
        EXPECT_TRUE(rgbaNear(pixel(at.x, at.y), Black)) << at.x << "," << at.y;

    // "ab" at the box's top-left in the inherited white: 2 + 3 columns of
    // glyph with a red one between them.
    int whiteColumns = 0;
    for (int x = 0; x < 12; ++x)
        whiteColumns += rgbaNear(pixel(x, 5), White) ? 1 : 0;
    EXPECT_EQ(whiteColumns, 5);
    EXPECT_TRUE(rgbaNear(pixel(2, 5), Red));

    g_html.destroy(id);
    drawFrame();
    EXPECT_TRUE(rgbaNear(pixel(50, 20), Black)) << "destroyed with its document";
}

} // namespace

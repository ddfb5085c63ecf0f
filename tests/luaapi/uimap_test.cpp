/*
 * Checks how a map widget made in Lua changes its zoom: the steps, the limits and the visible size
 * that follows. The fixture keeps the widget in the global map and notes each zoom event as
 * "new,old" in a Lua table, which events() joins with spaces. Tests can so compare the zoom and
 * the events it raised side by side.
 */
#include "lua/luacasttest.h"
#include "lua/luageometrycasts.h"
#include "luaapi/clientluaapi.h"
#include "luaapi/luaapi.h"
#include "ui/uimanager.h"
#include "world/map.h"

namespace {

// The map widget from Lua: its zoom steps and limits, and the event a
// step raises.
class UIMapLuaTest : public LuaValueCastTest
{
protected:
    void SetUp() override
    {
        LuaValueCastTest::SetUp();
        registerFrameworkLuaApi();
        registerClientLuaApi();
        g_map.init();
        g_ui.init();
        run("map = UIMap.create()\n"
            "events = {}\n"
            "function map.onZoomChange(self, new, old) events[#events + 1] = new .. ',' .. old end");
    }
    void TearDown() override
    {
        // The global is cleared too, so Lua keeps no reference to the widget once the managers are
        // gone.
        run("map:destroy() map = nil");
        g_ui.terminate();
        g_map.clean();
        LuaValueCastTest::TearDown();
    }
    std::string events() { return eval<std::string>("table.concat(events, ' ')"); }
};

} // namespace

TEST_F(UIMapLuaTest, ZoomingInStepsTwoRowsAndKeepsTheRatio)
{
    EXPECT_EQ(eval<int>("map:getZoom()"), 11);
    EXPECT_EQ(eval<Size>("map:getVisibleDimension()"), Size(15, 11));
    EXPECT_TRUE(eval<bool>("map:zoomIn()"));
    EXPECT_EQ(eval<int>("map:getZoom()"), 9);
    // 9 x 15 / 11 = 12.27: 12, made odd.
    EXPECT_EQ(eval<Size>("map:getVisibleDimension()"), Size(13, 9));
    EXPECT_EQ(events(), "9,11");
}

TEST_F(UIMapLuaTest, TheLimitsStopTheStepsAndSetZoomClampsQuietly)
{
    // The zoom carries over from case to case. setZoom(-1) starts at 513 and moves to 3, yet
    // answers false and raises no event. 65536 + 20 would become 20 if narrowed first; clamped
    // first, it gives 513.
    const struct
    {
        const char* script;
        bool result;
        int zoom;
        const char* events;
    } cases[] = {
        {"map:setZoom(4) return map:zoomIn()", true, 3, "3,4"},
        {"map:setZoom(3) return map:zoomIn()", false, 3, ""},
        {"map:setZoom(512) return map:zoomOut()", true, 513, "513,512"},
        {"map:setZoom(513) return map:zoomOut()", false, 513, ""},
        {"return map:setZoom(1000)", false, 513, ""},
        // Clamped before it is narrowed to 16 bits.
        {"return map:setZoom(-1)", false, 3, ""},
        {"return map:setZoom(65536 + 20)", false, 513, ""},
        {"map:setMaxZoomIn(9) map:setZoom(20) map:setMaxZoomOut(21) return map:zoomOut()", true, 21, "21,20"},
    };
    for (const auto& c : cases) {
        // Restores the limits, which a case may have changed.
        run("events = {} map:setMaxZoomIn(3) map:setMaxZoomOut(513)");
        // The function wrapper lets a case use return, and runs its script once.
        run(std::string("result = (function() ") + c.script + " end)()");
        EXPECT_EQ(eval<bool>("result"), c.result) << c.script;
        EXPECT_EQ(eval<int>("map:getZoom()"), c.zoom) << c.script;
        EXPECT_EQ(events(), c.events) << c.script;
    }
    // Left by the last case, as no reset follows it.
    EXPECT_EQ(eval<int>("map:getMaxZoomIn()"), 9);
    EXPECT_EQ(eval<int>("map:getMaxZoomOut()"), 21);
}

TEST_F(UIMapLuaTest, AVisibleDimensionWithoutAHeightKeepsTheRatio)
{
    run("map:setVisibleDimension({width = 15, height = 0})\n"
        "map:setZoom(9)");
    EXPECT_EQ(eval<Size>("map:getVisibleDimension()"), Size(13, 9));
}

/*
 * Drives a minimap widget through zoom, camera, style, layout and drawing, and checks its return
 * values as well as what its Lua handlers receive. The fixture installs handlers that log into a
 * Lua list; reading the list also empties it, so an expectation covers what happened since the
 * last read. Children tied to a map position need the layout that the first draw creates, so a
 * test that wants them moved draws a frame first. The last tests raise the zoom to 127, where tile
 * rectangles outgrow 32 bits and edges have to saturate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "lua/luacalls.h"
#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "lua/luainterface.h"
#include "view/uimapanchorlayout.h"
#include "view/uiminimap.h"
#include "view/uipositionanchor.h"
#include "viewdrawtest.h"
#include "world/minimap.h"

namespace {

// A minimap of 200 x 200 under the root, camera on floor 7, whose events
// append "zoom(new,old)" and "camera(x,y,z<-x,y,z)" to the Lua list
// `events`; a camera event also notes the rect of the Lua global `watched`.
class UIMinimapTest : public ViewDrawTest
{
protected:
    void SetUp() override
    {
        ViewDrawTest::SetUp();
        if (IsSkipped())
            return;
        // ViewDrawTest::SetUp has to run first: it starts the Lua state and registers UIWidget,
        // the base named here.
        g_lua.registerClass<UIMinimap, UIWidget>();
        g_lua.bindClassMemberFunction<UIWidget>("getRect", &UIWidget::getRect);
        g_minimap.init();
        m_minimap = addWidget<UIMinimap>();
        m_minimap->setRect(Rect(20, 20, 200, 200));
        g_lua.pushObject(m_minimap);
        g_lua.setGlobal("minimap");
        // The widget is already the global `minimap`, so the chunk can define handlers on it.
        // Until a test sets `watched`, the '@x,y' suffix is left out.
        g_lua.runBuffer("events = {}\n"
                        "local function at(p) return p and string.format('%d,%d,%d', p.x, p.y, p.z) or 'nil' end\n"
                        "function minimap.onZoomChange(self, zoom, old)\n"
                        "  table.insert(events, string.format('zoom(%d,%d)', zoom, old))\n"
                        "end\n"
                        "function minimap.onCameraPositionChange(self, p, old)\n"
                        "  local e = 'camera(' .. at(p) .. '<-' .. at(old) .. ')'\n"
                        "  if watched then local r = watched:getRect() e = e .. '@' .. r.x .. ',' .. r.y end\n"
                        "  table.insert(events, e)\n"
                        "end",
                        "=minimap");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, and then the steps below have nothing
        // to undo.
        if (IsSkipped())
            return;
        m_minimap.reset();
        g_minimap.terminate();
        ViewDrawTest::TearDown();
    }

    // Joins the logged events with blanks and starts a new list. A bare call therefore discards
    // events a test does not care about.
    static std::string events()
    {
        g_lua.evaluateExpression("table.concat(events, ' ')");
        const std::string result = g_lua.popValue<std::string>();
        g_lua.runBuffer("events = {}", "=minimap");
        return result;
    }
    UIWidgetPtr addChild(const Rect& rect)
    {
        auto child = std::make_shared<UIWidget>();
        m_minimap->addChild(child);
        child->setRect(rect);
        return child;
    }

    std::shared_ptr<UIMinimap> m_minimap;
    const Position m_camera{1000, 1000, 7};
};

} // namespace

// The scale is 2 to the power of the zoom: 3 gives 8 and -2 gives 0.25. Powers of two are exact in
// a float, so the scales can be compared for equality.
TEST_F(UIMinimapTest, ZoomStaysWithinItsLimitsAndSetsThePowerOfTwoScale)
{
    if (IsSkipped())
        return;
    EXPECT_TRUE(m_minimap->setZoom(0));
    EXPECT_EQ(events(), "") << "the current zoom raises nothing";
    const struct
    {
        int zoom;
        float scale;
    } scales[] = {{3, 8}, {-2, 0.25f}, {5, 32}, {-5, 1.f / 32}, {0, 1}};
    int old = 0;
    for (const auto& c : scales) {
        EXPECT_TRUE(m_minimap->setZoom(int8_t(c.zoom)));
        EXPECT_EQ(m_minimap->getScale(), c.scale) << c.zoom;
        EXPECT_EQ(events(), "zoom(" + std::to_string(c.zoom) + "," + std::to_string(old) + ")");
        old = c.zoom;
    }
    // Before a limit is set the range is -5 to 5, so a step past either end returns false and
    // leaves the zoom alone.
    m_minimap->setZoom(5);
    EXPECT_FALSE(m_minimap->zoomIn());
    m_minimap->setZoom(-5);
    EXPECT_FALSE(m_minimap->zoomOut());
    EXPECT_EQ(m_minimap->getZoom(), -5);
    EXPECT_TRUE(m_minimap->zoomIn());
    EXPECT_EQ(m_minimap->getZoom(), -4);
    events();
    // Limits are stored as given and move no zoom.
    m_minimap->setMinZoom(-1);
    m_minimap->setMaxZoom(127);
    EXPECT_EQ(m_minimap->getZoom(), -4);
    EXPECT_EQ(m_minimap->getMinZoom(), -1);
    EXPECT_EQ(m_minimap->getMaxZoom(), 127);
    // The zoom itself is still -4, outside the new range, but a new value is checked against that
    // range: -2 lies below -1 and is refused.
    EXPECT_FALSE(m_minimap->setZoom(-2));
    EXPECT_TRUE(m_minimap->setZoom(127));
    EXPECT_EQ(m_minimap->getScale(), std::ldexp(1.f, 127));
    EXPECT_FALSE(m_minimap->zoomIn()) << "127 + 1 wraps to -128, below the limit";
    // 2^128 has no float, its inverse has one (a subnormal).
    m_minimap->setMinZoom(-128);
    EXPECT_TRUE(m_minimap->setZoom(-128));
    // Dividing 1 by 2^128 in float would divide by infinity and give 0. The expected value lies
    // below the smallest normal float, 2^-126, yet has to stay above 0.
    EXPECT_EQ(m_minimap->getScale(), std::ldexp(1.f, -128));
    EXPECT_GT(m_minimap->getScale(), 0.f);
}

TEST_F(UIMinimapTest, StyleKeysApplyInOrderAfterTheBaseKeys)
{
    if (IsSkipped())
        return;
    // Keys act one by one in the order given: `zoom` 7 meets the old maximum of 5 and is refused,
    // and only then does `max-zoom` raise the limit to 8.
    m_minimap->setStyleFromNode(makeStyle("UIMinimap", {{"color", "#102030"}, {"zoom", "7"}, {"max-zoom", "8"}}));
    EXPECT_EQ(m_minimap->getZoom(), 0) << "7 lay above the limit in force";
    EXPECT_EQ(m_minimap->getMaxZoom(), 8);
    EXPECT_EQ(m_minimap->getColor(), Color(0x10, 0x20, 0x30));
    // Here the limits come before the zoom. 264 is 256 + 8, so eight bits keep 8, and a zoom of 8
    // is just allowed.
    m_minimap->setStyleFromNode(makeStyle("UIMinimap", {{"min-zoom", "-8"}, {"max-zoom", "264"}, {"zoom", "8"}}));
    EXPECT_EQ(m_minimap->getMinZoom(), -8);
    EXPECT_EQ(m_minimap->getMaxZoom(), 8) << "264 keeps its low byte";
    EXPECT_EQ(m_minimap->getZoom(), 8);
    EXPECT_EQ(events(), "zoom(8,0)");
}

TEST_F(UIMinimapTest, TheCameraMovesByPositionOrFloorAndRaisesOnlyChanges)
{
    if (IsSkipped())
        return;
    m_minimap->setCameraPosition(m_camera);
    EXPECT_EQ(events(), "camera(1000,1000,7<-nil)");
    m_minimap->setCameraPosition(m_camera);
    EXPECT_EQ(events(), "");
    // Going up lowers z, so 7 becomes 6. Floors run from 0 to 15, and a step past either end
    // returns false.
    EXPECT_TRUE(m_minimap->floorUp());
    EXPECT_EQ(m_minimap->getCameraPosition(), Position(1000, 1000, 6));
    EXPECT_TRUE(m_minimap->floorDown());
    EXPECT_EQ(events(), "camera(1000,1000,6<-1000,1000,7) camera(1000,1000,7<-1000,1000,6)");
    m_minimap->setCameraPosition(Position(1000, 1000, 0));
    events();
    EXPECT_FALSE(m_minimap->floorUp());
    EXPECT_EQ(m_minimap->getCameraPosition(), Position(1000, 1000, 0));
    m_minimap->setCameraPosition(Position(1000, 1000, 15));
    events();
    EXPECT_FALSE(m_minimap->floorDown());
    EXPECT_EQ(events(), "");
}

TEST_F(UIMinimapTest, PositionsAnchorOnlyOnceTheFirstDrawMadeTheLayout)
{
    if (IsSkipped())
        return;
    m_minimap->setCameraPosition(m_camera);
    EXPECT_EQ(m_minimap->getLayout(), nullptr);
    // The marker is not yet a child, and with no map layout in place neither call below creates
    // one.
    const auto marker = std::make_shared<UIWidget>();
    m_minimap->anchorPosition(marker, Fw::AnchorLeft, m_camera, Fw::AnchorLeft);
    m_minimap->fillPosition(marker, m_camera);
    EXPECT_EQ(m_minimap->getLayout(), nullptr) << "nothing before the first draw";
    drawFrame();
    ASSERT_NE(std::dynamic_pointer_cast<UIMapAnchorLayout>(m_minimap->getLayout()), nullptr);
    m_minimap->addChild(marker);
    marker->setRect(Rect(0, 0, 10, 10));
    m_minimap->fillPosition(marker, m_camera);
    EXPECT_EQ(marker->getRect(), m_minimap->getTileRect(m_camera));
}

TEST_F(UIMinimapTest, AnchoredChildrenFollowTheirTileThroughZoomAndCamera)
{
    if (IsSkipped())
        return;
    m_minimap->setCameraPosition(m_camera);
    drawFrame();
    const Position east(1003, 998, 7);
    const UIWidgetPtr filled = addChild(Rect(0, 0, 5, 5));
    const UIWidgetPtr centred = addChild(Rect(0, 0, 9, 6));
    m_minimap->fillPosition(filled, east);
    m_minimap->centerInPosition(centred, east);
    // Rects have inclusive edges, so a width of 9 spans 8 from left to right. For a tile 32 pixels
    // wide the centre is 31 / 2 = 15 pixels in, and the child starts 15 - 8 / 2 = 11 pixels in.
    // Each half is cut to whole pixels on its own.
    const auto check = [&](const std::string& when) {
        const Rect tile = m_minimap->getTileRect(east);
        EXPECT_EQ(filled->getRect(), tile) << when;
        EXPECT_EQ(centred->getSize(), Size(9, 6)) << when;
        EXPECT_EQ(centred->getRect().left(), tile.left() + (tile.right() - tile.left()) / 2 - 8 / 2) << when;
        EXPECT_EQ(centred->getRect().top(), tile.top() + (tile.bottom() - tile.top()) / 2 - 5 / 2) << when;
    };
    check("at zoom 0");
    const Rect before = filled->getRect();
    m_minimap->setZoom(2);
    EXPECT_NE(filled->getRect(), before);
    check("at zoom 2");
    // The event comes after the children moved.
    g_lua.pushObject(filled);
    g_lua.setGlobal("watched");
    events();
    m_minimap->setCameraPosition(Position(1001, 1000, 7));
    const Rect moved = m_minimap->getTileRect(east);
    // The text after '@' is the child's corner as read inside the handler; a child moved only
    // after the event would still show its old corner there.
    EXPECT_EQ(events(), "camera(1001,1000,7<-1000,1000,7)@" + std::to_string(moved.left()) + "," +
                            std::to_string(moved.top()));
    check("after the camera moved");
    // Off the camera's floor every edge is 0.
    m_minimap->floorUp();
    // The camera is now on floor 6 and the anchored tile on floor 7. With inclusive edges this
    // rect is 1 x 1, not empty.
    EXPECT_EQ(filled->getRect(), Rect::fromEdges(0, 0, 0, 0));
}

TEST_F(UIMinimapTest, ChildrenBeforeTheFirstDrawKeepTheirAnchorsUnderTheMapLayout)
{
    if (IsSkipped())
        return;
    m_minimap->setCameraPosition(m_camera);
    const UIWidgetPtr label = addChild(Rect(0, 0, 30, 10));
    label->setId("label");
    // A child added before any draw leaves the minimap with an ordinary anchor layout, which the
    // first draw has to replace without losing the anchors made here.
    const auto layout = std::dynamic_pointer_cast<UIAnchorLayout>(m_minimap->getLayout());
    ASSERT_NE(layout, nullptr);
    layout->addAnchor(label, Fw::AnchorTop, "parent", Fw::AnchorTop);
    layout->addAnchor(label, Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    drawFrame();
    ASSERT_NE(std::dynamic_pointer_cast<UIMapAnchorLayout>(m_minimap->getLayout()), nullptr);
    EXPECT_EQ(label->getRect(), Rect(20, 20, 30, 10));
    const UIWidgetPtr marker = addChild(Rect(0, 0, 4, 4));
    m_minimap->centerInPosition(marker, m_camera);
    EXPECT_NE(marker->getRect().topLeft(), Point(0, 0));
    m_minimap->setRect(Rect(40, 50, 200, 200));
    drawFrame();
    EXPECT_EQ(label->getRect(), Rect(40, 50, 30, 10));
}

TEST_F(UIMinimapTest, APositionAnchorUnderAnotherParentHooksNothing)
{
    if (IsSkipped())
        return;
    const auto parent = addWidget<UIWidget>();
    parent->setRect(Rect(10, 10, 100, 100));
    // The layout is set by hand on a plain widget, so no draw has to create it. The parent is no
    // minimap and offers no tile to hook, so all four edges come out as 0.
    const auto layout = std::make_shared<UIMapAnchorLayout>(parent);
    parent->setLayout(layout);
    const auto child = std::make_shared<UIWidget>();
    parent->addChild(child);
    child->setRect(Rect(30, 30, 8, 8));
    layout->fillPosition(child, m_camera);
    EXPECT_EQ(child->getRect(), Rect::fromEdges(0, 0, 0, 0));
}

TEST_F(UIMinimapTest, SeenTilesShowTheirColourUnexploredBlackAndTheWidgetColourElsewhere)
{
    if (IsSkipped())
        return;
    // One block explored in part: tiles 960..991 red, the rest unexplored.
    const MinimapBlockPtr block = g_minimap.getOrCreateBlock(Position(960, 960, 7));
    // Only the western half of the block's columns, 960 to 1023, gets the seen flag; its other
    // tiles lack the flag and draw black.
    for (int x = 960; x < 992; ++x)
        for (int y = 960; y < 1024; ++y)
            block->updateTile(x, y, MinimapTile{MinimapTileWasSeen, 180, 10});
    m_minimap->setColor(Color(0, 0, 255));
    // The camera stands just east of the block, where no block was made. At scale 2, tile 980 lies
    // 44 tiles or 88 pixels west of the centre, still within the half width of 100.
    m_minimap->setCameraPosition(Position(1024, 1000, 7));
    m_minimap->setZoom(1);
    drawFrames();
    const auto at = [&](int x, int y) {
        const Point p = m_minimap->getTilePoint(Position(x, y, 7));
        return pixel(p.x, p.y);
    };
    EXPECT_EQ(at(980, 1000), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(1000, 1000), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(1030, 1000), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(10, 10), (Rgba{0, 0, 0, 255})) << "nothing outside the widget";
}

TEST_F(UIMinimapTest, ACentreAnchorOfASaturatedTileRectStaysBetweenItsEdges)
{
    if (IsSkipped())
        return;
    // At the largest zoom a tile is wider than 32 bits hold: its rect
    // saturates to the whole range, whose centre lies near 0.
    m_minimap->setCameraPosition(m_camera);
    m_minimap->setMaxZoom(127);
    ASSERT_TRUE(m_minimap->setZoom(127));
    const Rect tile = m_minimap->getTileRect(m_camera);
    ASSERT_EQ(tile.left(), INT32_MIN);
    ASSERT_EQ(tile.right(), INT32_MAX);
    for (const Fw::AnchorEdge edge : {Fw::AnchorHorizontalCenter, Fw::AnchorVerticalCenter}) {
        UIPositionAnchor anchor(edge, m_camera, edge);
        // The sum needs 64 bits, since right - left is 2^32 - 1 here. The horizontal centre is
        // then -2^31 + (2^32 - 1) / 2 = -1.
        const int64_t from = edge == Fw::AnchorHorizontalCenter ? tile.left() : tile.top();
        const int64_t to = edge == Fw::AnchorHorizontalCenter ? tile.right() : tile.bottom();
        EXPECT_EQ(anchor.getHookedPoint(m_minimap, m_minimap), from + (to - from) / 2) << int(edge);
    }
}

TEST_F(UIMinimapTest, AWidgetFillingATileWiderThan32BitsHoldCoversTheMinimap)
{
    if (IsSkipped())
        return;
    // From a zoom of 26 the camera's tile is 2^31 pixels wide or more: its
    // rect saturates, and a widget filling it keeps edges whose size fits.
    m_minimap->setColor(Color(0, 0, 255));
    m_minimap->setCameraPosition(m_camera);
    m_minimap->setMaxZoom(127);
    drawFrame();
    const UIWidgetPtr filled = addChild(Rect(0, 0, 5, 5));
    filled->setBackgroundColor(Color(255, 0, 0));
    m_minimap->fillPosition(filled, m_camera);
    constexpr int Limit = Minimap::EdgeLimit;
    for (const int zoom : {26, 27, 127}) {
        ASSERT_TRUE(m_minimap->setZoom(static_cast<int8_t>(zoom)));
        drawFrames();
        const Rect tile = m_minimap->getTileRect(m_camera);
        const Rect r = filled->getRect();
        // Each edge is held within EdgeLimit separately, so an edge of the tile that lies inside
        // the limit is kept exactly.
        EXPECT_EQ(r, Rect::fromEdges(std::max(tile.left(), -Limit), std::max(tile.top(), -Limit),
                                     std::min(tile.right(), Limit), std::min(tile.bottom(), Limit)))
            << zoom;
        // Compared in 64 bits, because a width that wrapped in 32 would no longer equal right -
        // left + 1.
        EXPECT_EQ(int64_t{r.width()}, int64_t{r.right()} - r.left() + 1) << zoom;
        for (const Point& p : {Point(30, 30), Point(120, 120), Point(210, 210)})
            EXPECT_EQ(pixel(p.x, p.y), (Rgba{255, 0, 0, 255})) << zoom << " at " << p.x << "," << p.y;
    }
}

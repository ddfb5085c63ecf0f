/*
 * Checks where widgets attached to tiles and creatures end up in the window as the camera's view
 * is prepared frame by frame. A frame has two steps in a fixed order: the view's preLoad works out
 * and stages the places, then g_attachedWidgets.applyPlacements moves the widgets. Time stands
 * still unless a test sets the clock, so a walk or jump can be stopped at a chosen moment and the
 * widget compared with the creature's own offset. The map rectangle gives each tile 32 window
 * pixels, which lets the expected places be counted in whole tiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "lua/luainterface.h"
#include "mapviewfixture.h"
#include "ui/uiwidget.h"
#include "world/attachedwidgetrecord.h"
#include "world/creature.h"
#include "world/outfit.h"

namespace {

constexpr uint16_t Shifted = 1; // creature type displaced by (8, 8)
const Position Camera{100, 100, 7};
// The view's 15 x 11 tiles of 32 pixels, one window pixel each, at (30, 40).
const Rect MapRect(30, 40, 15 * 32, 11 * 32);

// Takes milliseconds from a base of 1,000,000, so setClock(200) sets 1,000,200,000 microseconds
// and even setClock(0) is far above zero. The poll then lets the dispatcher run its events at the
// new time.
void setClock(int64_t millis)
{
    g_clock.setMicros((millis + 1'000'000) * 1000);
    g_dispatcher.poll();
}

// Widgets attached to tiles and creatures of a grass field round the camera
// of one map view, placed as each frame's preLoad places them.
class AttachedWidgetsTest : public MapViewTilesTest
{
protected:
    void SetUp() override
    {
        // Must come before setClock, which polls this dispatcher; the static keeps init to one run
        // per process.
        static const bool s_dispatcher = (g_dispatcher.init(), true);
        (void)s_dispatcher;
        setClock(0);
        MapViewTilesTest::SetUp();
        // The view's grounds, and a creature type displaced by (8, 8).
        assetgen::DatFile file;
        file.items = {mapviewfixture::datType({{0, assetgen::Bytes().u16(100).data()}})};
        // The first creature type in the file is number 1, the value of Shifted. The two 16-bit
        // values are its displacement in x and y.
        file.creatures = {mapviewfixture::datType({{25, assetgen::Bytes().u16(8).u16(8).data()}})};
        ::writeFile(m_dir.file("attached.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        ASSERT_TRUE(g_things.loadDat("attached.dat"));
        g_lua.init();
        // Base classes are registered before the classes that name them as their base.
        g_lua.registerClass<AttachableObject>();
        g_lua.registerClass<Thing, AttachableObject>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Tile, AttachableObject>();
        g_lua.registerClass<UIWidget>();
        layGrounds(Camera, 5, {7});
        m_view->setCameraPosition(Camera);
        m_view->updateRect(MapRect);
        // The rectangle is 480 x 352 pixels for 15 x 11 tiles of 32. With no stretch, the tests
        // can add tile and walk offsets as plain pixels.
        ASSERT_EQ(m_view->getPlacement().horizontalStretch, 1.0f);
    }
    void TearDown() override
    {
        // Tiles and creatures go first and the queue is drained after them, while Lua is still up;
        // Lua is terminated only after the base fixture is down.
        g_map.clean();
        g_dispatcher.poll();
        MapViewTilesTest::TearDown();
        g_lua.terminate();
        // Takes the clock off the time the test had set, so that later tests do not start from it.
        g_clock.update();
    }

    // Starts the widget at (0, 0), away from the map rectangle, so a widget that was not placed
    // can be told from one that was.
    static UIWidgetPtr attachedTo(AttachableObject& owner)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setRect(Rect(0, 0, 20, 10));
        owner.attachWidget(widget);
        return widget;
    }
    // A lookType of 0 leaves the outfit the creature was made with. The tile at the position must
    // already exist, as it is used unchecked.
    CreaturePtr creatureAt(const Position& position, uint16_t lookType = 0)
    {
        CreaturePtr creature = Creature::create();
        if (lookType != 0) {
            Outfit outfit;
            outfit.setLookType(lookType);
            creature->setOutfit(outfit);
        }
        creature->setSpeed(200);
        g_map.getTile(position)->addThing(creature, -1);
        return creature;
    }
    // What the map does when the server moves a creature.
    static void move(const CreaturePtr& creature, const Position& to)
    {
        // The old position is read from the creature itself, so the walk has to start before the
        // creature is laid on its new tile.
        g_map.getTile(creature->getPosition())->removeThing(creature);
        creature->allowAppearWalk();
        creature->walk(creature->getPosition(), to);
        g_map.getTile(to)->addThing(creature, -1);
    }
    // Stages and applies in one go, for tests that do not look between the two steps.
    void frame()
    {
        m_view->preLoad();
        g_attachedWidgets.applyPlacements();
    }
};

} // namespace

TEST_F(AttachedWidgetsTest, ATileWidgetSitsOnItsTileAndKeepsItsSize)
{
    const TilePtr centre = g_map.getTile(Camera);
    const TilePtr east = g_map.getTile(Position(102, 99, 7));
    const UIWidgetPtr onCentre = attachedTo(*centre);
    const UIWidgetPtr onEast = attachedTo(*east);
    onEast->setMarginLeft(5);
    onEast->setMarginRight(2);
    onEast->setMarginTop(1);
    frame();
    // The camera's tile is the middle one of the 15 x 11.
    EXPECT_EQ(onCentre->getRect(), Rect(MapRect.left() + 7 * 32, MapRect.top() + 5 * 32, 20, 10));
    // Two tiles east and one north of the camera is column 9, row 4. The left margin pushes right
    // and the right one pushes back: 30 + 288 + 5 - 2 = 321, and 40 + 128 + 1 = 169 down.
    EXPECT_EQ(onEast->getRect(),
              Rect(MapRect.left() + 9 * 32 + 5 - 2, MapRect.top() + 4 * 32 + 1, 20, 10));
}

TEST_F(AttachedWidgetsTest, ACreatureWidgetFollowsTheWalkAndTheJump)
{
    const CreaturePtr walker = creatureAt(Camera);
    const UIWidgetPtr label = attachedTo(*walker);
    frame();
    // A creature's widget sits 16 right of and 2 above its tile's corner.
    const Point still(MapRect.left() + 7 * 32 + 16, MapRect.top() + 5 * 32 - 2);
    EXPECT_EQ(label->getRect().topLeft(), still);

    move(walker, Position(101, 100, 7));
    ASSERT_TRUE(walker->isWalking());
    frame();
    EXPECT_EQ(label->getRect().topLeft(), still) << "the step starts on the old tile";
    int last = still.x;
    for (const int millis : {100, 200, 300}) {
        setClock(millis);
        frame();
        const Point walk = walker->getWalkOffset();
        // The creature already belongs to the new tile, so its walk offset runs from -32 up to 0.
        // At -16 the label would stand at still.x + 16, half a tile along.
        EXPECT_EQ(label->getRect().topLeft(), Point(still.x + 32 + walk.x, still.y)) << millis;
        EXPECT_GT(label->getRect().left(), last) << millis;
        last = label->getRect().left();
    }
    setClock(2000);
    frame();
    EXPECT_EQ(label->getRect().topLeft(), Point(still.x + 32, still.y));

    walker->jump(40, 400);
    // 200 ms into a jump of 400, so the creature is in the air. Its offset counts upwards and is
    // therefore subtracted from the label's place.
    setClock(2200);
    frame();
    const PointF jump = walker->getJumpOffset();
    ASSERT_GT(jump.y, 0);
    EXPECT_EQ(label->getRect().topLeft(),
              Point(still.x + 32 - int(std::round(jump.x)), still.y - int(std::round(jump.y))));
}

TEST_F(AttachedWidgetsTest, DisplacementCountsUnlessFeature116IsOn)
{
    // Both creatures share one tile, so the displacement alone can set their widgets apart: 8
    // pixels left and 8 up.
    const CreaturePtr plain = creatureAt(Camera);
    const CreaturePtr shifted = creatureAt(Camera, Shifted);
    ASSERT_EQ(shifted->getDisplacementX(), 8);
    const UIWidgetPtr onPlain = attachedTo(*plain);
    const UIWidgetPtr onShifted = attachedTo(*shifted);
    frame();
    EXPECT_EQ(onShifted->getRect().topLeft(), onPlain->getRect().topLeft() - Point(8, 8));
    g_gameFeatures.enableFeature(GameFeatures::FeatureSignedDisplacement);
    frame();
    EXPECT_EQ(onShifted->getRect().topLeft(), onPlain->getRect().topLeft());
}

TEST_F(AttachedWidgetsTest, HiddenAndDestroyedWidgetsKeepTheirRect)
{
    const CreaturePtr walker = creatureAt(Camera);
    const UIWidgetPtr hidden = attachedTo(*walker);
    const UIWidgetPtr destroyed = attachedTo(*walker);
    const UIWidgetPtr shown = attachedTo(*walker);
    frame();
    const Rect before = shown->getRect();
    hidden->hide();
    destroyed->destroy();
    move(walker, Position(100, 101, 7));
    setClock(3000);
    frame();
    // Shows that the frame did move widgets; without it the two checks below would also pass if
    // nothing had been placed.
    EXPECT_NE(shown->getRect(), before);
    EXPECT_EQ(hidden->getRect(), before);
    EXPECT_EQ(destroyed->getRect(), before);
}

// The interface is recorded on a worker while the map's preLoad runs: the
// widgets move only when the turn applies what preLoad found.
TEST_F(AttachedWidgetsTest, PreLoadStagesThePlacesAndTheTurnMovesTheWidgets)
{
    const UIWidgetPtr onCentre = attachedTo(*g_map.getTile(Camera));
    const UIWidgetPtr destroyed = attachedTo(*g_map.getTile(Position(102, 99, 7)));
    // Called without applyPlacements, unlike frame(), to look at the widgets while their places
    // are only staged.
    m_view->preLoad();
    EXPECT_EQ(onCentre->getRect(), Rect(0, 0, 20, 10));
    // Resized meanwhile, it keeps the new size; destroyed, it stays put.
    onCentre->setRect(Rect(0, 0, 30, 12));
    // Its place is already staged by now, so applying has to pass over a widget destroyed in
    // between.
    destroyed->destroy();
    g_attachedWidgets.applyPlacements();
    EXPECT_EQ(onCentre->getRect(), Rect(MapRect.left() + 7 * 32, MapRect.top() + 5 * 32, 30, 12));
    EXPECT_EQ(destroyed->getRect(), Rect(0, 0, 20, 10));
    // Applied once: a second turn without a preLoad moves nothing.
    onCentre->setRect(Rect(0, 0, 30, 12));
    g_attachedWidgets.applyPlacements();
    EXPECT_EQ(onCentre->getRect(), Rect(0, 0, 30, 12));
}

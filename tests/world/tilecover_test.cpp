/*
 * Checks what a tile works out from its surroundings for drawing: whether floors above cover it,
 * which neighbours a lying corpse takes over, which draw flags survive outside the view and what a
 * countdown shows. The fixture writes a small set of item types to a file and loads it, then each
 * test puts items on the map and asks the tiles. Covered answers are cached on the tile, so a test
 * that changes the map between two questions has to ask for a reset first.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "world/map.h"
#include "maptest.h"

namespace {

// Item types of the covering tests, by client id.
namespace covertypes {
constexpr uint16_t FullGround = 100; // ground, full ground: hides what is below
constexpr uint16_t LargeGround = 101; // ground of 2 x 2 tiles
constexpr uint16_t Corpse = 102;      // lying corpse of 2 x 2 tiles
// Has no attributes at all, so it neither covers, spreads nor shines, and serves to bring a tile
// into being.
constexpr uint16_t Plain = 103;
constexpr uint16_t Lit = 104;         // gives light
} // namespace covertypes

} // namespace

// The map with item types that cover, spread and lie.
class TileCoverTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // Takes the definitions of the base fixture and replaces only the items.
        assetgen::DatFile file = definitions();
        auto large = type({{0, u16(100)}});
        large.groups.front().width = 2;
        large.groups.front().height = 2;
        // A group of 2 x 2 tiles needs one sprite id for each of its four cells.
        large.groups.front().sprites.assign(4, 0);
        auto corpse = type({{27, {}}});
        corpse.groups.front().width = 2;
        corpse.groups.front().height = 2;
        corpse.groups.front().sprites.assign(4, 0);
        // The order gives the ids: the first entry becomes 100 and the fifth 104, so it has to
        // match the constants in covertypes.
        file.items = {type({{0, u16(100)}, {31, {}}}), large, corpse, type({}), type({{22, u16(3) + u16(215)}})};
        ::writeFile(m_dir.file("cover.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        // A failure here is fatal, and gtest then skips the test body.
        ASSERT_TRUE(g_things.loadDat("cover.dat"));
    }
    static TilePtr at(int x, int y, int z) { return g_map.getTile(Position(x, y, z)); }
};

TEST_F(TileCoverTest, AFullGroundAboveCoversTheTileButNeverFloorZeroOrTheFirstFloor)
{
    put(covertypes::Plain, Position(100, 100, 7));
    put(covertypes::Plain, Position(100, 100, 0));
    const auto below = at(100, 100, 7);
    EXPECT_FALSE(below->isCovered(0));

    // The cell above along the perspective is one down and right.
    put(covertypes::FullGround, Position(101, 101, 6));
    // The cached answer holds until a reset.
    EXPECT_FALSE(below->isCovered(0));
    // Called for its reset and not for its answer: true drops what was cached, so the next
    // question sees the new ground.
    below->isCompletelyCovered(0, true);
    EXPECT_TRUE(below->isCovered(0));
    // The argument is the topmost floor to look at. From 7 on there is no floor above a tile on
    // floor 7.
    EXPECT_FALSE(below->isCovered(7));
    EXPECT_FALSE(at(100, 100, 0)->isCovered(0));
    EXPECT_FALSE(at(100, 100, 0)->isCompletelyCovered(0, true));
}

TEST_F(TileCoverTest, ALargeGroundDiagonallyAboveCovers)
{
    put(covertypes::Plain, Position(100, 100, 7));
    // A large thing spreads up and left from its own tile, so this one covers 101 to 102 both
    // ways. That includes (101, 101, 6), the cell that lies over (100, 100, 7) in the perspective.
    put(covertypes::LargeGround, Position(102, 102, 6));
    EXPECT_TRUE(at(100, 100, 7)->isCovered(0));
}

TEST_F(TileCoverTest, CompletelyCoveredNeedsOpaqueCellsAboveAndNothingThatSpills)
{
    put(covertypes::Plain, Position(100, 100, 7));
    const auto tile = at(100, 100, 7);
    put(covertypes::FullGround, Position(100, 100, 6));
    // The ground straight above hides only part of the tile; the cell one down and right has to be
    // opaque too.
    EXPECT_FALSE(tile->isCompletelyCovered(0, true));

    put(covertypes::FullGround, Position(101, 101, 6));
    EXPECT_TRUE(tile->isCompletelyCovered(0, true));
    // The completely covered answer also fills the covered cache.
    EXPECT_TRUE(tile->isCovered(0));
    EXPECT_FALSE(tile->isCompletelyCovered(7, true));

    // A light on the tile shines through whatever lies above.
    put(covertypes::Lit, Position(100, 100, 7));
    EXPECT_FALSE(tile->isCompletelyCovered(0, true));
}

TEST_F(TileCoverTest, ATwoByTwoLyingCorpseTakesOverItsThreeNeighbours)
{
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{99, 99}, {100, 99}, {99, 100}, {101, 100}})
        put(covertypes::Plain, Position(x, y, 7));
    put(covertypes::Corpse, Position(100, 100, 7));
    const auto corpse = at(100, 100, 7);
    const auto all = {at(99, 99, 7), at(100, 99, 7), at(99, 100, 7), at(101, 100, 7), corpse};
    // Every flag starts as true, so a false further down can only come from the collection.
    for (const auto& tile : all)
        tile->setDrawTopAndCreature(true);
    // The corpse first: its neighbours' own collection keeps them cleared.
    for (const auto& tile : {corpse, at(99, 99, 7), at(100, 99, 7), at(99, 100, 7), at(101, 100, 7)})
        tile->collectLyingCorpseNeighbours();

    // The corpse on (100, 100) reaches one tile up and left. The neighbours come column by column,
    // and the comparison heeds that order; (101, 100) lies outside and keeps its flag.
    const std::vector<TilePtr> expected{at(99, 99, 7), at(99, 100, 7), at(100, 99, 7)};
    EXPECT_EQ(corpse->getCorpseNeighbours(), expected);
    for (const auto& tile : expected)
        EXPECT_FALSE(tile->isDrawingTopAndCreature());
    EXPECT_TRUE(at(101, 100, 7)->isDrawingTopAndCreature());
    EXPECT_TRUE(corpse->isDrawingTopAndCreature());

    // A tile without a corpse gives its neighbours back.
    corpse->clean();
    corpse->collectLyingCorpseNeighbours();
    EXPECT_TRUE(corpse->getCorpseNeighbours().empty());
}

TEST_F(TileCoverTest, TilesBeyondTheViewPortKeepOnlyTheirLightAndCreatureFlags)
{
    const Position camera(100, 100, 7);
    const AwareRange viewPort{8, 6, 9, 7};
    put(covertypes::Plain, Position(105, 105, 7));
    put(covertypes::Plain, Position(109, 100, 7));
    put(covertypes::Lit, Position(109, 101, 7));
    put(covertypes::Plain, Position(120, 100, 7));
    struct Case
    {
        Position position;
        uint32_t flags;
        bool rendered;
    };
    // Nine columns right of the camera is already outside, five is inside. Outside, a plain tile
    // loses all its flags, while the lit one keeps 0x02 and is still rendered.
    const Case cases[] = {
        {{105, 105, 7}, 0x1F, true},
        {{109, 100, 7}, 0x00, false},
        {{109, 101, 7}, 0x02, true},
        {{120, 100, 7}, 0x00, false},
    };
    for (const auto& c : cases) {
        // canRender narrows the flags in place, so each case starts again with all five bits set.
        uint32_t flags = 0x1F;
        EXPECT_EQ(at(c.position.x, c.position.y, c.position.z)->canRender(flags, camera, viewPort), c.rendered)
            << fmt::format("{}", c.position);
        EXPECT_EQ(flags, c.flags) << fmt::format("{}", c.position);
    }
}

TEST_F(TileCoverTest, ACountdownShowsTheSecondsLeftWithOneDecimal)
{
    g_clock.setMicros(5'000'000);
    put(covertypes::Plain, Position(100, 100, 7));
    const auto tile = at(100, 100, 7);
    EXPECT_EQ(tile->getCountdownText(), "");
    ASSERT_TRUE(tile->setTimer(2400, Color::white));
    EXPECT_EQ(tile->getCountdownText(), "2.4");
    // The 2400 ms set at 5.0 s end at 7.4 s. With nothing left the text is empty and not "0.0".
    g_clock.setMicros(7'400'000);
    EXPECT_EQ(tile->getCountdownText(), "");
    g_clock.update();
}

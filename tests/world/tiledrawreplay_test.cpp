// Long runs of random changes on a few tiles drawn each frame: what a
// tile adds by the record of its last draw is what drawing it afresh adds.

#include <algorithm>
#include <functional>
#include <random>

#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/gltest.h"
#include "graphics/recordedpool.h"
#include "things/thingtypemanager.h"
#include "lua/luainterface.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/lookrevision.h"
#include "world/tile.h"
#include "world/worldlookups.h"
#include "worlddrawtest.h"

namespace {

using TileDrawReplayTest = WithDrawPools<WorldDrawBase, DrawPoolType::MAP>;

constexpr int Steps = 3000;
constexpr uint16_t Types[] = {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Wall,
                              assetgen::SyntheticSet::Item, assetgen::SyntheticSet::Lamp};

// One frame of the map pool that `draw` records; a fresh one first starts
// every tile's record over.
RecordedPool recordMapFrame(bool fresh, const std::function<void(DrawPool&)>& draw)
{
    RecordedPool recorded;
    g_drawPool.preDraw(DrawPoolType::MAP, [&] {
        DrawPool& pool = *g_drawPool.getCurrentPool();
        if (fresh)
            LookRevision::count();
        draw(pool);
        recorded = recordedPool(pool);
    });
    g_drawPool.draw();
    return recorded;
}

} // namespace

TEST_F(TileDrawReplayTest, ATileDrawnByItsRecordAddsWhatAFreshDrawAdds)
{
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(192, 96));
    std::mt19937 random(20261228);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::vector<TilePtr> tiles;
    std::vector<Point> points;
    for (int i = 0; i < 3; ++i) {
        tiles.push_back(std::make_shared<Tile>(Position(100 + i, 100, 7)));
        points.emplace_back(32 * i, 32);
    }
    g_lua.init();
    registerCreatureLuaClasses();
    std::vector<CreaturePtr> creatures;
    for (int i = 0; i < 2; ++i) {
        creatures.push_back(Creature::create());
        Outfit outfit;
        outfit.setLookType(assetgen::SyntheticSet::Outfit);
        creatures.back()->setOutfit(outfit);
    }
    const auto player = std::make_shared<LocalPlayer>();
    {
        Outfit outfit;
        outfit.setLookType(assetgen::SyntheticSet::Outfit);
        player->setOutfit(outfit);
    }
    g_worldLookups.localPlayer = [player] { return player; };
    const EffectPtr effect = Effect::create(assetgen::SyntheticSet::Effect);
    std::vector<ItemPtr> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(Item::create(Types[i % 4]));
    float opacity = 1.0f;
    float scale = 1.0f;

    const auto frame = [&](bool fresh) {
        return recordMapFrame(fresh, [&](DrawPool& pool) {
            pool.setScaleFactor(scale);
            for (size_t i = 0; i < tiles.size(); ++i) {
                if (i == 1 && opacity < 1.0f)
                    pool.setOpacity(opacity);
                tiles[i]->draw(points[i], TileDrawThings);
                if (i == 1)
                    pool.setOpacity(1.0f);
            }
            pool.setScaleFactor(1.0f);
        });
    };
    // Every type's textures built and placed before the changes.
    for (size_t i = 0; i < items.size(); ++i)
        tiles[i % 3]->addThing(items[i], -1);
    for (int warm = 0; warm < 3; ++warm)
        frame(true);
    for (const auto& tile : tiles)
        tile->clean();

    // Creatures, effects and the player leave every tile they stand on, so
    // that the tiles are often free of them and drawn by their records.
    const auto takeFromAll = [&](const std::function<void(Tile&)>& take) {
        for (const auto& tile : tiles)
            take(*tile);
    };
    const std::vector<std::function<void()>> changes{
        [&] { tiles[below(3)]->addThing(items[below(12)], below(3) == 0 ? below(4) : -1); },
        [&] { tiles[below(3)]->removeThing(items[below(12)]); },
        [&] { items[below(12)]->setId(Types[below(4)]); },
        [&] { items[below(12)]->setCount(static_cast<uint16_t>(1 + below(60))); },
        [&] { items[below(12)]->setColor(below(2) ? Color::white : Color(255, 255, 255, 128)); },
        [&] { items[below(12)]->setDrawable(below(4) != 0); },
        [&] { g_things.getThingType(Types[below(4)], ThingCategoryItem)->setOpacity(below(2) ? 1.0f : 0.5f); },
        [&] { tiles[below(3)]->setFill(below(3) ? Color::alpha : Color(0, 0, 255)); },
        [&] { points[below(3)] = Point(32 * below(5), 32 * below(2)); },
        [&] { opacity = below(2) ? 1.0f : 0.5f; },
        [&] { scale = below(3) ? 1.0f : 0.5f; },
        [&] { tiles[below(3)]->clean(); },
        [&] { tiles[below(3)]->addThing(creatures[below(2)], -1); },
        [&] {
            if (below(2))
                tiles[below(3)]->addThing(effect, -1);
            else
                takeFromAll([&](Tile& tile) { tile.removeThing(effect); });
        },
        [&] { player->setPosition(Position(99 + below(4), 100, 7)); },
        [&] {
            if (below(2))
                tiles[below(3)]->addThing(player, -1);
            else
                takeFromAll([&](Tile& tile) { tile.removeThing(player); });
        },
        [&] { takeFromAll([&, creature = creatures[below(2)]](Tile& tile) { tile.removeThing(creature); }); },
        [&] { tiles[below(3)]->addWalkingCreature(creatures[below(2)]); },
        [&] { takeFromAll([&, creature = creatures[below(2)]](Tile& tile) { tile.removeWalkingCreature(creature); }); },
        [&] {
            // Built again and placed in the atlas in the frames after.
            passTime(40);
            g_things.getThingType(Types[below(4)], ThingCategoryItem)->releaseTexturesIfIdle(20);
        },
        [&] {
            // Ground, on bottom, on top.
            constexpr int Bits[] = {0, 2, 3};
            g_things.getThingType(Types[below(4)], ThingCategoryItem)->setFlagBit(Bits[below(3)], below(2) == 0);
        },
    };
    for (int step = 0; step < Steps; ++step) {
        changes[static_cast<size_t>(below(static_cast<int>(changes.size())))]();
        // A texture built in a frame is placed in the atlas after it.
        const auto built = [] {
            return std::all_of(std::begin(Types), std::end(Types), [](uint16_t id) {
                return g_things.getThingType(id, ThingCategoryItem)->hasTexture(0);
            });
        };
        for (int settle = 0; !built() && settle < 2; ++settle) {
            frame(false);
            frame(false);
        }
        // As it stands: a tile changed at the first draw is recorded at the
        // second and drawn by that record at the third.
        const RecordedPool first = frame(false);
        const RecordedPool recording = frame(false);
        const RecordedPool replayed = frame(false);
        const RecordedPool fresh = frame(true);
        ASSERT_EQ(first, fresh) << "step " << step;
        ASSERT_EQ(recording, fresh) << "step " << step;
        ASSERT_EQ(replayed, fresh) << "step " << step;
    }
    for (const auto& tile : tiles) {
        tile->clean();
        for (const auto& creature : creatures)
            tile->removeWalkingCreature(creature);
    }
    creatures.clear();
    g_worldLookups.localPlayer = nullptr;
    g_dispatcher.poll();
    g_lua.terminate();
}

// A tile of more draws than its record keeps inline, drawn by that record,
// adds all of them as a fresh draw does.
TEST_F(TileDrawReplayTest, ATileOfManyDrawsDrawnByItsRecordAddsThemAll)
{
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(96, 96));
    const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    for (const uint16_t id : {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Wall})
        tile->addThing(Item::create(id), -1);
    // Items alike at one point would repeat one draw, which the pool drops:
    // each has a colour of its own.
    for (const Color& color : {Color::white, Color(255, 255, 255, 128), Color(255, 0, 0, 200)}) {
        const ItemPtr item = Item::create(assetgen::SyntheticSet::Item);
        item->setColor(color);
        tile->addThing(item, -1);
    }
    const auto frame = [&](bool fresh) {
        return recordMapFrame(fresh, [&](DrawPool&) { tile->draw(Point(32, 32), TileDrawThings); });
    };
    // Textures built, then placed in the atlas.
    for (int warm = 0; warm < 3; ++warm)
        frame(true);
    const RecordedPool first = frame(false);
    const RecordedPool recording = frame(false);
    const RecordedPool replayed = frame(false);
    const RecordedPool fresh = frame(true);
    EXPECT_EQ(first, fresh);
    EXPECT_EQ(recording, fresh);
    EXPECT_EQ(replayed, fresh);
}

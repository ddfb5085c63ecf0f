#include <GL/glew.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "gltest.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "platform/platformwindow.h"

namespace {

TexturePtr solidTexture(const Size& size, const Color& color, bool atlas = false)
{
    auto texture = std::make_shared<Texture>(halvesImage(size, color, color));
    if (atlas)
        texture->allowAtlasCache();
    return texture;
}

// The recorded draws (actions left out) of the frame the main thread takes.
std::vector<const DrawObject*> drawsOf(DrawPoolType type)
{
    g_drawPool.drawPool(type);
    std::vector<const DrawObject*> draws;
    for (const DrawObject& object : g_drawPool.get(type)->getDrawObjects()) {
        if (object.coords)
            draws.push_back(&object);
    }
    return draws;
}

// The draw calls of one replay of the pool's frame taken last.
uint64_t replayDraws(DrawPoolType type)
{
    const uint64_t before = g_glCalls.drawCalls;
    g_drawPool.drawPool(type);
    return g_glCalls.drawCalls - before;
}

class DrawPoolTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        initSmallDrawPools();
        g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(64, 64));
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(Size(64, 64));
        for (size_t i = 0; i < DrawPoolManager::PoolCount; ++i)
            g_drawPool.drawPool(static_cast<DrawPoolType>(i));
    }

    static void record(DrawPoolType type, const std::function<void()>& draw) { g_drawPool.preDraw(type, draw); }
};

TEST_F(DrawPoolTest, SameStateRectanglesBecomeOneDrawAndAColourChangeSplits)
{
    const auto texture = solidTexture(Size(4, 4), Color::white);
    record(DrawPoolType::FOREGROUND_MAP, [&] {
        g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), texture);
        g_drawPool.addTexturedRect(Rect(8, 0, 4, 4), texture);
    });
    auto draws = drawsOf(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->coords->getVertexArray().size(), 24u);
    EXPECT_EQ(draws[0]->coords->getTextureCoordArray().size(), 24u);

    record(DrawPoolType::MAP, [&] {
        g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), texture);
        g_drawPool.addTexturedRect(Rect(8, 0, 4, 4), texture, Color::red);
    });
    EXPECT_EQ(drawsOf(DrawPoolType::MAP).size(), 2u);
}

TEST_F(DrawPoolTest, GroupingPoolsJoinEqualStatesAcrossOtherDraws)
{
    for (const auto type : {DrawPoolType::CREATURE_INFORMATION, DrawPoolType::FOREGROUND_MAP}) {
        record(type, [] {
            g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::red);
            g_drawPool.addFilledRect(Rect(4, 0, 2, 2), Color::blue);
            g_drawPool.addFilledRect(Rect(8, 0, 2, 2), Color::red);
        });
        const auto draws = drawsOf(type);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0]->state.color, Color::red);
        EXPECT_EQ(draws[0]->coords->getVertexCount(), 12);
        EXPECT_EQ(draws[1]->state.color, Color::blue);
    }
    // Without grouping the interleaved states stay three draws.
    record(DrawPoolType::MAP, [] {
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::red);
        g_drawPool.addFilledRect(Rect(4, 0, 2, 2), Color::blue);
        g_drawPool.addFilledRect(Rect(8, 0, 2, 2), Color::red);
    });
    EXPECT_EQ(drawsOf(DrawPoolType::MAP).size(), 3u);
}

TEST_F(DrawPoolTest, FrameBufferPoolsSkipExactRepeatsOnly)
{
    const struct
    {
        const char* name;
        std::function<void()> draw;
        int vertices;
    } cases[] = {
        // First: a draw of its own buffer adds no geometry to the frame hash,
        // and the repaint of the buffer's sizing hands it over.
        {"a coordinate buffer twice",
         [] {
             auto coords = std::make_shared<CoordsBuffer>();
             coords->addRect(Rect(0, 0, 4, 4));
             g_drawPool.addTexturedCoordsBuffer(nullptr, coords);
             g_drawPool.addTexturedCoordsBuffer(nullptr, coords);
         },
         12},
        {"the same rectangle twice",
         [] {
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
         },
         6},
        {"a rectangle of another size at the same place",
         [] {
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
             g_drawPool.addFilledRect(Rect(0, 0, 8, 2));
         },
         12},
        {"outlines of one width at two places",
         [] {
             g_drawPool.addBoundingRect(Rect(0, 0, 8, 8), Color::white, 1);
             g_drawPool.addBoundingRect(Rect(10, 0, 8, 8), Color::white, 1);
         },
         48},
        {"invalid input",
         [] {
             g_drawPool.addFilledTriangle(Point(1, 1), Point(1, 1), Point(5, 0));
             g_drawPool.addBoundingRect(Rect(0, 0, 8, 8), Color::white, 0);
             g_drawPool.addFilledRect(Rect());
             g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), solidTexture(Size(2, 2), Color::white), Rect());
         },
         0},
    };
    for (const auto& c : cases) {
        record(DrawPoolType::MAP, c.draw);
        int vertices = 0;
        for (const DrawObject* draw : drawsOf(DrawPoolType::MAP))
            vertices += draw->coords->getVertexCount();
        EXPECT_EQ(vertices, c.vertices) << c.name;
    }
}

TEST_F(DrawPoolTest, OnceOnlyValuesApplyToOneDrawEvenARejectedOne)
{
    record(DrawPoolType::FOREGROUND_MAP, [] {
        g_drawPool.setOpacity(0.5f, true);
        g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
        g_drawPool.addFilledRect(Rect(8, 0, 4, 4), Color::red);
        g_drawPool.setOpacity(0.5f, true);
        g_drawPool.setClipRect(Rect(0, 0, 10, 10), true);
        g_drawPool.addFilledRect(Rect());
        g_drawPool.addFilledRect(Rect(16, 0, 4, 4), Color::blue);
    });
    const auto draws = drawsOf(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_FLOAT_EQ(draws[0]->state.opacity, 0.5f);
    EXPECT_FLOAT_EQ(draws[1]->state.opacity, 1.0f);
    EXPECT_FLOAT_EQ(draws[2]->state.opacity, 1.0f);
    EXPECT_FALSE(draws[2]->state.clipRect.isValid());
}

TEST_F(DrawPoolTest, StateOperations)
{
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    record(DrawPoolType::MAP, [&] {
        // A scale of 1 at the start changes nothing; 2 twice applies once and
        // replaces the translation.
        g_drawPool.scale(1.0f);
        EXPECT_EQ(map->getCurrentState().transformMatrix, IdentityMatrix);
        g_drawPool.translate(5, 7);
        g_drawPool.scale(2.0f);
        g_drawPool.scale(2.0f);
        EXPECT_EQ(map->getCurrentState().transformMatrix, Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 1));
        g_drawPool.pushTransformMatrix();
        g_drawPool.translate(3, 4);
        EXPECT_EQ(map->getCurrentState().transformMatrix, Matrix3(2, 0, 0, 0, 2, 0, 3, 4, 1));
        g_drawPool.popTransformMatrix();
        EXPECT_EQ(map->getCurrentState().transformMatrix, Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 1));

        // The masked colour stays until it is reset.
        g_drawPool.setShaderProgram(g_painter.getMaskedColorProgram());
        g_drawPool.setShaderProgram(g_painter.getTexturedProgram());
        EXPECT_EQ(map->getShaderProgram(), g_painter.getMaskedColorProgram().get());
        g_drawPool.resetShaderProgram();
        EXPECT_EQ(map->getShaderProgram(), nullptr);

        // Actions of the map land in draw order 2 whatever the order.
        g_drawPool.setDrawOrder(4);
        g_drawPool.addAction([] {});
        EXPECT_EQ(map->getObjects(2).size(), 1u);
        EXPECT_TRUE(map->getObjects(4).empty());
    });
}

TEST_F(DrawPoolTest, DrawsInsideATemporaryFrameBufferHashApart)
{
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    uint64_t outside = 0;
    uint64_t inside = 0;
    uint64_t nested = 0;
    record(DrawPoolType::MAP, [&] {
        g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
        outside = map->getCurrentState().hash;
        g_drawPool.bindFrameBuffer(Size(16, 16));
        g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
        inside = map->getCurrentState().hash;
        g_drawPool.bindFrameBuffer(Size(8, 8));
        g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
        nested = map->getCurrentState().hash;
        g_drawPool.releaseFrameBuffer(Rect(0, 0, 8, 8));
        g_drawPool.releaseFrameBuffer(Rect(0, 0, 16, 16));
    });
    EXPECT_NE(outside, inside);
    EXPECT_NE(inside, nested);
    g_drawPool.drawPool(DrawPoolType::MAP);
    EXPECT_EQ(map->getTemporaryFrameBuffer(0)->getSize(), Size(16, 16));
    EXPECT_EQ(map->getTemporaryFrameBuffer(1)->getSize(), Size(8, 8));
}

// Pictures of two sizes drawn in turn through the same depth each keep their
// buffer's texture from frame to frame; more sizes than a depth keeps still
// each get a buffer of their size.
TEST_F(DrawPoolTest, TemporaryFrameBuffersOfSizesTakingTurnsKeepTheirTextures)
{
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    const auto frame = [&](const std::vector<int>& sides, const Color& color) {
        record(DrawPoolType::MAP, [&] {
            for (const int side : sides) {
                g_drawPool.bindFrameBuffer(Size(side, side));
                g_drawPool.addFilledRect(Rect(0, 0, 4, 4), color);
                g_drawPool.releaseFrameBuffer(Rect(0, 0, side, side));
            }
        });
        g_drawPool.drawPool(DrawPoolType::MAP);
    };
    frame({16, 8}, Color::red);
    const TexturePtr eight = map->getTemporaryFrameBuffer(0)->getTexture();
    frame({8, 16}, Color::green);
    const TexturePtr sixteen = map->getTemporaryFrameBuffer(0)->getTexture();
    ASSERT_EQ(sixteen->getSize(), Size(16, 16));
    frame({16, 8}, Color::blue);
    EXPECT_EQ(map->getTemporaryFrameBuffer(0)->getTexture(), eight);
    frame({8, 16}, Color::red);
    EXPECT_EQ(map->getTemporaryFrameBuffer(0)->getTexture(), sixteen);

    std::vector<int> many;
    for (int side = 1; side <= 12; ++side)
        many.push_back(side);
    frame(many, Color::green);
    EXPECT_EQ(map->getTemporaryFrameBuffer(0)->getSize(), Size(12, 12));
    frame({3}, Color::blue);
    EXPECT_EQ(map->getTemporaryFrameBuffer(0)->getSize(), Size(3, 3));
}

TEST_F(DrawPoolTest, UnchangedFrameBufferPoolsAreDroppedUntilTheirRefreshDelay)
{
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    DrawPool* ui = g_drawPool.get(DrawPoolType::FOREGROUND);
    DrawPool* light = g_drawPool.get(DrawPoolType::LIGHT);
    const auto content = [] { g_drawPool.addFilledRect(Rect(1, 1, 4, 4), Color::red); };
    for (DrawPool* pool : {map, ui}) {
        record(pool->getType(), content);
        g_drawPool.drawPool(pool->getType());
        record(pool->getType(), content);
        EXPECT_FALSE(pool->hasChanges()) << static_cast<int>(pool->getType());
    }
    // Without a frame buffer every recording goes over, even an empty one.
    record(DrawPoolType::LIGHT, nullptr);
    EXPECT_TRUE(light->hasChanges());
    EXPECT_FALSE(light->isReadyToRecord());

    // The user interface again once 100 ms passed; the map only on a change
    // or a repaint.
    EXPECT_FALSE(ui->isReadyToRecord());
    passTime(101);
    EXPECT_TRUE(ui->isReadyToRecord());
    record(DrawPoolType::FOREGROUND, content);
    EXPECT_TRUE(ui->hasChanges());
    record(DrawPoolType::MAP, content);
    EXPECT_FALSE(map->hasChanges());
    map->repaint();
    record(DrawPoolType::MAP, content);
    EXPECT_TRUE(map->hasChanges());

    // With a shader used in the recording, 50 ms are enough.
    g_drawPool.drawPool(DrawPoolType::FOREGROUND);
    record(DrawPoolType::FOREGROUND, [&] {
        g_drawPool.setShaderProgram(g_painter.getTexturedProgram(), true);
        content();
    });
    g_drawPool.drawPool(DrawPoolType::FOREGROUND);
    passTime(51);
    EXPECT_TRUE(ui->canRepaint());
}

TEST_F(DrawPoolTest, AnUntakenFrameIsReplacedAndMergedListsKeepTheirOrder)
{
    record(DrawPoolType::FOREGROUND_MAP, [] { g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::red); });
    record(DrawPoolType::FOREGROUND_MAP, [] {
        g_drawPool.setDrawOrder(1);
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::green);
        g_drawPool.setDrawOrder(0);
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::blue);
        g_drawPool.addFilledRect(Rect(4, 0, 2, 2), Color::red);
        // The next floor's first draw continues the last object.
        g_drawPool.flush();
        g_drawPool.addFilledRect(Rect(8, 0, 2, 2), Color::green);
        g_drawPool.setDrawOrder(3);
        for (int i = 0; i < 5; ++i)
            g_drawPool.addFilledRect(Rect(i, 9, 1, 1), i % 2 ? Color::white : Color::black);
    });
    const auto draws = drawsOf(DrawPoolType::FOREGROUND_MAP);
    std::vector<Color> colors;
    for (const DrawObject* draw : draws)
        colors.push_back(draw->state.color);
    EXPECT_EQ(colors, (std::vector<Color>{Color::blue, Color::red, Color::green, Color::black, Color::white}));
    EXPECT_EQ(draws[2]->coords->getVertexCount(), 12);
}

TEST_F(DrawPoolTest, SelectionIsPerThreadAndStatsNameBothAtlases)
{
    EXPECT_FALSE(g_drawPool.isPreDrawing());
    bool selectedInside = false;
    record(DrawPoolType::LIGHT, [&] {
        selectedInside = g_drawPool.isPreDrawing();
        std::thread([] { EXPECT_EQ(g_drawPool.getCurrentType(), DrawPoolType::LAST); }).join();
    });
    EXPECT_TRUE(selectedInside);
    EXPECT_FALSE(g_drawPool.isPreDrawing());
    EXPECT_EQ(g_drawPool.get(DrawPoolType::LIGHT)->getAtlas(), nullptr);
    EXPECT_EQ(g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->getAtlas(),
              g_drawPool.get(DrawPoolType::FOREGROUND)->getAtlas());
    EXPECT_EQ(g_drawPool.getStats(),
              "map=size=256x256 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0"
              " | linear:layers=0 textures=0 free=0 inactive=0"
              " fg=size=512x512 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0"
              " | linear:layers=1 textures=0 free=1 inactive=0");
}

TEST_F(DrawPoolTest, ATextureEntersTheAtlasAtItsFirstReplayAndIsDrawnFromItAfter)
{
    const auto texture = solidTexture(Size(8, 8), Color::green, true);
    const auto draw = [&] {
        g_drawPool.addTexturedPos(texture, 2, 2);
        return g_drawPool.getAtlasRegion(*texture);
    };
    const AtlasRegion* seen = nullptr;
    record(DrawPoolType::FOREGROUND_MAP, [&] { seen = draw(); });
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(drawsOf(DrawPoolType::FOREGROUND_MAP).at(0)->state.texture, texture);
    record(DrawPoolType::FOREGROUND_MAP, [&] { seen = draw(); });
    ASSERT_NE(seen, nullptr);
    const auto draws = drawsOf(DrawPoolType::FOREGROUND_MAP);
    EXPECT_EQ(draws.at(0)->state.texture, nullptr);
    EXPECT_EQ(draws.at(0)->state.textureId, seen->atlasTexture->getId());
    // The source moved to the copy's place in the layer.
    const float* coords = draws.at(0)->coords->getTextureCoordArray().data();
    EXPECT_FLOAT_EQ(coords[0], static_cast<float>(seen->x));
    EXPECT_FLOAT_EQ(coords[1], static_cast<float>(seen->y));

    // Gone, it leaves the atlas once the main thread runs its deletion.
    const uint32_t id = texture->getId();
    g_drawPool.removeTextureFromAtlases(id);
    EXPECT_NE(g_drawPool.getStats().find("fg=size=512x512 cached=0"), std::string::npos) << g_drawPool.getStats();
}

// An atlas layer is memory of its side squared (the map's is 8192 pixels
// wide by default): it is made when the first copy lands in it, so a
// client that draws no map never makes the map's.
TEST_F(DrawPoolTest, TheMapAtlasLayerIsMadeWithItsFirstCopyAndHoldsItsPixels)
{
    const auto texture = solidTexture(Size(8, 8), Color::green, true);
    const TextureAtlasPtr& atlas = g_drawPool.get(DrawPoolType::MAP)->getAtlas();
    ASSERT_TRUE(atlas);
    for (int frame = 0; frame < 2; ++frame) {
        record(DrawPoolType::FOREGROUND_MAP, [&] { g_drawPool.addTexturedPos(texture, 2, 2); });
        drawsOf(DrawPoolType::FOREGROUND_MAP);
    }
    EXPECT_TRUE(g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->getAtlas()->getLayer(false, 0)->isValid());
    EXPECT_FALSE(atlas->getLayer(false, 0)->isValid()) << "no map drawn";

    for (int frame = 0; frame < 2; ++frame) {
        record(DrawPoolType::MAP, [&] { g_drawPool.addTexturedPos(texture, 2, 2); });
        drawsOf(DrawPoolType::MAP);
    }
    const auto layer = atlas->getLayer(false, 0);
    ASSERT_TRUE(layer->isValid());
    EXPECT_EQ(layer->getSize(), Size(atlas->getWidth(), atlas->getHeight()));
    const AtlasRegion* region = atlas->findRegion(texture->getId());
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->isReady());
    EXPECT_EQ(drawsOf(DrawPoolType::MAP).at(0)->state.textureId, layer->getTexture()->getId()) << "drawn from the layer";
    layer->bind();
    const Rgba copied = pixelAt(Point(region->x + 4, region->y + 4), atlas->getHeight());
    layer->release();
    EXPECT_TRUE(rgbaNear(copied, {0, 255, 0, 255}));
}

// Every pool composed on the window: the map's frame buffer opaque at its
// place, the pools without a frame buffer over it, the light multiplying,
// the user interface blended over everything.
TEST_F(DrawPoolTest, AComposedFrameOfAllPoolsReadsBack)
{
    const Size window = g_graphics.getViewportSize();
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(40, 40));

    g_drawPool.preDraw(DrawPoolType::MAP, [] { g_drawPool.addFilledRect(Rect(0, 0, 40, 40), Color::blue); },
                       Rect(10, 10, 40, 40), Rect(), Color::black);
    g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION,
                       [] { g_drawPool.addFilledRect(Rect(12, 12, 4, 4), Color::red); });
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {
        g_drawPool.setCompositionMode(CompositionMode::Multiply);
        g_drawPool.addFilledRect(Rect(30, 10, 20, 20), Color(128, 128, 128, 255));
    });
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP,
                       [] { g_drawPool.addTexturedPos(solidTexture(Size(4, 4), Color::green, true), 20, 12); });
    g_drawPool.preDraw(
        DrawPoolType::FOREGROUND,
        [] {
            g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color::white);
            g_drawPool.addFilledRect(Rect(40, 40, 8, 8), Color(255, 255, 0, 128));
        },
        Rect(0, 0, window.width(), window.height()), Rect(), Color::alpha);
    g_drawPool.draw();

    const auto at = [](int x, int y) { return windowPixel(Point(x, y)); };
    EXPECT_TRUE(rgbaNear(at(60, 60), {0, 0, 0, 255}));          // the cleared window
    EXPECT_TRUE(rgbaNear(at(20, 30), {0, 0, 255, 255}));        // the map
    EXPECT_TRUE(rgbaNear(at(13, 13), {255, 0, 0, 255}));        // creature information over it
    EXPECT_TRUE(rgbaNear(at(21, 13), {0, 255, 0, 255}));        // the foreground map
    EXPECT_TRUE(rgbaNear(at(35, 20), {0, 0, 128, 255}, 4));     // the light halves the map
    EXPECT_TRUE(rgbaNear(at(3, 3), {255, 255, 255, 255}));      // the user interface over all
    EXPECT_TRUE(rgbaNear(at(45, 45), {128, 128, 127, 255}, 4)); // half of it over the map, as drawn there

    // An unchanged frame draws the same from the pools' kept frames.
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(at(13, 13), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(20, 30), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(3, 3), {255, 255, 255, 255}));
}

// The user interface composed from its buffer shows the colours its draws
// give straight on the screen: a half-transparent draw is blended once, and
// half-transparent draws over each other let through what lies under them
// as they do there.
TEST_F(DrawPoolTest, HalfTransparentInterfaceDrawsShowAsDrawnOnTheScreen)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    const auto clear = solidTexture(Size(2, 2), Color::alpha);
    struct Fill
    {
        Rect rect;
        Color color;
    };
    const struct
    {
        const char* name;
        Color background;
        std::vector<Fill> fills;
        Point probe;
        GLTest::Rgba expected;
    } cases[] = {
        {"one over black", Color::black, {{Rect(10, 10, 40, 40), Color(0x33, 0x66, 0x99, 0x7f)}}, {30, 30},
         {25, 51, 76, 255}},
        {"two over white", Color::white,
         {{Rect(10, 10, 40, 40), Color(0, 0, 255, 128)}, {Rect(30, 30, 40, 40), Color(255, 0, 0, 128)}}, {40, 40},
         {191, 64, 127, 255}},
        {"half over opaque", Color::blue,
         {{Rect(10, 10, 40, 40), Color::green}, {Rect(10, 10, 40, 40), Color(255, 0, 0, 64)}}, {20, 20},
         {64, 191, 0, 255}},
    };
    const auto fillAll = [](const std::vector<Fill>& fills) {
        return [&fills] {
            for (const Fill& fill : fills)
                g_drawPool.addFilledRect(fill.rect, fill.color);
        };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Under both: the creature information, drawn straight on the screen.
        g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION, [&] { g_drawPool.addFilledRect(whole, c.background); });
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, fillAll(c.fills));
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {}, whole, Rect(), Color::alpha);
        g_drawPool.draw();
        const GLTest::Rgba direct = windowPixel(c.probe);
        EXPECT_TRUE(rgbaNear(direct, c.expected));

        // A transparent texture over the window sends the frame through its
        // buffer, too costly to draw straight onto the screen every frame.
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] {});
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND,
            [&] {
                g_drawPool.addTexturedRect(whole, clear, Rect(0, 0, 2, 2));
                fillAll(c.fills)();
            },
            whole, Rect(), Color::alpha);
        g_drawPool.draw();
        EXPECT_TRUE(rgbaNear(windowPixel(c.probe), direct, 2));
        EXPECT_EQ(replayDraws(DrawPoolType::FOREGROUND), 1u) << "composed from the buffer";
    }
    emptyPoolsBut(DrawPoolType::LAST);
}

// A temporary buffer holds what was drawn into it as it lies over
// transparent, its colours carrying their alpha: drawn back, with or without
// a tint or an opacity, a half-transparent draw shows as if drawn where the
// buffer goes, blended once, in the pools drawn straight on the screen and in
// the interface's own buffer.
TEST_F(DrawPoolTest, ATemporaryBufferDrawnBackShowsItsHalfTransparentDrawsAsDrawnThere)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    const Color half(0x33, 0x66, 0x99, 0x7f);
    const struct
    {
        const char* name;
        Color background;
        Color tint;
        float opacity;
        GLTest::Rgba expected;
    } cases[] = {
        {"over black", Color::black, Color::white, 1.0f, {25, 51, 76, 255}},
        {"over white", Color::white, Color::white, 1.0f, {153, 179, 204, 255}},
        {"at half opacity", Color::black, Color::white, 0.5f, {13, 25, 38, 255}},
        {"tinted half transparent", Color::black, Color(255, 255, 255, 128), 1.0f, {13, 25, 38, 255}},
        {"tinted red", Color::black, Color::red, 1.0f, {25, 0, 0, 255}},
    };
    for (const DrawPoolType type : {DrawPoolType::CREATURE_INFORMATION, DrawPoolType::FOREGROUND_MAP,
                                    DrawPoolType::FOREGROUND}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "pool " << static_cast<int>(type) << ", " << c.name);
            emptyPoolsBut(DrawPoolType::LAST);
            g_drawPool.preDraw(
                type,
                [&] {
                    // A pool keeps its draw order from one recording to the next.
                    g_drawPool.resetDrawOrder();
                    g_drawPool.addFilledRect(whole, c.background);
                    g_drawPool.setOpacity(c.opacity);
                    g_drawPool.bindFrameBuffer(Size(16, 16), c.tint);
                    g_drawPool.addFilledRect(Rect(0, 0, 16, 16), half);
                    g_drawPool.releaseFrameBuffer(Rect(20, 20, 16, 16));
                },
                whole, Rect(), Color::alpha);
            g_drawPool.draw();
            EXPECT_TRUE(rgbaNear(windowPixel({28, 28}), c.expected, 2));
            EXPECT_TRUE(rgbaNear(windowPixel({40, 40}), c.background == Color::black ? GLTest::Rgba{0, 0, 0, 255}
                                                                                      : GLTest::Rgba{255, 255, 255, 255}));
        }
    }
    emptyPoolsBut(DrawPoolType::LAST);
}

// A frame of a few plain draws goes straight onto the screen, every frame,
// instead of through the buffer and a window-sized textured quad; the
// pixels are those the buffer gives. A costly frame, or one whose draws
// would meet other pixels on the screen than in the buffer, goes through it.
TEST_F(DrawPoolTest, FewPlainInterfaceDrawsGoStraightOntoTheScreen)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    const auto clear = solidTexture(Size(2, 2), Color::alpha);
    const auto green = solidTexture(Size(4, 4), Color::green);
    const Color half(255, 0, 0, 128);
    const struct
    {
        const char* name;
        std::function<void()> record;
        // 0: composed from the buffer.
        uint64_t straightDraws;
        // Drawn straight on the screen, the frame gives the same pixels.
        bool plain;
    } cases[] = {
        // Fills and a texture after them draw as one.
        {"two fills and a texture",
         [&] {
             g_drawPool.addFilledRect(Rect(10, 10, 40, 40), Color::blue);
             g_drawPool.addFilledRect(Rect(30, 30, 40, 40), half);
             g_drawPool.addTexturedPos(green, 40, 40);
         },
         1, true},
        {"a fill and a texture",
         [&] {
             g_drawPool.addFilledRect(Rect(10, 10, 40, 40), half);
             g_drawPool.addTexturedPos(green, 20, 20);
         },
         1, true},
        {"a fill under a window of texture",
         [&] {
             g_drawPool.addFilledRect(Rect(10, 10, 40, 40), half);
             g_drawPool.addTexturedRect(whole, clear, Rect(0, 0, 2, 2));
         },
         0, true},
        {"many fills",
         [&] {
             for (int i = 0; i < 40; ++i)
                 g_drawPool.addFilledRect(Rect(10 + i, 10, 1, 40), i % 2 ? Color::blue : half);
         },
         0, true},
        {"a multiplied fill",
         [&] {
             g_drawPool.addFilledRect(Rect(10, 10, 40, 40), Color::blue);
             g_drawPool.setCompositionMode(CompositionMode::Multiply, true);
             g_drawPool.addFilledRect(Rect(30, 30, 40, 40), half);
         },
         0, false},
        {"a clipped fill",
         [&] {
             g_drawPool.setClipRect(Rect(0, 0, 40, 40), true);
             g_drawPool.addFilledRect(Rect(10, 10, 40, 40), Color::blue);
             g_drawPool.addFilledRect(Rect(30, 30, 40, 40), half);
         },
         2, true},
        {"a temporary frame buffer",
         [&] {
             g_drawPool.bindFrameBuffer(Size(8, 8));
             g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color::blue);
             g_drawPool.releaseFrameBuffer(Rect(20, 20, 8, 8));
         },
         0, false},
    };
    const Point probes[] = {{15, 15}, {22, 22}, {35, 35}, {45, 45}, {60, 60}, {100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GLTest::Rgba> direct;
        if (c.plain) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, c.record);
            g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {}, whole, Rect(), Color::alpha);
            g_drawPool.draw();
            for (const Point& probe : probes)
                direct.push_back(windowPixel(probe));
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] {});
        }
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, c.record, whole, Rect(), Color::alpha);
        g_drawPool.draw();
        EXPECT_EQ(replayDraws(DrawPoolType::FOREGROUND), c.straightDraws == 0 ? 1u : c.straightDraws);
        // A frame that is not handed over again is drawn the same again.
        g_drawPool.draw();
        for (size_t i = 0; i < direct.size(); ++i)
            EXPECT_TRUE(rgbaNear(windowPixel(probes[i]), direct[i], 2)) << "at " << probes[i].x;
    }

    // The buffer no longer lies over the screen pixel for pixel: the frame
    // drawn straight so far is rendered into it and composed, stretched.
    const Color teal(0, 200, 100, 255);
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { g_drawPool.addFilledRect(Rect(10, 10, 40, 40), teal); }, whole,
                       Rect(), Color::alpha);
    g_drawPool.draw();
    EXPECT_EQ(replayDraws(DrawPoolType::FOREGROUND), 1u);
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(Size(window.width() / 2, window.height() / 2));
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(windowPixel(Point(90, 90)), {0, 200, 100, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 110)), {0, 0, 0, 255}));
    emptyPoolsBut(DrawPoolType::LAST);
}

// A resized buffer's new texture holds no picture: the frame taken last is
// rendered into it again before it is composed, and an empty one is not
// composed at all.
TEST_F(DrawPoolTest, AResizedLayerShowsItsLastFrameNotUndefinedPixels)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    pool->setFrameBufferSize(window);
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {}, whole, Rect(), Color::alpha);
    g_drawPool.draw();
    pool->setFrameBufferSize(Size(window.width() / 2, window.height() / 2));
    EXPECT_EQ(replayDraws(DrawPoolType::FOREGROUND), 0u);

    // Clipped, the fill is rendered into the layer.
    const Color teal(0, 200, 100, 255);
    g_drawPool.preDraw(
        DrawPoolType::FOREGROUND,
        [&] {
            g_drawPool.setClipRect(whole, true);
            g_drawPool.addFilledRect(Rect(10, 10, 40, 40), teal);
        },
        whole, Rect(), Color::alpha);
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(windowPixel(Point(40, 40)), {0, 200, 100, 255}));
    pool->setFrameBufferSize(Size(window.width() / 4, window.height() / 4));
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(windowPixel(Point(60, 60)), {0, 200, 100, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(20, 20)), {0, 0, 0, 255}));
    emptyPoolsBut(DrawPoolType::LAST);
}

// A user interface that records nothing leaves its cleared buffer
// transparent: its composition is left out, the frame's pixels are the
// same, and the first thing recorded into it is composed again.
TEST_F(DrawPoolTest, ATransparentUserInterfaceIsNotComposedAndItsFirstDrawIs)
{
    const Size window = g_graphics.getViewportSize();
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    const Rect whole(0, 0, window.width(), window.height());
    const auto at = [](int x, int y) { return windowPixel(Point(x, y)); };
    const auto composeDraws = [] {
        const uint64_t before = g_glCalls.drawCalls;
        g_drawPool.drawPool(DrawPoolType::FOREGROUND);
        return g_glCalls.drawCalls - before;
    };

    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {}, whole, Rect(), Color::alpha);
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] { g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color::blue); });
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(at(3, 3), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(20, 20), {0, 0, 0, 255}));
    EXPECT_EQ(composeDraws(), 0u);

    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] { g_drawPool.addFilledRect(Rect(16, 16, 8, 8), Color::white); },
                       whole, Rect(), Color::alpha);
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(at(20, 20), {255, 255, 255, 255}));
    EXPECT_EQ(composeDraws(), 1u);

    // Empty again: the white is gone with the next frame.
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {}, whole, Rect(), Color::alpha);
    g_drawPool.draw();
    EXPECT_TRUE(rgbaNear(at(20, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(3, 3), {0, 0, 255, 255}));
}

} // namespace

namespace {

// A recorder on another thread hands frames over while the main thread
// takes and replays them: every frame the main thread sees is whole.
TEST_F(DrawPoolTest, FramesHandedOverFromAnotherThreadArriveWhole)
{
    constexpr int Frames = 250;
    constexpr int Rects = 50;
    // The pool keeps the last frame an earlier test gave it: an empty one
    // replaces it, so that every frame seen below is the recorder's.
    record(DrawPoolType::FOREGROUND_MAP, [] {});
    ASSERT_TRUE(drawsOf(DrawPoolType::FOREGROUND_MAP).empty());
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        for (int frame = 1; frame <= Frames; ++frame) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [frame] {
                for (int i = 0; i < Rects; ++i)
                    g_drawPool.addFilledRect(Rect(i, 0, 1, 1), Color(static_cast<uint8_t>(frame), 0, 0, 255));
            });
        }
        done = true;
    });
    int seen = 0;
    int last = 0;
    while (!done || g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->hasChanges()) {
        const auto draws = drawsOf(DrawPoolType::FOREGROUND_MAP);
        if (draws.empty())
            continue;
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0]->coords->getVertexCount(), Rects * 6);
        const int frame = static_cast<int>(draws[0]->state.color.rgba() & 0xFF);
        ASSERT_GE(frame, last);
        if (frame != last)
            ++seen;
        last = frame;
    }
    recorder.join();
    EXPECT_EQ(last, Frames);
    EXPECT_GT(seen, 0);
}

} // namespace

namespace {

// Bars under names: filled rectangles between textured draws of a grouping
// pool, anywhere on the window, show in their colours over the map.
TEST_F(DrawPoolTest, FilledRectsBetweenTexturedDrawsShowInTheirColoursEverywhere)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    emptyPoolsBut(DrawPoolType::CREATURE_INFORMATION);
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(window);
    g_drawPool.preDraw(DrawPoolType::MAP, [&] { g_drawPool.addFilledRect(whole, Color::blue); }, whole, Rect(),
                       Color::black);
    const auto glyph = solidTexture(Size(8, 8), Color::green, true);
    const Point places[] = {{300, 200}, {220, 159}, {300, 300}, {20, 20}, {540, 420}};
    const Color fill(200, 40, 120, 255);
    // The first frame draws the texture itself, the next from the atlas.
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION, [&] {
            for (const Point& at : places) {
                g_drawPool.addFilledRect(Rect(at.x, at.y, 27, 4), Color::black);
                g_drawPool.addFilledRect(Rect(at.x + 1, at.y + 1, 25, 2), fill);
                g_drawPool.addTexturedPos(glyph, at.x, at.y - 12);
            }
        });
        g_drawPool.draw();
        for (const Point& at : places) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " at " << at.x << "," << at.y);
            EXPECT_TRUE(rgbaNear(windowPixel(Point(at.x + 12, at.y + 2)), {200, 40, 120, 255}));
            EXPECT_TRUE(rgbaNear(windowPixel(Point(at.x + 12, at.y)), {0, 0, 0, 255}));
            EXPECT_TRUE(rgbaNear(windowPixel(Point(at.x + 4, at.y - 8)), {0, 255, 0, 255}));
            EXPECT_TRUE(rgbaNear(windowPixel(Point(at.x + 12, at.y + 6)), {0, 0, 255, 255}));
        }
    }
}

} // namespace

namespace {

// Fills that differ in their colours alone replay as one draw with no
// colour upload between them, still in their order (a translucent fill
// blends over the one before it); another opacity, a clip rectangle or a
// textured draw between them start a draw of their own. (The light pool
// records every draw in its order, without grouping.)
TEST_F(DrawPoolTest, FillsOfManyColoursReplayAsOneDrawInTheirOrder)
{
    const auto texture = solidTexture(Size(4, 4), Color::white);
    const auto rgbaOf = [](int i) { return GLTest::Rgba{20 + 10 * i, 200 - 9 * i, 7 * i, 255}; };
    const auto colorOf = [&](int i) {
        const GLTest::Rgba rgba = rgbaOf(i);
        return Color(static_cast<uint8_t>(rgba[0]), static_cast<uint8_t>(rgba[1]), static_cast<uint8_t>(rgba[2]));
    };
    constexpr int Swatches = 20;
    // Replayed straight into the window; the second frame is counted, the
    // first sets the programs' values up.
    std::vector<const DrawObject*> draws;
    for (int frame = 0; frame < 2; ++frame) {
        record(DrawPoolType::LIGHT, [&] {
            for (int i = 0; i < Swatches; ++i)
                g_drawPool.addFilledRect(Rect(10 * i, 100, 8, 8), colorOf(i));
            g_drawPool.addFilledRect(Rect(0, 120, 20, 10), Color::red);
            g_drawPool.addFilledRect(Rect(10, 120, 20, 10), Color(0, 0, 255, 128));
            g_drawPool.setOpacity(0.5f, true);
            g_drawPool.addFilledRect(Rect(40, 120, 10, 10), Color::green);
            g_drawPool.addFilledRect(Rect(60, 120, 10, 10), Color::white);
            g_drawPool.setClipRect(Rect(80, 120, 5, 10), true);
            g_drawPool.addFilledRect(Rect(80, 120, 10, 10), Color::white);
            g_drawPool.addTexturedRect(Rect(100, 120, 4, 4), texture);
            g_drawPool.addFilledRect(Rect(110, 120, 10, 10), Color::blue);
            g_drawPool.addFilledRect(Rect(120, 120, 10, 10), Color::red);
        });
        g_painter.setResolution(g_graphics.getViewportSize(), IdentityMatrix);
        g_painter.resetClipRect();
        g_painter.clear(Color::black);
        g_glCalls.reset();
        draws = drawsOf(DrawPoolType::LIGHT);
    }
    // Recorded as one object a colour, replayed as five draws: the swatches
    // and the overlap; the half-opaque green; the white; the clipped white;
    // the texture with blue and red.
    EXPECT_EQ(draws.size(), size_t(Swatches) + 8);
    EXPECT_EQ(g_glCalls.drawCalls, 5u);
    // The opacity there and back.
    EXPECT_LE(g_glCalls.uniformUploads, 2u);

    const auto at = [](int x, int y) { return windowPixel(Point(x, y)); };
    for (int i = 0; i < Swatches; ++i) {
        EXPECT_TRUE(rgbaNear(at(10 * i + 4, 104), rgbaOf(i))) << "swatch " << i;
        EXPECT_TRUE(rgbaNear(at(10 * i + 9, 104), {0, 0, 0, 255})) << "gap after swatch " << i;
    }
    EXPECT_TRUE(rgbaNear(at(5, 125), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(15, 125), {127, 0, 128, 255}));
    EXPECT_TRUE(rgbaNear(at(25, 125), {0, 0, 128, 255}));
    EXPECT_TRUE(rgbaNear(at(45, 125), {0, 128, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(65, 125), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(82, 125), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(87, 125), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(101, 121), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(115, 125), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbaNear(at(125, 125), {255, 0, 0, 255}));
    // The painter ends in the colour of the last fill.
    EXPECT_EQ(g_painter.getColor(), Color::red);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Fills and draws of one texture in turn, overlapping, replay as one draw
// in their order, each in its own colour; a draw of another texture starts
// the next one.
TEST_F(DrawPoolTest, FillsAndDrawsOfOneTextureReplayAsOneDrawInTheirOrder)
{
    const auto halfBlue = solidTexture(Size(4, 4), Color(0, 0, 255, 128));
    const auto white = solidTexture(Size(4, 4), Color::white);
    for (int frame = 0; frame < 2; ++frame) {
        record(DrawPoolType::LIGHT, [&] {
            g_drawPool.addFilledRect(Rect(0, 150, 20, 10), Color::red);
            g_drawPool.addTexturedRect(Rect(10, 150, 20, 10), halfBlue);
            g_drawPool.addFilledRect(Rect(20, 150, 20, 10), Color::green);
            g_drawPool.addTexturedRect(Rect(50, 150, 10, 10), halfBlue, Color(255, 255, 255, 128));
            g_drawPool.addTexturedRect(Rect(70, 150, 10, 10), white, Color::yellow);
            g_drawPool.addFilledRect(Rect(75, 150, 10, 10), Color::blue);
        });
        g_painter.setResolution(g_graphics.getViewportSize(), IdentityMatrix);
        g_painter.resetClipRect();
        g_painter.clear(Color::black);
        g_glCalls.reset();
        g_drawPool.drawPool(DrawPoolType::LIGHT);
    }
    EXPECT_EQ(g_glCalls.drawCalls, 2u);
    const auto at = [](int x) { return windowPixel(Point(x, 155)); };
    EXPECT_TRUE(rgbaNear(at(5), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(15), {127, 0, 128, 255}));
    EXPECT_TRUE(rgbaNear(at(25), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(35), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(45), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(55), {0, 0, 64, 255}));
    EXPECT_TRUE(rgbaNear(at(72), {255, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(82), {0, 0, 255, 255}));
    // The painter ends in the state of the last draw.
    EXPECT_EQ(g_painter.getColor(), Color::blue);
    EXPECT_EQ(g_painter.getTextureId(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

namespace {

// Pictures drawn alike through a temporary buffer in two replays in a row
// are kept: the next replays draw each kept picture back without rendering
// it again, until its draws or the pixels of a texture change; a picture
// with an action inside is rendered every time.
TEST_F(DrawPoolTest, UnchangedPicturesOfTemporaryBuffersAreKeptUntilTheyChange)
{
    const auto texture = std::make_shared<Texture>(halvesImage(Size(4, 4), Color::red, Color::red));
    constexpr int Pictures = 5;
    const auto frame = [&](const Color& fill, bool withAction) {
        record(DrawPoolType::LIGHT, [&] {
            for (int i = 0; i < Pictures; ++i) {
                g_drawPool.bindFrameBuffer(Size(8, 8));
                g_drawPool.addFilledRect(Rect(0, 0, 4, 4), fill);
                g_drawPool.addTexturedRect(Rect(4, 4, 4, 4), texture, Rect(0, 0, 4, 4));
                if (withAction)
                    g_drawPool.addAction([] {});
                g_drawPool.releaseFrameBuffer(Rect(200 + 20 * i, 100, 8, 8));
            }
        });
        g_painter.setResolution(g_graphics.getViewportSize(), IdentityMatrix);
        g_painter.resetClipRect();
        g_painter.clear(Color::black);
        const uint64_t before = g_glCalls.drawCalls;
        g_drawPool.drawPool(DrawPoolType::LIGHT);
        return g_glCalls.drawCalls - before;
    };
    const auto expectPictures = [](const GLTest::Rgba& fill, const GLTest::Rgba& textured) {
        for (int i = 0; i < Pictures; ++i) {
            SCOPED_TRACE(testing::Message() << "picture " << i);
            EXPECT_TRUE(rgbaNear(windowPixel(Point(201 + 20 * i, 101)), fill));
            EXPECT_TRUE(rgbaNear(windowPixel(Point(205 + 20 * i, 105)), textured));
            EXPECT_TRUE(rgbaNear(windowPixel(Point(205 + 20 * i, 101)), {0, 0, 0, 255}));
        }
    };
    // Rendered: a fill and a texture into each buffer in one draw, then the
    // buffer back.
    constexpr uint64_t Rendered = Pictures * 2;
    // The texture's first replay makes it (its hash is then its GL name);
    // rendered through the temporary buffers, then into buffers of their own.
    frame(Color::green, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(frame(Color::green, false), Rendered);
    EXPECT_EQ(frame(Color::green, false), Rendered);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    expectPictures({0, 255, 0, 255}, {255, 0, 0, 255});
    for (int replay = 0; replay < 2; ++replay) {
        EXPECT_EQ(frame(Color::green, false), uint64_t(Pictures));
        expectPictures({0, 255, 0, 255}, {255, 0, 0, 255});
    }

    // Other draws: rendered again, and kept again after a second replay.
    EXPECT_EQ(frame(Color::blue, false), Rendered);
    expectPictures({0, 0, 255, 255}, {255, 0, 0, 255});
    EXPECT_EQ(frame(Color::blue, false), Rendered);
    EXPECT_EQ(frame(Color::blue, false), uint64_t(Pictures));

    // New pixels of another texture leave them kept.
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    const auto other = std::make_shared<Texture>(halvesImage(Size(4, 4), Color::red, Color::red));
    other->create();
    other->uploadPixels(white.data(), 0, 4, false);
    other->setSmooth(!other->isSmooth());
    EXPECT_EQ(frame(Color::blue, false), uint64_t(Pictures));

    // New pixels of the texture: the kept pictures are rendered again.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    texture->uploadPixels(white.data(), 0, 4, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(frame(Color::blue, false), Rendered);
    expectPictures({0, 0, 255, 255}, {255, 255, 255, 255});
    EXPECT_EQ(frame(Color::blue, false), uint64_t(Pictures));
    expectPictures({0, 0, 255, 255}, {255, 255, 255, 255});
    // A new image waits for the texture's next use, which a kept picture
    // makes too.
    texture->updateImage(halvesImage(Size(4, 4), Color::yellow, Color::yellow));
    EXPECT_EQ(frame(Color::blue, false), Rendered);
    expectPictures({0, 0, 255, 255}, {255, 255, 0, 255});

    // An action may draw something else each time.
    for (int replay = 0; replay < 3; ++replay)
        EXPECT_EQ(frame(Color::blue, true), Rendered);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A kept picture that is not drawn for a while stays kept: an animation
// cycling through a few pictures draws each from its own buffer when it
// comes back, instead of rendering it twice at every change; with more
// pictures than a pool keeps, the one drawn longest ago makes way.
TEST_F(DrawPoolTest, KeptPicturesThatComeBackAreDrawnFromTheirBuffers)
{
    // Sixteen pictures a row.
    const auto place = [](size_t i) { return Point(10 + 12 * static_cast<int>(i % 16), 10 + 12 * static_cast<int>(i / 16)); };
    const auto frame = [&](const std::vector<Color>& fills) {
        record(DrawPoolType::LIGHT, [&] {
            for (size_t i = 0; i < fills.size(); ++i) {
                g_drawPool.bindFrameBuffer(Size(8, 8));
                g_drawPool.addFilledRect(Rect(0, 0, 8, 8), fills[i]);
                g_drawPool.releaseFrameBuffer(Rect(place(i), Size(8, 8)));
            }
        });
        g_painter.setResolution(g_graphics.getViewportSize(), IdentityMatrix);
        g_painter.resetClipRect();
        g_painter.clear(Color::black);
        const uint64_t before = g_glCalls.drawCalls;
        g_drawPool.drawPool(DrawPoolType::LIGHT);
        for (size_t i = 0; i < fills.size(); ++i) {
            const uint32_t fill = fills[i].rgba();
            const GLTest::Rgba expected{int(fill & 0xff), int(fill >> 8 & 0xff), int(fill >> 16 & 0xff), 255};
            EXPECT_TRUE(rgbaNear(windowPixel(place(i) + Point(3, 3)), expected, 1))
                << "picture " << i;
        }
        return g_glCalls.drawCalls - before;
    };
    // Each phase of the animation shows for two replays: rendered through the
    // temporary buffer, then into a buffer of its own.
    const std::vector<Color> phases[] = {{Color::red, Color::green}, {Color::blue, Color::yellow}};
    for (const auto& phase : phases) {
        EXPECT_EQ(frame(phase), 4u);
        EXPECT_EQ(frame(phase), 4u);
    }
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (const auto& phase : phases) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle);
            EXPECT_EQ(frame(phase), 2u) << "drawn from the kept buffers";
            EXPECT_EQ(frame(phase), 2u);
        }
    }

    // Sixty-four pictures fill what the pool keeps; two new ones take the
    // places of the two drawn longest ago, and the others stay kept.
    std::vector<Color> many;
    for (int i = 0; i < 64; ++i)
        many.push_back(Color(static_cast<uint8_t>(4 * i), 128, 255 - static_cast<uint8_t>(4 * i)));
    const std::vector<Color> fresh = {Color(10, 20, 30), Color(40, 50, 60)};
    frame(many);
    frame(many);
    EXPECT_EQ(frame(many), 64u);
    EXPECT_EQ(frame(fresh), 4u);
    EXPECT_EQ(frame(fresh), 4u);
    EXPECT_EQ(frame(fresh), 2u);
    EXPECT_EQ(frame(many), 64u + 2u) << "all but the two that made way";
    emptyPoolsBut(DrawPoolType::LAST);
}

// The map's floors flush its lists: a picture whose binding spans a flush
// is drawn whole every time.
TEST_F(DrawPoolTest, APictureAcrossAFlushOfTheMapIsDrawnWhole)
{
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        map->repaint();
        record(DrawPoolType::MAP, [] {
            g_drawPool.setDrawOrder(2);
            g_drawPool.bindFrameBuffer(Size(8, 8));
            g_drawPool.addFilledRect(Rect(0, 0, 4, 4), Color::red);
            g_drawPool.flush();
            g_drawPool.setDrawOrder(2);
            g_drawPool.addFilledRect(Rect(4, 4, 4, 4), Color::green);
            g_drawPool.releaseFrameBuffer(Rect(20, 20, 8, 8));
        });
        g_painter.setResolution(g_graphics.getViewportSize(), IdentityMatrix);
        g_painter.resetClipRect();
        g_painter.clear(Color::black);
        g_drawPool.drawPool(DrawPoolType::MAP);
        EXPECT_TRUE(rgbaNear(windowPixel(Point(21, 21)), {255, 0, 0, 255}));
        EXPECT_TRUE(rgbaNear(windowPixel(Point(25, 25)), {0, 255, 0, 255}));
        // Nothing of it outside.
        EXPECT_TRUE(rgbaNear(windowPixel(Point(1, 1)), {0, 0, 0, 255}));
        EXPECT_TRUE(rgbaNear(windowPixel(Point(5, 5)), {0, 0, 0, 255}));
    }
}

} // namespace

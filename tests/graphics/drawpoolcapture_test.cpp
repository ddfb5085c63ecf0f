#include <functional>
#include <memory>
#include <vector>

#include "gltest.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolcapture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/recordedpool.h"
#include "graphics/texture.h"

namespace {

TexturePtr atlasTexture(const Color& color)
{
    auto texture = std::make_shared<Texture>(halvesImage(Size(8, 8), color, color));
    texture->allowAtlasCache();
    return texture;
}

class DrawPoolCaptureTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        initSmallDrawPools();
        g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(64, 64));
    }
};

// A frame whose run of draws is captured once and added again from the
// capture records what adding the run anew records, in pools that hash
// their frames (with an atlas), group their states, or hash by set; a run
// that starts with a repeat of the draw before it drops it alike, and a
// draw of the state before in another order goes to that order's batch.
TEST_F(DrawPoolCaptureTest, ARunAddedAgainFromItsCaptureRecordsWhatAddingItAnewDoes)
{
    const auto green = atlasTexture(Color::green);
    const auto red = atlasTexture(Color::red);
    // Given their GL names now, and the atlas layers made by another's
    // copy, they change only by entering the atlas.
    green->create();
    red->create();
    const auto blue = atlasTexture(Color::blue);
    for (const auto type : {DrawPoolType::MAP, DrawPoolType::FOREGROUND_MAP, DrawPoolType::LIGHT}) {
        for (int frame = 0; frame < 2; ++frame) {
            g_drawPool.preDraw(type, [&] { g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), blue); });
            g_drawPool.drawPool(type);
        }
    }
    const auto run = [&] {
        g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), green);
        g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), green);
        g_drawPool.setDrawOrder(2);
        // The state of the draw before, in another order: another batch.
        g_drawPool.addTexturedRect(Rect(24, 0, 8, 8), green);
        g_drawPool.addFilledRect(Rect(8, 0, 4, 4), Color::blue);
        g_drawPool.addTexturedRect(Rect(8, 8, 8, 8), red, Color(255, 255, 255, 128));
        g_drawPool.addTexturedRect(Rect(16, 8, 8, 8), green);
        g_drawPool.setDrawOrder(0);
    };
    const std::function<void()> befores[] = {
        [&] { g_drawPool.addFilledRect(Rect(40, 40, 2, 2), Color::yellow); },
        [&] { g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), green); },
    };
    for (const auto type : {DrawPoolType::MAP, DrawPoolType::FOREGROUND_MAP, DrawPoolType::LIGHT}) {
        for (size_t b = 0; b < std::size(befores); ++b) {
            DrawPoolCapture capture;
            RecordedPool fresh;
            bool captured = false;
            bool added = false;
            // Frames that add the run from its capture where it holds take
            // turns with frames that add it anew. The first replay places
            // the textures in the atlas, which the capture made before does
            // not hold for.
            for (int frame = 0; frame < 6; ++frame) {
                g_drawPool.preDraw(type, [&] {
                    DrawPool& pool = *g_drawPool.getCurrentPool();
                    befores[b]();
                    if (frame % 2 == 1) {
                        run();
                        fresh = recordedPool(pool);
                        return;
                    }
                    if (captured && pool.canAddCaptured(capture)) {
                        pool.addCaptured(capture);
                        added = true;
                        EXPECT_EQ(pool.getDrawOrder(), 0);
                        EXPECT_EQ(recordedPool(pool), fresh) << static_cast<int>(type) << " before " << b;
                        return;
                    }
                    EXPECT_FALSE(added) << "a capture that held stopped holding";
                    pool.beginCapture(capture);
                    run();
                    captured = pool.endCapture();
                    EXPECT_TRUE(captured);
                });
                g_drawPool.drawPool(type);
            }
            EXPECT_TRUE(added) << static_cast<int>(type) << " before " << b;
        }
    }
}

// Anything of a recording in a run but its textured rectangles leaves it
// uncaptured; a state, order, scale or texture name other than the
// capture's refuses its addition.
TEST_F(DrawPoolCaptureTest, WhatACaptureDoesNotHoldLeavesItUncapturedOrRefusesIt)
{
    const auto texture = atlasTexture(Color::green);
    const struct
    {
        const char* name;
        std::function<void()> draw;
    } breakers[] = {
        {"an opacity", [] { g_drawPool.setOpacity(0.5f); }},
        {"a once-only opacity", [] { g_drawPool.setOpacity(0.5f, true); }},
        {"a clip", [] { g_drawPool.setClipRect(Rect(0, 0, 4, 4)); }},
        {"a translation", [] { g_drawPool.translate(2, 2); }},
        {"a pushed state", [] { g_drawPool.pushState(); g_drawPool.popState(); }},
        {"a scale factor", [] { g_drawPool.setScaleFactor(2.f); g_drawPool.setScaleFactor(1.f); }},
        {"a binding", [] {
             g_drawPool.bindFrameBuffer(Size(8, 8));
             g_drawPool.releaseFrameBuffer(Rect(0, 0, 8, 8));
         }},
        {"an action", [] { g_drawPool.getCurrentPool()->addAction([] {}); }},
        {"a coordinate buffer", [] {
             auto coords = std::make_shared<CoordsBuffer>();
             coords->addRect(Rect(0, 0, 4, 4));
             g_drawPool.addTexturedCoordsBuffer(nullptr, coords);
         }},
        {"a triangle", [] { g_drawPool.addFilledTriangle(Point(0, 0), Point(4, 0), Point(0, 4)); }},
        {"a draw that asks", [] { g_drawPool.getCurrentPool()->breakCapture(); }},
    };
    for (const auto& c : breakers) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool& pool = *g_drawPool.getCurrentPool();
            DrawPoolCapture capture;
            pool.beginCapture(capture);
            g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), texture);
            c.draw();
            g_drawPool.addTexturedRect(Rect(8, 0, 8, 8), texture);
            EXPECT_FALSE(pool.endCapture()) << c.name;
            EXPECT_FALSE(pool.canAddCaptured(capture)) << c.name;
            // A capture inside another leaves both uncaptured.
            DrawPoolCapture inner;
            pool.beginCapture(capture);
            pool.beginCapture(inner);
            EXPECT_FALSE(pool.endCapture());
            EXPECT_FALSE(pool.endCapture());
        });
        g_drawPool.drawPool(DrawPoolType::MAP);
    }

    const struct
    {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    } refusers[] = {
        {"an opacity", [] { g_drawPool.setOpacity(0.5f); }, [] { g_drawPool.setOpacity(1.f); }},
        {"a once-only opacity", [] { g_drawPool.setOpacity(0.5f, true); },
         [] { g_drawPool.getCurrentPool()->resetOnlyOnceParameters(); }},
        {"a clip", [] { g_drawPool.setClipRect(Rect(0, 0, 4, 4)); }, [] { g_drawPool.setClipRect(Rect()); }},
        {"another draw order", [] { g_drawPool.setDrawOrder(2); }, [] { g_drawPool.setDrawOrder(0); }},
        {"another scale factor", [] { g_drawPool.setScaleFactor(2.f); }, [] { g_drawPool.setScaleFactor(1.f); }},
        {"a binding", [] { g_drawPool.bindFrameBuffer(Size(8, 8)); },
         [] { g_drawPool.releaseFrameBuffer(Rect(0, 0, 8, 8)); }},
        {"a texture given its GL name", [] { atlasTexture(Color::red)->create(); }, [] {}},
    };
    for (const auto& c : refusers) {
        DrawPoolCapture capture;
        for (int frame = 0; frame < 3; ++frame) {
            g_drawPool.preDraw(DrawPoolType::MAP, [&] {
                DrawPool& pool = *g_drawPool.getCurrentPool();
                if (frame < 2) {
                    // The second capture finds the texture in the atlas.
                    pool.beginCapture(capture);
                    g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), texture);
                    ASSERT_TRUE(pool.endCapture()) << c.name;
                    return;
                }
                ASSERT_TRUE(pool.canAddCaptured(capture)) << c.name;
                c.change();
                EXPECT_FALSE(pool.canAddCaptured(capture)) << c.name;
                c.undo();
            });
            g_drawPool.drawPool(DrawPoolType::MAP);
        }
    }
}

// A capture holds no texture: one let go by its owner is freed, and the
// capture of its draw is no longer added.
TEST_F(DrawPoolCaptureTest, ACaptureKeepsNoTextureAlive)
{
    auto texture = std::make_shared<Texture>(halvesImage(Size(8, 8), Color::green, Color::green));
    const std::weak_ptr<Texture> watched = texture;
    DrawPoolCapture capture;
    // The frames after the one that drew it, each another, let its draw go.
    for (int frame = 0; frame < 4; ++frame) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool& pool = *g_drawPool.getCurrentPool();
            g_drawPool.addFilledRect(Rect(frame, 0, 1, 1));
            if (frame == 0) {
                pool.beginCapture(capture);
                g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), texture);
                ASSERT_TRUE(pool.endCapture());
                texture.reset();
            } else if (frame == 3) {
                EXPECT_TRUE(watched.expired());
                EXPECT_FALSE(pool.canAddCaptured(capture));
            }
        });
        g_drawPool.drawPool(DrawPoolType::MAP);
    }
}

} // namespace

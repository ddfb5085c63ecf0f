// Drawing a tree of 10,000 widgets (100 panels of 100 buttons, each with a
// background and a border, every tenth with an image) into the
// user interface pool, against recording the same rectangles and image
// coordinates straight into the pool: the widget walk's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchwindow.h"
#include "graphics/apng.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "stdext/base64.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr int Panels = 100;
    constexpr int ButtonsPerPanel = 100;
    const Color Face{32, 32, 32, 255};
    const Color Edge{200, 200, 200, 255};

    // A 12 × 12 PNG as Base64 text.
    std::string framePng()
    {
        // These are 576 bytes of value 180, four channels for 144 pixels, so the alpha is 180 too
        // and the picture is partly transparent.
        const std::vector<uint8_t> pixels(12 * 12 * 4, 180);
        std::ostringstream png;
        encodePNG(png, 12, 12, 4, pixels.data());
        return stdext::base64_encode(png.str());
    }

    // Panels form a 10 by 10 grid of 128 x 72 cells, and buttons a 10 by 10 grid of 12 x 7 cells
    // inside each. Panel 23, button 45 gives x = 3 * 128 + 5 * 12 = 444 and y = 2 * 72 + 4 * 7 =
    // 172. The buttons take up 120 x 70 of a panel, so none reaches into the next one. Both
    // benchmarks take their rectangles from here, which keeps the covered areas equal.
    Rect buttonRect(int panel, int button)
    {
        return Rect((panel % 10) * 128 + (button % 10) * 12, (panel / 10) * 72 + (button / 10) * 7, 12, 7);
    }

    UIWidgetPtr buildTree()
    {
        const std::string frame = framePng();
        auto root = std::make_shared<UIWidget>();
        root->setRect(Rect(0, 0, 1280, 720));
        for (int p = 0; p < Panels; ++p) {
            auto panel = std::make_shared<UIWidget>();
            root->addChild(panel);
            panel->setRect(Rect((p % 10) * 128, (p / 10) * 72, 128, 72));
            for (int b = 0; b < ButtonsPerPanel; ++b) {
                auto button = std::make_shared<UIWidget>();
                panel->addChild(button);
                button->setRect(buttonRect(p, b));
                button->setBackgroundColor(Face);
                button->setBorderWidth(1);
                button->setBorderColor(Edge);
                // Picks the first button in each row of ten: 10 per panel, 1,000 in the tree. The
                // direct recording repeats this test, so the two must change together.
                if (b % 10 == 0)
                    button->setImageSource(frame, true);
            }
        }
        return root;
    }

    void BM_DrawWidgetTree(benchmark::State& state)
    {
        if (!openBenchDrawPools()) {
            state.SkipWithError("no X display");
            return;
        }
        const UIWidgetPtr root = buildTree();
        for (auto _ : state) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND,
                               [&] { root->draw(root->getRect(), DrawPoolType::FOREGROUND); });
        }
        // Counts the 10,000 buttons; the root and the 100 panels are walked as well but not
        // counted.
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
        root->destroy();
    }

    // Reference: the same layers recorded without widgets.
    void BM_DrawSameLayersDirectly(benchmark::State& state)
    {
        if (!openBenchDrawPools()) {
            state.SkipWithError("no X display");
            return;
        }
        const TexturePtr frame = g_textures.loadTexture(stdext::base64_decode(framePng()));
        // Rectangles and image coordinates are worked out before the loop, so the timed part just
        // records them.
        std::vector<Rect> rects;
        std::vector<std::shared_ptr<CoordsBuffer>> images;
        for (int p = 0; p < Panels; ++p) {
            for (int b = 0; b < ButtonsPerPanel; ++b) {
                rects.push_back(buttonRect(p, b));
                // A button without an image still gets an empty buffer, which keeps images[i] in
                // step with rects[i]. The vertex count tells the two kinds apart in the loop.
                auto coords = std::make_shared<CoordsBuffer>();
                if (b % 10 == 0)
                    coords->addRect(rects.back(), Rect(0, 0, 12, 12));
                images.push_back(coords);
            }
        }
        for (auto _ : state) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
                for (size_t i = 0; i < rects.size(); ++i) {
                    const Rect& r = rects[i];
                    g_drawPool.addFilledRect(r, Face);
                    if (images[i]->getVertexCount() > 0)
                        g_drawPool.addTexturedCoordsBuffer(frame, images[i]);
                    // Four one-pixel strips stand for the border of width 1 and come after the
                    // face and the image, so they lie on top. Each button thus costs five filled
                    // rectangles, plus a textured buffer if it has an image.
                    g_drawPool.addFilledRect(Rect(r.left(), r.top(), r.width(), 1), Edge);
                    g_drawPool.addFilledRect(Rect(r.right(), r.top(), 1, r.height()), Edge);
                    g_drawPool.addFilledRect(Rect(r.left(), r.bottom(), r.width(), 1), Edge);
                    g_drawPool.addFilledRect(Rect(r.left(), r.top(), 1, r.height()), Edge);
                }
            });
        }
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
    }
}

BENCHMARK(BM_DrawWidgetTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSameLayersDirectly)->Unit(benchmark::kMillisecond);

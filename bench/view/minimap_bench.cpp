// The minimap's own costs in paired rounds: drawing a 256 x 256 view of 16
// blocks against queueing the same textures straight into the pool, and a
// block's picture against a plain loop writing the palette into an image.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchwindow.h"
#include "common/pairedrounds.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "world/minimap.h"

namespace {

constexpr int Side = MinimapBlock::Side;

// Every tile of a block in the colour of its column and row.
MinimapTile patterned(int x, int y) { return MinimapTile{MinimapTileWasSeen, uint8_t((x + y) % 256), 10}; }

void BM_MinimapDraw(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    g_minimap.init();
    // Tiles 64..319 each way: 4 x 4 whole blocks fill the rect at scale 1.
    const Rect screen(0, 0, 256, 256);
    // At scale 1 the 256 tiles run from 191 - 127 = 64 to 191 + 128 = 319, which lines the view up
    // with the block borders.
    const Position camera(64 + 127, 64 + 127, 7);
    std::vector<TexturePtr> textures;
    std::vector<Rect> places;
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            const MinimapBlockPtr block = g_minimap.getOrCreateBlock(Position(64 + bx * Side, 64 + by * Side, 7));
            // The block's column and row shift the pattern: tile (0, 0) of block (1, 2) gets
            // colour 3. The image is built right after filling, so its texture can be collected
            // for the direct drawing.
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x)
                    block->updateTile(x, y, patterned(x + bx, y + by));
            block->updateImage();
            textures.push_back(block->getTexture());
            places.push_back(Rect(bx * Side, by * Side, Side, Side));
        }
    const Color background(0, 0, 40);
    const Rect source(0, 0, Side, Side);
    // Records the clip, background and 16 textures from ready lists, leaving out the work
    // g_minimap.draw does to find them. The empty rectangle at the end lifts the clip again.
    auto direct = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
            g_drawPool.setClipRect(screen);
            g_drawPool.addFilledRect(screen, background);
            for (size_t i = 0; i < textures.size(); ++i)
                g_drawPool.addTexturedRect(places[i], textures[i], source);
            g_drawPool.setClipRect(Rect());
        });
    };
    auto minimap = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { g_minimap.draw(screen, camera, 1, background); });
    };
    pairedrounds::run(state, direct, minimap, "x_direct");
    // An item here is one block, 16 to a frame.
    state.SetItemsProcessed(state.iterations() * 16);
    g_minimap.terminate();
}
BENCHMARK(BM_MinimapDraw)->UseManualTime();

void BM_MinimapBlockImage(benchmark::State& state)
{
    MinimapBlock block;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            block.updateTile(x, y, patterned(x, y));
    TexturePtr kept;
    auto plain = [&] {
        const auto image = std::make_shared<Image>(block.getSize());
        uint8_t* out = image->getPixelData();
        // The output pointer moves four bytes per tile, so the image needs one pixel for each
        // tile, in the order getTiles gives them.
        for (const MinimapTile& tile : block.getTiles()) {
            const int c = tile.color;
            if (c == 255) {
                out[0] = out[1] = out[2] = 0, out[3] = 255;
            } else if (c >= 1 && c <= 215) {
                // Colours 1 to 215 are three base-6 digits, each scaled by 51 to reach 0 to 255.
                // Colour 100 has digits 2, 4, 4 and becomes (102, 204, 204). Colour 255 is opaque
                // black, while 0 and 216 to 254 are fully transparent.
                out[0] = uint8_t((c / 36) % 6 * 51), out[1] = uint8_t((c / 6) % 6 * 51);
                out[2] = uint8_t(c % 6 * 51), out[3] = 255;
            } else {
                out[0] = out[1] = out[2] = out[3] = 0;
            }
            out += 4;
        }
        // Assigning to kept releases the texture of the previous run, so that cost falls inside
        // the reference's time.
        kept = std::make_shared<Texture>(image, true, false);
    };
    auto updated = [&] {
        // No tile changes between rounds, so the picture is requested anew before each update.
        block.requestImage();
        block.updateImage();
    };
    pairedrounds::run(state, plain, updated, "x_plain");
    state.SetItemsProcessed(state.iterations() * MinimapBlock::TileCount);
}
BENCHMARK(BM_MinimapBlockImage)->UseManualTime();

} // namespace

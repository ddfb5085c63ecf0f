// The user-interface pool of 100 item widgets with counts, against the
// same frame-buffer, item and text draws queued straight into the pool, in
// paired rounds: the item widget's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchwindow.h"
#include "syntheticassets.h"
#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gameconfig.h"
#include "fontfixtures.h"
#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "lua/luainterface.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"
#include "view/uiitem.h"
#include "world/item.h"

namespace {

// Shared by the wall, the reference loop and the items-processed figure, so both sides draw the
// same number. At ten a row, 100 slots fill the 400 x 400 root exactly.
constexpr int Items = 100;
const Color CountColor{191, 191, 191, 255};

// Slots have a pitch of 40 pixels and leave a gap of 4: slot 23 is column 3 of row 2, so it starts
// at (120, 80). The widgets and the reference both place by it, so their drawn areas match.
Rect slot(int i) { return Rect((i % 10) * 40, (i / 10) * 40, 36, 36); }

// The synthetic set's stackable item in 100 widgets counting 1..100 under a
// root, and the same items for the reference.
struct ItemWall
{
    ItemWall()
    {
        // The font files have to be in the assets' directory before the import looks for them, and
        // the font has to be imported before the widgets ask for it by name.
        fontfixtures::writeFonts(assets.dir.path());
        g_fonts.importFont("/cells");
        font = g_fonts.getFont("cells");
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<UIItem, UIWidget>();
        root = std::make_shared<UIWidget>();
        root->setRect(Rect(0, 0, 400, 400));
        for (int i = 0; i < Items; ++i) {
            auto widget = std::make_shared<UIItem>();
            root->addChild(widget);
            widget->setRect(slot(i));
            widget->setFont("cells");
            widget->setItemId(assetgen::SyntheticSet::Item);
            widget->setItemCount(i + 1);
            items.push_back(Item::create(assetgen::SyntheticSet::Item));
            items.back()->setCount(static_cast<uint16_t>(i + 1));
        }
        g_dispatcher.poll();
    }
    // Widgets and items go while Lua is still up, and the dispatcher is polled before Lua ends, so
    // that nothing the destruction queued is left for a closed interpreter. The members follow in
    // reverse order, `assets` last.
    ~ItemWall()
    {
        root->destroy();
        root.reset();
        items.clear();
        g_dispatcher.poll();
        g_lua.terminate();
        g_fonts.clearFonts();
    }

    SyntheticAssets assets;
    BitmapFontPtr font;
    UIWidgetPtr root;
    std::vector<ItemPtr> items;
};

void BM_ItemWidgets(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    ItemWall wall;
    const int spriteSize = g_gameConfig.getSpriteSize();
    auto direct = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
            for (int i = 0; i < Items; ++i) {
                const ItemPtr& item = wall.items[static_cast<size_t>(i)];
                g_drawPool.bindFrameBuffer(Size(spriteSize, spriteSize), Color::white);
                item->draw(item->getDisplacement(), true, nullptr);
                g_drawPool.releaseFrameBuffer(slot(i), 0);
                // The first item counts 1 and gets no text; the other 99 show 2 to 100.
                if (i > 0)
                    wall.font->drawText(UIItem::formatCount(i + 1), slot(i), CountColor, Fw::AlignBottomRight);
            }
        });
    };
    auto widgets = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND,
                           [&] { wall.root->draw(wall.root->getRect(), DrawPoolType::FOREGROUND); });
    };
    pairedrounds::run(state, direct, widgets, "x_direct");
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_ItemWidgets)->UseManualTime();

} // namespace

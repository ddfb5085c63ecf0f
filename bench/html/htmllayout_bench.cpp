// One flex layout of 1,000 wrapping items (bare, or each holding a block
// whose sizes the layout invalidates) and one table pass over 100 rows of
// 10 cells, each against setting the rectangles they produce directly.
// The container alternates between two widths, so every pass changes every
// item. And 12 inline flex boxes inside each other around one item, laid
// out from the top, against 12 boxes side by side in one flex row. And the
// flow placement of 1,000 blocks stacked in one parent, each placed again,
// against setting the rectangles it gives directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "ui/uiflexlayout.h"
#include "ui/uihtmlupdates.h"
#include "ui/uitablelayout.h"
#include "ui/uiwidget.h"

namespace
{
    // The four counts size the fixtures and are also handed to `run`, so a change here alters the
    // work and the reported rate together.
    constexpr int FlexItems = 1000;
    constexpr int TableRows = 100;
    constexpr int TableColumns = 10;
    constexpr int FlowBlocks = 1000;

    // Makes a widget with a div node of its own. The calls here link the widgets into a tree, not
    // their nodes. With a null parent the returned pointer is the one handle this function gives
    // out, so the caller must hold it.
    UIWidgetPtr makeHtmlWidget(UIWidget* parent, DisplayType display)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
        if (parent)
            parent->addChild(widget);
        widget->setDisplay(display);
        return widget;
    }

    void setUpOnce()
    {
        // A function-local static runs its initialiser on the first call alone, so the dispatcher
        // is initialised once however many fixtures are built. Each fixture calls this before it
        // sets any geometry.
        static const bool done = [] {
            g_dispatcher.init();
            return true;
        }();
        benchmark::DoNotOptimize(done);
    }

    // Turns between the passes, outside the timing: geometry notices.
    template<typename Pass>
    void run(benchmark::State& state, int items, Pass pass)
    {
        // Passes count from 1, so the first one is odd. A panel built at 800px is therefore asked
        // for 700px in pass 1 and for 800px again in pass 2.
        int n = 0;
        for (auto _ : state) {
            pass(++n);
            state.PauseTiming();
            // Work a pass has deferred is polled here while the clock is stopped; otherwise it
            // would pile up and be charged to a later pass.
            g_dispatcher.poll();
            state.ResumeTiming();
        }
        // The library divides this total by the measured time, which makes the rate one per item
        // and lets benchmarks with the same item count be compared directly.
        state.SetItemsProcessed(state.iterations() * items);
    }

    struct FlexPanel
    {
        UIWidgetPtr body = std::make_shared<UIWidget>();
        UIWidgetPtr container;
        std::vector<UIWidgetPtr> items;

        explicit FlexPanel(bool withChildren = false)
        {
            setUpOnce();
            body->setRect(Rect(0, 0, 1000, 20000));
            container = makeHtmlWidget(body.get(), DisplayType::Flex);
            container->setFlexWrap(FlexWrap::Wrap);
            container->setColumnGap(4);
            container->setRowGap(4);
            // The first argument picks the axis: true is the width, false the height. The width
            // starts at the value `flip` gives for even passes, and the height follows the content
            // because the number of wrapped lines changes with the width.
            container->applyCssSize(true, "800px");
            container->setCssSize(false, SizeUnit::FitContent, 0);
            for (int i = 0; i < FlexItems; ++i) {
                const UIWidgetPtr item = makeHtmlWidget(container.get(), DisplayType::Block);
                // Widths run from 40 to 69, heights from 16 to 20 and grow factors from 0 to 2.
                // Since 5 and 3 both divide 30, the mix repeats every 30 items: items 1 and 31 are
                // both 41 by 17 with grow 1.
                item->setCssSize(true, SizeUnit::Px, 40 + i % 30);
                item->setCssSize(false, SizeUnit::Px, 16 + i % 5);
                item->setFlexGrow(static_cast<float>(i % 3));
                items.push_back(item);
                if (withChildren) {
                    const UIWidgetPtr inner = makeHtmlWidget(item.get(), DisplayType::Block);
                    inner->setCssSize(true, SizeUnit::Px, 10);
                    inner->setCssSize(false, SizeUnit::Px, 10);
                }
            }
            // Work queued while building is polled before the constructor returns, so it does not
            // fall into the first timed pass.
            g_dispatcher.poll();
        }

        // A declared width: the container does not fill the body.
        void flip(int pass) { container->applyCssSize(true, pass % 2 ? "700px" : "800px"); }
    };

    void layOutFlipping(benchmark::State& state, FlexPanel& panel)
    {
        run(state, FlexItems, [&](int pass) {
            panel.flip(pass);
            // Layout is called directly, so its cost falls inside the timed pass instead of
            // waiting for the untimed poll.
            UIFlexLayout::layOut(*panel.container);
        });
    }

    void BM_FlexLayout1000Items(benchmark::State& state)
    {
        FlexPanel panel;
        layOutFlipping(state, panel);
    }

    void BM_FlexLayout1000ItemsWithChildren(benchmark::State& state)
    {
        FlexPanel panel(true);
        layOutFlipping(state, panel);
    }

    // The reference: the rectangles both widths give, set one by one.
    void BM_FlexRectanglesSetDirectly(benchmark::State& state)
    {
        FlexPanel panel;
        // Indexed by the parity of the pass, as `flip` chooses its width: slot 0 holds the 800px
        // rectangles and slot 1 the 700px ones. Both must keep the same parity rule, or rectangles
        // would be set for the wrong width.
        std::vector<Rect> rects[2];
        for (int width = 0; width < 2; ++width) {
            panel.flip(width);
            UIFlexLayout::layOut(*panel.container);
            for (const UIWidgetPtr& item : panel.items)
                rects[width].push_back(item->getRect());
        }
        run(state, FlexItems, [&](int pass) {
            // The width change stays in the timed pass because the layout benchmark pays for it
            // too; what differs is computing the rectangles.
            panel.flip(pass);
            const std::vector<Rect>& target = rects[pass % 2];
            for (size_t i = 0; i < panel.items.size(); ++i)
                panel.items[i]->setRect(target[i]);
        });
    }

    struct Table
    {
        UIWidgetPtr body = std::make_shared<UIWidget>();
        UIWidgetPtr table;
        std::vector<UIWidgetPtr> rows;
        std::vector<UIWidgetPtr> cells;

        Table()
        {
            setUpOnce();
            body->setRect(Rect(0, 0, 1000, 20000));
            table = makeHtmlWidget(body.get(), DisplayType::Table);
            table->applyCssSize(true, "900px");
            table->setCssSize(false, SizeUnit::FitContent, 0);
            for (int r = 0; r < TableRows; ++r) {
                const UIWidgetPtr row = makeHtmlWidget(table.get(), DisplayType::TableRow);
                row->setCssSize(true, SizeUnit::FitContent, 0);
                row->setCssSize(false, SizeUnit::FitContent, 0);
                rows.push_back(row);
                for (int c = 0; c < TableColumns; ++c) {
                    const UIWidgetPtr cell = makeHtmlWidget(row.get(), DisplayType::TableCell);
                    cell->setCssSize(true, SizeUnit::FitContent, 0);
                    // Heights run from 12 to 18. Ten neighbouring cells cover all seven
                    // remainders, so every row has a tallest declared cell of 18, though in a
                    // different column from row to row.
                    cell->setCssSize(false, SizeUnit::Px, 12 + (r + c) % 7);
                    cell->setPaddingLeft(2);
                    cell->setPaddingRight(2);
                    cells.push_back(cell);
                }
            }
            g_dispatcher.poll();
        }

        void flip(int pass) { table->applyCssSize(true, pass % 2 ? "800px" : "900px"); }

        // One table pass is both calls in this order. The reference reads its rectangles after the
        // pair, so they include the result of the column distribution.
        void layOut()
        {
            UITableLayout::layOut(*table);
            UITableLayout::distributeColumns(*table);
        }
    };

    void BM_TableLayout100x10(benchmark::State& state)
    {
        Table table;
        // The rate counts the 1,000 cells; the 100 rows are laid out as well but not counted.
        run(state, TableRows * TableColumns, [&](int pass) {
            table.flip(pass);
            table.layOut();
        });
    }

    void BM_TableRectanglesSetDirectly(benchmark::State& state)
    {
        Table table;
        // Rows come first, then cells, in one flat list per width. Cell c of row r sits at 100 +
        // 10 * r + c, so row 2, cell 3 is entry 123. The timed pass walks the lists in the same
        // order with a single index, so both loops must change together.
        std::vector<Rect> rects[2];
        for (int width = 0; width < 2; ++width) {
            table.flip(width);
            table.layOut();
            for (const UIWidgetPtr& widget : table.rows)
                rects[width].push_back(widget->getRect());
            for (const UIWidgetPtr& widget : table.cells)
                rects[width].push_back(widget->getRect());
        }
        run(state, TableRows * TableColumns, [&](int pass) {
            table.flip(pass);
            const std::vector<Rect>& target = rects[pass % 2];
            size_t i = 0;
            for (const UIWidgetPtr& widget : table.rows)
                widget->setRect(target[i++]);
            for (const UIWidgetPtr& widget : table.cells)
                widget->setRect(target[i++]);
        });
    }

    // Boxes that follow their content, `nested` inside each other or side
    // by side in one row box, around items of 10 by 10.
    struct FlexBoxes
    {
        UIWidgetPtr body = std::make_shared<UIWidget>();
        UIWidgetPtr top;
        std::vector<UIWidgetPtr> items;

        FlexBoxes(int count, bool nested)
        {
            setUpOnce();
            body->setRect(Rect(0, 0, 1000, 1000));
            top = makeHtmlWidget(body.get(), DisplayType::InlineFlex);
            // Either shape has `count` boxes under `top`, each with its own item. When nested, the
            // next box goes into the previous one, after that box's item; otherwise `parent` stays
            // at `top` and the boxes become siblings.
            UIWidgetPtr parent = top;
            for (int i = 0; i < count; ++i) {
                const UIWidgetPtr box = makeHtmlWidget(parent.get(), DisplayType::InlineFlex);
                box->setCssSize(true, SizeUnit::Auto, 0);
                box->setCssSize(false, SizeUnit::Auto, 0);
                const UIWidgetPtr item = makeHtmlWidget(box.get(), DisplayType::Block);
                item->setCssSize(true, SizeUnit::Px, 10);
                item->setCssSize(false, SizeUnit::Px, 10);
                items.push_back(item);
                if (nested)
                    parent = box;
            }
            g_dispatcher.poll();
        }

        // The items alternate between two widths.
        void flip(int pass)
        {
            // The declared width is 10, so a minimum of 12 widens the item on odd passes and a
            // minimum of 10 lets it return on even ones. Boxes sized by their content have to
            // follow.
            for (const UIWidgetPtr& item : items)
                item->setMinWidth(pass % 2 ? 12 : 10);
        }
    };

    void BM_FlexBoxes12Nested(benchmark::State& state)
    {
        FlexBoxes boxes(12, true);
        // The 12 repeats the count given to the constructor and must match it for the rate to
        // hold.
        run(state, 12, [&](int pass) {
            boxes.flip(pass);
            UIFlexLayout::layOut(*boxes.top);
        });
    }

    void BM_FlexBoxes12SideBySide(benchmark::State& state)
    {
        FlexBoxes boxes(12, false);
        run(state, 12, [&](int pass) {
            boxes.flip(pass);
            UIFlexLayout::layOut(*boxes.top);
        });
    }

    // Blocks of alternating heights, each anchored below the one before.
    struct FlowColumn
    {
        UIWidgetPtr body = std::make_shared<UIWidget>();
        UIWidgetPtr column;
        std::vector<UIWidgetPtr> blocks;

        FlowColumn()
        {
            setUpOnce();
            body->setRect(Rect(0, 0, 1000, 40000));
            column = makeHtmlWidget(body.get(), DisplayType::Block);
            column->applyCssSize(true, "900px");
            for (int i = 0; i < FlowBlocks; ++i) {
                const UIWidgetPtr block = makeHtmlWidget(column.get(), DisplayType::Block);
                // Widths run from 100 to 149 and heights from 10 to 16; block 60 is 110 by 14.
                // Uneven heights keep the blocks' offsets from being a plain multiple of the
                // index.
                block->setCssSize(true, SizeUnit::Px, 100 + i % 50);
                block->setCssSize(false, SizeUnit::Px, 10 + i % 7);
                blocks.push_back(block);
            }
            // Placing the blocks here gives them their rectangles before the reference benchmark
            // copies them.
            placeAll();
        }

        // Marks all blocks first and flushes afterwards, so one flush meets the whole column
        // pending. The flush is called here so that its cost is timed rather than left to the poll
        // between passes.
        void placeAll()
        {
            for (const UIWidgetPtr& block : blocks)
                block->scheduleHtmlUpdate(PendingHtmlPlacement);
            flushHtmlUpdates();
        }
    };

    void BM_FlowPlacement1000Blocks(benchmark::State& state)
    {
        FlowColumn flow;
        // The pass number is unused: the sizes stay the same, and scheduling the blocks again is
        // what brings the work back.
        run(state, FlowBlocks, [&](int) { flow.placeAll(); });
    }

    // The reference: the same rectangles, set one by one from a moved start.
    void BM_FlowRectanglesSetDirectly(benchmark::State& state)
    {
        FlowColumn flow;
        std::vector<Rect> rects;
        for (const UIWidgetPtr& block : flow.blocks)
            rects.push_back(block->getRect());
        run(state, FlowBlocks, [&](int pass) {
            for (size_t i = 0; i < flow.blocks.size(); ++i) {
                // Works on a copy, so the shift does not add up over the passes: blocks sit one
                // pixel lower on odd passes and at their original place on even ones. Without the
                // shift, each pass would set the rectangle a block already has.
                Rect rect = rects[i];
                rect.translate(0, pass % 2);
                flow.blocks[i]->setRect(rect);
            }
        });
    }
}

BENCHMARK(BM_FlexBoxes12Nested);
BENCHMARK(BM_FlexBoxes12SideBySide);
BENCHMARK(BM_FlexLayout1000Items);
BENCHMARK(BM_FlexLayout1000ItemsWithChildren);
BENCHMARK(BM_FlexRectanglesSetDirectly);
BENCHMARK(BM_TableLayout100x10);
BENCHMARK(BM_TableRectanglesSetDirectly);
// The two flow benchmarks share the millisecond unit so their times read side by side; those above
// keep the library's default of nanoseconds.
BENCHMARK(BM_FlowPlacement1000Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowRectanglesSetDirectly)->Unit(benchmark::kMillisecond);

// Routing the pointer through a tree of 10,000 widgets (100 rows of 100
// cells): a move (hover and the move targets) and a click (press and release
// with their targets, focus and the click), against finding the cell under
// the same points with a plain walk: over the rows that hold the point, and
// over every widget, as a search must that lets children lie outside their
// parents.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/mouseevents.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "uibenchsetup.h"

namespace
{
    constexpr int Rows = 100;
    constexpr int Columns = 100;
    constexpr int Cell = 8;

    struct Grid
    {
        std::vector<UIWidgetPtr> rows;

        Grid()
        {
            setUpWidgetsOnce();
            g_ui.init();
            g_ui.resize(Size(Columns * Cell, Rows * Cell));
            for (int r = 0; r < Rows; ++r) {
                auto row = std::make_shared<UIWidget>();
                row->setRect(Rect(0, r * Cell, Columns * Cell, Cell));
                g_ui.getRootWidget()->addChild(row);
                for (int c = 0; c < Columns; ++c) {
                    auto cell = std::make_shared<UIWidget>();
                    cell->setRect(Rect(c * Cell, r * Cell, Cell, Cell));
                    row->addChild(cell);
                }
                rows.push_back(row);
            }
            g_dispatcher.poll();
        }
        ~Grid()
        {
            g_ui.terminate();
            g_dispatcher.poll();
        }
    };

    // Points spread over the grid, a different one each time.
    Point pointAt(int n) { return Point((n * 37) % (Columns * Cell), (n * 53) % (Rows * Cell)); }

    // The topmost cell under each point: tested cell by cell, in every row
    // or only in the rows that hold the point.
    void findCellsDirectly(benchmark::State& state, bool onlyRowsUnderThePoint)
    {
        Grid grid;
        int n = 0;
        for (auto _ : state) {
            const Point point = pointAt(++n);
            UIWidgetPtr found;
            for (auto row = grid.rows.rbegin(); row != grid.rows.rend(); ++row) {
                if (onlyRowsUnderThePoint && (found || !(*row)->containsPoint(point)))
                    continue;
                const auto& cells = (*row)->getChildren();
                for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
                    if (!found && (*cell)->isExplicitlyVisible() && (*cell)->containsPoint(point))
                        found = *cell;
            }
            benchmark::DoNotOptimize(found);
        }
    }

    void BM_FindCellUnderPointDirectly(benchmark::State& state) { findCellsDirectly(state, true); }
    BENCHMARK(BM_FindCellUnderPointDirectly);

    void BM_TestEveryWidgetDirectly(benchmark::State& state) { findCellsDirectly(state, false); }
    BENCHMARK(BM_TestEveryWidgetDirectly);

    void BM_RouteMouseMove(benchmark::State& state)
    {
        Grid grid;
        int n = 0;
        for (auto _ : state)
            sendMouseEvent(Fw::MouseMoveInputEvent, pointAt(++n));
    }
    BENCHMARK(BM_RouteMouseMove);

    void BM_RouteClick(benchmark::State& state)
    {
        Grid grid;
        int n = 0;
        for (auto _ : state) {
            const Point point = pointAt(++n);
            sendMouseEvent(Fw::MousePressInputEvent, point);
            sendMouseEvent(Fw::MouseReleaseInputEvent, point);
            // The pressed states' style updates, outside the timing.
            state.PauseTiming();
            g_dispatcher.poll();
            state.ResumeTiming();
        }
    }
    BENCHMARK(BM_RouteClick);
}

// One placement pass over 1,000 children: a vertical box, a grid and an
// anchor chain (each child hung below the one before, stretched to the
// parent's width), against setting the same rectangles directly. The parent
// alternates between two widths, so every pass moves every child. And a
// vertical box built child by child and placed, 20,000 children against
// 5,000: linear growth is 4.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "common/pairedrounds.h"
#include "events/eventdispatcher.h"
#include "lua/luainterface.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uilayout.h"
#include "ui/uiwidget.h"
#include "uibenchsetup.h"

namespace
{
    constexpr int Children = 1000;

    struct Panel
    {
        UIWidgetPtr parent = std::make_shared<UIWidget>();
        std::vector<UIWidgetPtr> children;

        Panel()
        {
            setUpWidgetsOnce();
            parent->setRect(Rect(0, 0, 400, 20000));
            for (int i = 0; i < Children; ++i) {
                auto child = std::make_shared<UIWidget>();
                child->setId("c" + std::to_string(i));
                child->setRect(Rect(0, 0, 10, 16));
                parent->addChild(child);
                children.push_back(child);
            }
        }

        // The other width; its own layout places the children at once.
        void flip(int pass) { parent->setRect(Rect(0, 0, pass % 2 ? 300 : 400, 20000)); }
    };

    // Turns between the passes, outside the timing: geometry notices.
    template<typename Pass>
    void run(benchmark::State& state, Panel& panel, Pass pass)
    {
        int n = 0;
        for (auto _ : state) {
            pass(++n);
            state.PauseTiming();
            g_dispatcher.poll();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * Children);
    }

    void BM_PlaceDirectly(benchmark::State& state)
    {
        Panel panel;
        panel.parent->getLayout()->disableUpdates();
        run(state, panel, [&](int n) {
            const int width = n % 2 ? 300 : 400;
            for (int i = 0; i < Children; ++i)
                panel.children[i]->setRect(Rect(0, i * 16, width, 16));
        });
    }

    void BM_VerticalBoxPass(benchmark::State& state)
    {
        Panel panel;
        panel.parent->setLayout(std::make_shared<UIVerticalLayout>(panel.parent));
        run(state, panel, [&](int n) { panel.flip(n); });
    }

    void BM_GridPass(benchmark::State& state)
    {
        Panel panel;
        auto grid = std::make_shared<UIGridLayout>(panel.parent);
        panel.parent->setLayout(grid);
        grid->setFlow(true);
        run(state, panel, [&](int n) { panel.flip(n); });
    }

    // A vertical box given `count` children one by one, placed to the end,
    // then emptied.
    void buildVerticalBox(int count)
    {
        const auto parent = std::make_shared<UIWidget>();
        parent->setRect(Rect(0, 0, 400, 400));
        parent->setLayout(std::make_shared<UIVerticalLayout>(parent));
        for (int i = 0; i < count; ++i) {
            auto child = std::make_shared<UIWidget>();
            child->setRect(Rect(0, 0, 10, 16));
            parent->addChild(child);
        }
        g_dispatcher.poll();
        parent->destroyChildren();
        g_dispatcher.poll();
    }

    void BM_VerticalBoxOf20000Against5000Children(benchmark::State& state)
    {
        setUpWidgetsOnce();
        pairedrounds::run(state, [] { buildVerticalBox(5000); }, [] { buildVerticalBox(20000); }, "growth");
    }

    void BM_AnchorChainPass(benchmark::State& state)
    {
        Panel panel;
        panel.parent->getLayout()->disableUpdates();
        for (const UIWidgetPtr& child : panel.children) {
            child->addAnchor(Fw::AnchorTop, child == panel.children.front() ? "parent" : "prev",
                             child == panel.children.front() ? Fw::AnchorTop : Fw::AnchorBottom);
            child->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
            child->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
        }
        panel.parent->getLayout()->enableUpdates();
        run(state, panel, [&](int n) { panel.flip(n); });
    }
}

BENCHMARK(BM_PlaceDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerticalBoxPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnchorChainPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerticalBoxOf20000Against5000Children)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

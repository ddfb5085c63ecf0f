// A tree of 10,000 widgets (100 panels of 100 buttons): building it, giving
// every widget a style with state blocks, and one widget's hover turning on
// and off. The references are the same work without the widget machinery:
// a tree of plain nodes (also in paired rounds), and a state change on a
// widget without a style.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "common/pairedrounds.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"
#include "uibenchsetup.h"

namespace
{
    constexpr int Panels = 100;
    constexpr int ButtonsPerPanel = 100;

    struct PlainNode
    {
        std::vector<std::shared_ptr<PlainNode>> children;
        std::weak_ptr<PlainNode> parent;
        int index{-1};
    };

    KZMLNodePtr buttonStyle()
    {
        std::istringstream in(R"(Button
  color: white
  background-color: #202020
  opacity: 1
  focusable: true
  $hover !disabled:
    color: yellow
    background-color: #404040
  $pressed:
    opacity: 0.8
  $disabled:
    color: gray
)");
        return KZMLDocument::parse(in, "bench.kzui")->atIndex(0);
    }

    UIWidgetPtr buildTree()
    {
        auto root = std::make_shared<UIWidget>();
        for (int p = 0; p < Panels; ++p) {
            auto panel = std::make_shared<UIWidget>();
            root->addChild(panel);
            for (int b = 0; b < ButtonsPerPanel; ++b)
                panel->addChild(std::make_shared<UIWidget>());
        }
        return root;
    }

    void BM_BuildWidgetTree(benchmark::State& state)
    {
        setUpWidgetsOnce();
        for (auto _ : state) {
            UIWidgetPtr root = buildTree();
            g_dispatcher.poll();
            state.PauseTiming();
            root->destroy();
            root.reset();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
    }

    std::shared_ptr<PlainNode> buildPlainTree()
    {
        auto root = std::make_shared<PlainNode>();
        for (int p = 0; p < Panels; ++p) {
            auto panel = std::make_shared<PlainNode>();
            panel->parent = root;
            root->children.push_back(panel);
            panel->index = static_cast<int>(root->children.size());
            for (int b = 0; b < ButtonsPerPanel; ++b) {
                auto button = std::make_shared<PlainNode>();
                button->parent = panel;
                panel->children.push_back(button);
                button->index = static_cast<int>(panel->children.size());
            }
        }
        return root;
    }

    // Building the widget tree (and the poll that runs what it posted)
    // against building the plain one, in paired rounds; both trees are
    // taken down untimed.
    void BM_BuildWidgetTreeAgainstPlain(benchmark::State& state)
    {
        setUpWidgetsOnce();
        UIWidgetPtr widgets;
        std::shared_ptr<PlainNode> plain;
        pairedrounds::run(
            state, [&] { plain = buildPlainTree(); },
            [&] {
                widgets = buildTree();
                g_dispatcher.poll();
            },
            "x_plain",
            [&] {
                if (widgets)
                    widgets->destroy();
                widgets.reset();
                plain.reset();
            });
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
    }

    void BM_BuildPlainTree(benchmark::State& state)
    {
        for (auto _ : state) {
            auto root = buildPlainTree();
            benchmark::DoNotOptimize(root);
        }
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
    }

    void BM_StyleWidgetTree(benchmark::State& state)
    {
        setUpWidgetsOnce();
        const UIWidgetPtr root = buildTree();
        g_dispatcher.poll();
        const KZMLNodePtr style = buttonStyle();
        for (auto _ : state) {
            for (const UIWidgetPtr& panel : root->getChildren())
                for (const UIWidgetPtr& button : panel->getChildren())
                    button->setStyleFromNode(style);
            g_dispatcher.poll();
        }
        state.SetItemsProcessed(state.iterations() * Panels * ButtonsPerPanel);
        root->destroy();
    }

    // The hover of one styled button on and off: two style updates.
    void BM_HoverStyledWidget(benchmark::State& state)
    {
        setUpWidgetsOnce();
        const UIWidgetPtr root = buildTree();
        const KZMLNodePtr style = buttonStyle();
        for (const UIWidgetPtr& panel : root->getChildren())
            for (const UIWidgetPtr& button : panel->getChildren())
                button->setStyleFromNode(style);
        g_dispatcher.poll();
        const UIWidgetPtr button = root->getChildByIndex(50)->getChildByIndex(50);
        for (auto _ : state) {
            button->setState(Fw::HoverState, true);
            button->setState(Fw::HoverState, false);
        }
        root->destroy();
    }

    // Reference: the same two state changes on a widget without a style.
    void BM_HoverUnstyledWidget(benchmark::State& state)
    {
        setUpWidgetsOnce();
        auto button = std::make_shared<UIWidget>();
        for (auto _ : state) {
            button->setState(Fw::HoverState, true);
            button->setState(Fw::HoverState, false);
        }
    }
}

BENCHMARK(BM_BuildWidgetTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlainTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWidgetTreeAgainstPlain)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StyleWidgetTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStyledWidget);
BENCHMARK(BM_HoverUnstyledWidget);

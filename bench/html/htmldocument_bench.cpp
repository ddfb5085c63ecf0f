// g_html loading a module's page of 200 rows (600 elements, 400 texts,
// a sheet of five rules with an inherited colour), against the floor of
// parsing the same text and creating one widget per node through the same
// widget class, unstyled and without hooks.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "common/tempdir.h"
#include "dom/htmlnode.h"
#include "dom/htmlparser.h"
#include "events/eventdispatcher.h"
#include "html/htmlmanager.h"
#include "lua/luabinder.h"
#include "resources/resourcemanager.h"
#include "stdext/thread.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr int Rows = 200;

    std::string makePage()
    {
        std::string text = "<link href=\"page.css\"><html><div class=\"list\">";
        for (int i = 0; i < Rows; ++i)
            text += fmt::format("<div class=\"row\" id=\"row{0}\"><span class=\"label\">Item {0}</span>"
                                "<p class=\"note\" style=\"opacity: 0.9\">Note {0}</p></div>",
                                i);
        return text + "</div></html>";
    }

    const std::string& page()
    {
        static const std::string text = makePage();
        return text;
    }

    void setUpOnce()
    {
        static const bool done = [] {
            const auto thread = static_cast<int16_t>(stdext::getThreadId());
            LuaInterface::setLuaThreadId(thread);
            g_dispatcher.init();
            g_resources.init("html_bench");
            // Removed at exit.
            static const TempDir dir("kvn-html-bench");
            const auto module = dir.path() / "modules" / "bench";
            std::filesystem::create_directories(module);
            std::ofstream(module / "page.html") << page();
            std::ofstream(module / "page.css")
                << "div, p, span { display: block; width: auto; height: auto; }\n"
                   ".list { color: #e0e0e0; }\n.row { height: 20px; }\n.label { width: 80px; }\n"
                   ".note:hover { color: #ffffff; }\n";
            g_resources.addSearchPath(dir.path().string());
            g_lua.init();
            g_lua.registerClass<UIWidget>();
            g_lua.bindClassFunctions<UIWidget>({{"create", [] { return std::make_shared<UIWidget>(); }}});
            g_lua.runBuffer("UIHTML = { create = function() return UIWidget.create() end }", "=bench");
            g_ui.init();
            return true;
        }();
        benchmark::DoNotOptimize(done);
    }

    // Clears the parent and drains the deferred work, outside the timing.
    void settle(benchmark::State& state, const UIWidgetPtr& parent)
    {
        state.PauseTiming();
        parent->destroyChildren();
        g_dispatcher.poll();
        state.ResumeTiming();
    }

    void buildByHand(const HtmlNodePtr& node, const UIWidgetPtr& parent)
    {
        for (const HtmlNodePtr& child : node->getChildren()) {
            const UIWidgetPtr widget = g_ui.createWidget("UIHTML", parent);
            widget->setHtmlNode(child);
            buildByHand(child, widget);
        }
    }
}

static void BM_CreateWidgetPerNode(benchmark::State& state)
{
    setUpOnce();
    const UIWidgetPtr parent = std::make_shared<UIWidget>();
    for (auto _ : state) {
        const HtmlNodePtr root = html::parse(page());
        buildByHand(root->querySelector("html"), parent);
        settle(state, parent);
    }
    state.SetItemsProcessed(state.iterations() * Rows * 5);
}
BENCHMARK(BM_CreateWidgetPerNode)->Unit(benchmark::kMillisecond);

static void BM_LoadStyledPage(benchmark::State& state)
{
    setUpOnce();
    const UIWidgetPtr parent = std::make_shared<UIWidget>();
    for (auto _ : state) {
        const uint32_t id = g_html.load("bench", "page.html", parent);
        benchmark::DoNotOptimize(id);
        g_html.destroy(id);
        settle(state, parent);
    }
    state.SetItemsProcessed(state.iterations() * Rows * 5);
}
BENCHMARK(BM_LoadStyledPage)->Unit(benchmark::kMillisecond);

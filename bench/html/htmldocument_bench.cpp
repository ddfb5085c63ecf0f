// g_html loading a module's page of 200 rows (600 elements, 400 texts,
// a sheet of five rules with an inherited colour), against the floor of
// parsing the same text and creating one widget per node through the same
// widget class, unstyled and without hooks.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "html/htmlmanager.h"
#include "dom/htmlparser.h"
#include "htmlbenchsetup.h"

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
            writeHtmlBenchFiles({{"page.html", page()},
                                 {"page.css", "div, p, span { display: block; width: auto; height: auto; }\n"
                                              ".list { color: #e0e0e0; }\n.row { height: 20px; }\n"
                                              ".label { width: 80px; }\n.note:hover { color: #ffffff; }\n"}});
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
}

static void BM_CreateWidgetPerNode(benchmark::State& state)
{
    setUpOnce();
    const UIWidgetPtr parent = std::make_shared<UIWidget>();
    for (auto _ : state) {
        const HtmlNodePtr root = html::parse(page());
        buildWidgetPerNode(root->querySelector("html"), parent);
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

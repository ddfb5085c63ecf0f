// The flow placement of a page of paragraphs, loaded and laid out to the
// end: 4,000 paragraphs against 2,000 (the growth), and 4,000 against the
// floor of building their widgets alone (parsing the same text and one
// widget per node). The pages are destroyed outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "common/pairedrounds.h"
#include "html/htmlmanager.h"
#include "dom/htmlparser.h"
#include "htmlbenchsetup.h"
#include "ui/uihtmlupdates.h"

namespace
{
    std::string pageName(int paragraphs)
    {
        return fmt::format("paragraphs{}.html", paragraphs);
    }

    std::string makePage(int paragraphs)
    {
        std::string text = "<link href=\"paragraphs.css\"><html><body>";
        for (int i = 0; i < paragraphs; ++i)
            text += fmt::format("<p>Paragraph {}</p>", i);
        return text + "</body></html>";
    }

    void setUpOnce()
    {
        static const bool done = [] {
            writeHtmlBenchFiles({{pageName(2000), makePage(2000)},
                                 {pageName(4000), makePage(4000)},
                                 {"paragraphs.css", "html, body, p { display: block; width: auto; height: auto; }\n"}});
            return true;
        }();
        benchmark::DoNotOptimize(done);
    }

    // Runs the deferred work to the end: the update queue yields between
    // its budgets.
    void drain()
    {
        do
            g_dispatcher.poll();
        while (pendingHtmlUpdateCount() > 0);
    }

    struct Holder
    {
        UIWidgetPtr widget = std::make_shared<UIWidget>();

        Holder() { widget->setRect(Rect(0, 0, 800, 600)); }

        uint32_t document = 0;
        HtmlNodePtr root;

        void loadAndLayOut(int paragraphs)
        {
            document = g_html.load("bench", pageName(paragraphs), widget);
            drain();
        }

        void buildAlone(const std::string& text)
        {
            root = html::parse(text);
            buildWidgetPerNode(root->querySelector("html"), widget);
            drain();
        }

        void clear()
        {
            if (document != 0)
                g_html.destroy(document);
            document = 0;
            widget->destroyChildren();
            root.reset();
            drain();
        }
    };
}

static void BM_PlaceParagraphs4000Against2000(benchmark::State& state)
{
    setUpOnce();
    Holder holder;
    pairedrounds::run(
        state, [&] { holder.loadAndLayOut(2000); }, [&] { holder.loadAndLayOut(4000); }, "growth",
        [&] { holder.clear(); });
}
BENCHMARK(BM_PlaceParagraphs4000Against2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

static void BM_PlaceParagraphs4000AgainstBuildingTheirWidgets(benchmark::State& state)
{
    setUpOnce();
    Holder holder;
    const std::string text = makePage(4000);
    pairedrounds::run(
        state, [&] { holder.buildAlone(text); }, [&] { holder.loadAndLayOut(4000); }, "ratio",
        [&] { holder.clear(); });
}
BENCHMARK(BM_PlaceParagraphs4000AgainstBuildingTheirWidgets)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

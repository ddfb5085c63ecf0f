// The style store and the base keys. Importing 500 declarations, each
// derived from the one before, against parsing their markup alone; and a
// style of 24 base keys applied to a widget against a style of as many
// keys that no parser knows (the walk without the work).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr int Declarations = 500;

    const std::string& declarationMarkup()
    {
        static const std::string markup = [] {
            std::string text;
            for (int i = 0; i < Declarations; ++i) {
                text += "Style" + std::to_string(i) + " < " + (i ? "Style" + std::to_string(i - 1) : "UIWidget") + "\n";
                text += "  color: #" + std::to_string(100000 + i) + "\n  opacity: 0.5\n  size: 10 " +
                        std::to_string(i) + "\n  $hover:\n    color: red\n";
            }
            return text;
        }();
        return markup;
    }

    KZMLDocumentPtr parse(const std::string& markup)
    {
        std::istringstream in(markup);
        return KZMLDocument::parse(in, "bench.kzui");
    }

    void BM_ParseStyleDeclarations(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(parse(declarationMarkup()));
    }

    void BM_ImportStyleDeclarations(benchmark::State& state)
    {
        for (auto _ : state) {
            g_ui.importStylesFromNode(parse(declarationMarkup()));
            state.PauseTiming();
            g_ui.clearStyles();
            state.ResumeTiming();
        }
    }

    constexpr const char* BaseKeys = R"(S
  color: white
  background-color: #202020
  opacity: 0.9
  rotation: 0
  pos: 10 20
  size: 100 30
  min-width: 10
  max-width: 400px
  background-offset: 1 1
  background-size: 98 28
  icon-color: #ffffff80
  icon-offset: 2 2
  icon-size: 16 16
  icon-align: left
  enabled: true
  visible: true
  focusable: true
  phantom: false
  clipping: false
  border: 1px solid #ff0000
  border-color-top: blue
  border-width-bottom: 2
  image-draw-order: 1
  text-draw-order: 2
)";

    void applyRepeatedly(benchmark::State& state, const KZMLNodePtr& node)
    {
        auto widget = std::make_shared<UIWidget>();
        for (auto _ : state)
            widget->applyStyle(node);
        benchmark::DoNotOptimize(widget->getRect());
    }

    void BM_ApplyBaseKeys(benchmark::State& state) { applyRepeatedly(state, parse(BaseKeys)->atIndex(0)); }

    void BM_ApplyUnknownKeys(benchmark::State& state)
    {
        const KZMLNodePtr node = parse(BaseKeys)->atIndex(0);
        // Same count and length of tags, none of them a key.
        for (const KZMLNodePtr& child : node->children())
            child->setTag("x-" + std::string(child->tag()));
        applyRepeatedly(state, node);
    }
} // namespace

BENCHMARK(BM_ParseStyleDeclarations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportStyleDeclarations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyBaseKeys);
BENCHMARK(BM_ApplyUnknownKeys);

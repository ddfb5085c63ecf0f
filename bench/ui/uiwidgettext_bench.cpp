// Widget text. Setting 10 KB of chat lines with a colour group for every
// speaker and a text event in every line, against setting the same text
// without markup; both wrap the text to the widget (goal: the markup costs
// a small constant factor, linear in the text).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "uibenchfonts.h"
#include "ui/uiwidget.h"

namespace {

constexpr size_t TextBytes = 10 * 1024;

// The markup form and the plain form of the same chat lines.
std::pair<std::string, std::string> chat()
{
    std::string marked;
    std::string plain;
    for (int line = 0; plain.size() < TextBytes; ++line) {
        const std::string name = "Player" + std::to_string(line);
        const std::string message = " says hello to everyone in the town square, see ";
        marked += "{" + name + ", #ffd040}" + message + "[text-event]item" + std::to_string(line) + "[/text-event]\n";
        plain += name + message + "item" + std::to_string(line) + "\n";
    }
    return {marked, plain};
}

std::shared_ptr<UIWidget> widget()
{
    loadBenchFonts();
    auto widget = std::make_shared<UIWidget>();
    widget->setRect(Rect(0, 0, 400, 10000));
    widget->setTextWrap(true);
    return widget;
}

void BM_SetPlainChatText10KB(benchmark::State& state)
{
    const auto [marked, plain] = chat();
    const auto label = widget();
    for (auto _ : state) {
        label->setText(plain);
        label->setText("");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_SetPlainChatText10KB);

void BM_SetColoredChatText10KB(benchmark::State& state)
{
    const auto [marked, plain] = chat();
    const auto label = widget();
    for (auto _ : state) {
        label->setColoredText(marked);
        label->setText("");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * marked.size()));
}
BENCHMARK(BM_SetColoredChatText10KB);

} // namespace

// The text editor. One keystroke (a typed letter, then Backspace to keep
// the length) in the middle of a 10 KB multi-line text, against setting
// the same text on a plain widget, which lays it out once (goal: a
// keystroke under 1 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "uibenchfonts.h"
#include "uibenchsetup.h"
#include "ui/uitextedit.h"

namespace {

constexpr size_t TextBytes = 10 * 1024;

// Widgets as the client has them, the editor's class bound, and the fonts.
void setUpEditor()
{
    static const bool done = [] {
        setUpWidgetsOnce();
        g_lua.registerClass<UITextEdit, UIWidget>();
        loadBenchFonts();
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

// Lines of prose, 10 KB in all.
std::string prose()
{
    std::string text;
    for (int line = 0; text.size() < TextBytes; ++line)
        text += "Line " + std::to_string(line) + " of a letter written in the client's text area.\n";
    return text;
}

void BM_TextEditKeystrokeIn10KB(benchmark::State& state)
{
    setUpEditor();
    const std::string text = prose();
    auto edit = std::make_shared<UITextEdit>();
    edit->setRect(Rect(0, 0, 400, 300));
    edit->setMultiline(true);
    edit->setText(text);
    edit->setCursorPos(static_cast<int>(text.size() / 2));
    for (auto _ : state) {
        edit->onKeyText("x");
        edit->onKeyPress(Fw::KeyBackspace, Fw::KeyboardNoModifier, 0);
    }
    benchmark::DoNotOptimize(edit->getText().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_TextEditKeystrokeIn10KB)->Unit(benchmark::kMicrosecond);

// The reference: a plain widget taking the same text, twice.
void BM_WidgetSetsThe10KBTextTwice(benchmark::State& state)
{
    setUpEditor();
    const std::string text = prose();
    auto widget = std::make_shared<UIWidget>();
    widget->setRect(Rect(0, 0, 400, 300));
    widget->setTextAlign(Fw::AlignTopLeft);
    for (auto _ : state) {
        widget->setText(text);
        widget->setText(text + "x");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_WidgetSetsThe10KBTextTwice)->Unit(benchmark::kMicrosecond);

} // namespace

// Text. Wrapping and laying out 10 KB of words with the bitmap font,
// against a loop that only adds up the advance of every byte (the least a
// layout must do: goal a small constant factor, linear in the text). A
// cached text redrawn at its place, against drawing the same text with a
// layout and one rectangle a glyph (goal: far cheaper). Colour runs over
// 10 KB of chat text: sorting the glyphs into a buffer a colour against
// one buffer for all, and wrapping with the runs against wrapping without.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchwindow.h"
#include "common/tempdir.h"
#include "fontfixtures.h"
#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "graphics/cachedtext.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "resources/resourcemanager.h"

namespace {

constexpr size_t TextBytes = 10 * 1024;
constexpr int WrapWidth = 300;

const BitmapFontPtr& font()
{
    static TempDir dir("kvn-text-bench");
    static const BitmapFontPtr loaded = [] {
        fontfixtures::writeFonts(dir.path());
        g_resources.init("graphics_bench");
        g_resources.addSearchPath(dir.path().string());
        g_fonts.importFont("/cells");
        return g_fonts.getFont("cells");
    }();
    return loaded;
}

// Words of 2 to 9 letters and a space, like prose.
std::string words(size_t bytes)
{
    std::string text;
    uint32_t seed = 7;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        const int length = 2 + static_cast<int>((seed >> 16) % 8);
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
        text.push_back(' ');
    }
    text.resize(bytes);
    return text;
}

// Chat lines: a speaker's name in one colour, the message in another.
std::string chat(size_t bytes, TextColors& runs)
{
    std::string text;
    const Color colours[] = {Color::yellow, Color::white, Color::teal, Color::orange, Color::lightGray};
    int line = 0;
    while (text.size() < bytes) {
        runs.emplace_back(static_cast<int>(text.size()), colours[line % 5]);
        text += "Player" + std::to_string(line) + ": ";
        runs.emplace_back(static_cast<int>(text.size()), Color::white);
        text += words(40 + line % 30) + "\n";
        ++line;
    }
    return text;
}

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_AdvanceSumReference(benchmark::State& state)
{
    const std::string text = words(TextBytes);
    const int* advances = font()->getGlyphsAdvance();
    for (auto _ : state) {
        int width = 0;
        for (const char c : text)
            width += advances[static_cast<unsigned char>(c)];
        benchmark::DoNotOptimize(width);
    }
    setBytes(state, text.size());
}
BENCHMARK(BM_AdvanceSumReference);

void BM_WrapText10KB(benchmark::State& state)
{
    const std::string text = words(TextBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(font()->wrapText(text, WrapWidth));
    setBytes(state, text.size());
}
BENCHMARK(BM_WrapText10KB);

void BM_LayoutWrappedText10KB(benchmark::State& state)
{
    const std::string text = font()->wrapText(words(TextBytes), WrapWidth);
    std::vector<Point> positions;
    Size size;
    for (auto _ : state) {
        font()->calculateGlyphsPositions(text, Fw::AlignCenter, positions, &size);
        benchmark::DoNotOptimize(size);
    }
    setBytes(state, text.size());
}
BENCHMARK(BM_LayoutWrappedText10KB);

void BM_WrapChatWithoutRuns10KB(benchmark::State& state)
{
    TextColors runs;
    const std::string text = chat(TextBytes, runs);
    for (auto _ : state)
        benchmark::DoNotOptimize(font()->wrapText(text, WrapWidth));
    setBytes(state, text.size());
}
BENCHMARK(BM_WrapChatWithoutRuns10KB);

void BM_WrapChatWithRuns10KB(benchmark::State& state)
{
    TextColors runs;
    const std::string text = chat(TextBytes, runs);
    TextColors moved;
    for (auto _ : state) {
        moved = runs;
        benchmark::DoNotOptimize(font()->wrapText(text, WrapWidth, {}, &moved));
    }
    setBytes(state, text.size());
    state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_WrapChatWithRuns10KB);

// The glyphs of the laid-out chat into coordinate buffers.
struct LaidOutChat
{
    TextColors runs;
    std::string text;
    std::vector<Point> positions;
    Size size;

    LaidOutChat() : text(chat(TextBytes, runs))
    {
        font()->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &size);
    }
};

const Rect WholeText(0, 0, 100000, 100000);

void BM_ChatGlyphsOneBuffer10KB(benchmark::State& state)
{
    const LaidOutChat chat;
    CoordsBuffer coords;
    for (auto _ : state) {
        font()->fillTextCoords(coords, chat.text, chat.size, Fw::AlignTopLeft, WholeText, chat.positions);
        benchmark::DoNotOptimize(coords.getVertexCount());
    }
    setBytes(state, chat.text.size());
}
BENCHMARK(BM_ChatGlyphsOneBuffer10KB);

void BM_ChatGlyphsByColourRun10KB(benchmark::State& state)
{
    const LaidOutChat chat;
    std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>> buffers;
    for (auto _ : state) {
        font()->fillTextColorCoords(buffers, chat.text, chat.runs, chat.size, Fw::AlignTopLeft, WholeText,
                                    chat.positions);
        benchmark::DoNotOptimize(buffers.size());
    }
    setBytes(state, chat.text.size());
}
BENCHMARK(BM_ChatGlyphsByColourRun10KB);

constexpr int DrawsPerFrame = 100;
const std::string RedrawnText = "A creature's name and a line of speech over it";

void BM_TextDrawWithLayout(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {
            for (int i = 0; i < DrawsPerFrame; ++i)
                font()->drawText(RedrawnText, Rect(10, 10, 400, 40), Color::white, Fw::AlignCenter);
        });
    }
    state.SetItemsProcessed(state.iterations() * DrawsPerFrame);
}
BENCHMARK(BM_TextDrawWithLayout);

void BM_CachedTextRedraw(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    CachedText text;
    text.setFont(font());
    text.setText(RedrawnText);
    for (auto _ : state) {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
            for (int i = 0; i < DrawsPerFrame; ++i)
                text.draw(Rect(10, 10, 400, 40), Color::white);
        });
    }
    state.SetItemsProcessed(state.iterations() * DrawsPerFrame);
}
BENCHMARK(BM_CachedTextRedraw);

} // namespace

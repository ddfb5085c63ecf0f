// Text-event tag removal on a line from the server, against scanning the
// same bytes for "[" and copying them (goal: a small constant factor on any
// line). The crafted line has a "[" in every region, which sends each
// region's text back through the search; the chat line is what players
// send. Placing the bounds of every region's text, as the event extraction
// does, is measured on the same lines.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/uitexteventtags.h"

namespace {

std::string repeatedTo(size_t bytes, const std::string& unit)
{
    std::string line;
    line.reserve(bytes + unit.size());
    while (line.size() < bytes)
        line += unit;
    return line;
}

std::string craftedLine()
{
    return repeatedTo(432 * 1024,
                      std::string(TextEventOpenTag) + "[a" + std::string(TextEventCloseTag));
}

std::string chatLine()
{
    return repeatedTo(64 * 1024, "Trader says: selling a fine " + std::string(TextEventOpenTag) + "sword" +
                                     std::string(TextEventCloseTag) + " and " + std::string(TextEventOpenTag) +
                                     TextEventFlag + "shield" + std::string(TextEventCloseTag) + ", ask me; ");
}

void scanAndCopy(benchmark::State& state, const std::string& line)
{
    for (auto _ : state) {
        size_t brackets = 0;
        const char* end = line.data() + line.size();
        for (const char* at = line.data(); (at = static_cast<const char*>(std::memchr(at, '[', end - at)));)
            ++at, ++brackets;
        std::string copy(line);
        benchmark::DoNotOptimize(brackets);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void removeTags(benchmark::State& state, const std::string& line)
{
    for (auto _ : state) {
        std::string drawn = removeTextEventTags(line);
        benchmark::DoNotOptimize(drawn.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

// The begin and end of the text of every region in the line.
std::vector<size_t> regionBounds(const std::string& line)
{
    std::vector<size_t> bounds;
    for (size_t open = line.find(TextEventOpenTag); open != std::string::npos;
         open = line.find(TextEventOpenTag, open + 1)) {
        const size_t inner = open + TextEventOpenTag.size();
        const size_t close = line.find(TextEventCloseTag, inner);
        if (close == std::string::npos)
            break;
        bounds.push_back(inner);
        bounds.push_back(close);
        open = close;
    }
    return bounds;
}

void removeTagsPlacingRegions(benchmark::State& state, const std::string& line)
{
    const std::vector<size_t> bounds = regionBounds(line);
    std::vector<size_t> positions;
    for (auto _ : state) {
        positions = bounds;
        std::string drawn = removeTextEventTags(line, positions);
        benchmark::DoNotOptimize(drawn.data());
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void BM_ScanAndCopyCraftedLine432KB(benchmark::State& state) { scanAndCopy(state, craftedLine()); }
BENCHMARK(BM_ScanAndCopyCraftedLine432KB);

void BM_RemoveTagsCraftedLine432KB(benchmark::State& state) { removeTags(state, craftedLine()); }
BENCHMARK(BM_RemoveTagsCraftedLine432KB);

void BM_RemoveTagsPlacingRegionsCraftedLine432KB(benchmark::State& state)
{
    removeTagsPlacingRegions(state, craftedLine());
}
BENCHMARK(BM_RemoveTagsPlacingRegionsCraftedLine432KB);

void BM_ScanAndCopyChatLine64KB(benchmark::State& state) { scanAndCopy(state, chatLine()); }
BENCHMARK(BM_ScanAndCopyChatLine64KB);

void BM_RemoveTagsChatLine64KB(benchmark::State& state) { removeTags(state, chatLine()); }
BENCHMARK(BM_RemoveTagsChatLine64KB);

void BM_RemoveTagsPlacingRegionsChatLine64KB(benchmark::State& state) { removeTagsPlacingRegions(state, chatLine()); }
BENCHMARK(BM_RemoveTagsPlacingRegionsChatLine64KB);

} // namespace

#pragma once

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/uitextevent.h"
#include "ui/uitexteventtags.h"

// Lines of text-event tags for the removal and extraction tests: random
// lines, their text for failure messages, and a plainly right removal that
// remembers where each kept byte came from.
namespace texteventlines {

inline constexpr std::string_view Open = TextEventOpenTag;
inline constexpr std::string_view Close = TextEventCloseTag;

// Pieces that make whole tags and halves of tags likely, so that removals
// nest, join halves into tags and leave tags unpaired.
inline constexpr std::string_view TangledPieces[] = {
    "[text-event]", "[/text-event]", "[text-event]", "[/text-event]", "[text-", "event]", "[/text-", "[/",
    "[", "]", "/", "text-event", "\x01", "\x01", "a", "b", "\n", "-", "t", "[t",
};

// Pieces of chat lines: events, flags and line breaks without tag halves.
inline constexpr std::string_view ChatPieces[] = {
    "[text-event]", "[/text-event]", "[text-event]", "[/text-event]", "[text-event]\x01", "a", "b", "ab", " ",
    "\n", "]", "-",
};

inline std::string randomText(std::mt19937& random, size_t maxPieces, std::span<const std::string_view> pieces)
{
    std::uniform_int_distribution<size_t> pieceCount(0, maxPieces);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (size_t n = pieceCount(random); n > 0; --n)
        text += pieces[pick(random)];
    return text;
}

inline std::string randomText(std::mt19937& random, size_t maxPieces)
{
    return randomText(random, maxPieces, TangledPieces);
}

// The text with its control bytes shown, for failure messages.
inline std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\x01')
            out += "\\x01";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The drawn text, and for each of its bytes the position in the line it
// came from.
struct TrackedText
{
    std::string text;
    std::vector<size_t> origins;

    // Where a position of the line lands: before the first byte kept from
    // there on.
    size_t place(size_t linePosition) const
    {
        return static_cast<size_t>(std::lower_bound(origins.begin(), origins.end(), linePosition) - origins.begin());
    }
};

// Each opening tag from the left goes with the first closing tag after it
// and the flag that opens the text between them, and the search goes on
// at that text; one byte erase at a time, slow and plain.
inline TrackedText trackedRemoval(std::string_view line)
{
    TrackedText kept{std::string(line), std::vector<size_t>(line.size())};
    std::iota(kept.origins.begin(), kept.origins.end(), size_t{0});
    const auto erase = [&kept](size_t at, size_t count) {
        kept.text.erase(at, count);
        kept.origins.erase(kept.origins.begin() + static_cast<std::ptrdiff_t>(at),
                           kept.origins.begin() + static_cast<std::ptrdiff_t>(at + count));
    };
    for (size_t at = 0;;) {
        const size_t open = kept.text.find(Open, at);
        const size_t close = open == std::string::npos ? open : kept.text.find(Close, open + Open.size());
        if (close == std::string::npos)
            break;
        erase(close, Close.size());
        const size_t inner = open + Open.size();
        if (inner < close && kept.text[inner] == TextEventFlag)
            erase(inner, 1);
        erase(open, Open.size());
        at = open;
    }
    return kept;
}

} // namespace texteventlines

// Events in failure messages: text, range and flag.
inline void PrintTo(const TextEvent& event, std::ostream* out)
{
    *out << '{' << texteventlines::shown(event.text) << ' ' << event.start << '-' << event.end
         << (event.flagged ? " flagged}" : "}");
}

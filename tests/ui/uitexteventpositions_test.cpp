#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ui/texteventlines.h"
#include "ui/textwidgettest.h"

// Each text event of a piece must cover what is drawn of its text. The
// removal of the tags is checked against a plain removal that remembers
// where each drawn byte came from, and the positions against the way they
// were first counted (from the gaps between events, minus the tags in
// them), which is right on lines whose tags all pair plainly.

namespace {

using texteventlines::Close;
using texteventlines::Open;
using texteventlines::shown;

// An event as "\[text-event\](.*?)\[/text-event\]" finds it: where its
// text begins and ends in the line, after the flag.
struct Match
{
    size_t open;
    size_t close;
    size_t begin;
    bool flagged;
};

std::vector<Match> findEvents(std::string_view line)
{
    std::vector<Match> matches;
    for (size_t open = line.find(Open); open != std::string_view::npos;) {
        const size_t inner = open + Open.size();
        const size_t close = line.find(Close, inner);
        if (close == std::string_view::npos)
            break;
        if (line.substr(inner, close - inner).find_first_of("\r\n") != std::string_view::npos) {
            open = line.find(Open, open + 1);
            continue;
        }
        const bool flagged = inner < close && line[inner] == TextEventFlag;
        matches.push_back({open, close, inner + (flagged ? 1 : 0), flagged});
        open = line.find(Open, close + Close.size());
    }
    return matches;
}

size_t countTags(std::string_view text)
{
    size_t bytes = 0;
    for (const std::string_view tag : {Open, Close}) {
        for (size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at + tag.size()))
            bytes += tag.size();
    }
    return bytes;
}

// The start of each event as first counted: the bytes of each gap before
// it that are not tags, plus the texts of the events before it.
std::vector<size_t> countedStarts(std::string_view line, const std::vector<Match>& matches)
{
    std::vector<size_t> starts;
    size_t produced = 0;
    size_t from = 0;
    for (const Match& match : matches) {
        const std::string_view gap = line.substr(from, match.open - from);
        produced += gap.size() - countTags(gap);
        starts.push_back(produced);
        produced += match.close - match.begin;
        from = match.close + Close.size();
    }
    return starts;
}

// Whether the removal takes out just the tags of plain pairs and the
// flags of events: every flag opens an event's text, no pair's text holds
// "[" (so no tag nests or forms where a pair goes), and every closing tag
// ends a pair.
bool pairsPlainly(std::string_view line, const std::vector<Match>& matches)
{
    std::vector<size_t> pairCloses;
    for (size_t at = 0;;) {
        const size_t open = line.find(Open, at);
        const size_t close = open == std::string_view::npos ? open : line.find(Close, open + Open.size());
        if (close == std::string_view::npos)
            break;
        if (line.substr(open, close - open).find('[', 1) != std::string_view::npos)
            return false;
        pairCloses.push_back(close);
        at = close + Close.size();
    }
    for (size_t at = line.find(Close); at != std::string_view::npos; at = line.find(Close, at + 1)) {
        if (!std::binary_search(pairCloses.begin(), pairCloses.end(), at))
            return false;
    }
    for (size_t at = line.find(TextEventFlag); at != std::string_view::npos; at = line.find(TextEventFlag, at + 1)) {
        if (std::none_of(matches.begin(), matches.end(),
                         [at](const Match& m) { return m.flagged && m.begin == at + 1; }))
            return false;
    }
    return true;
}

struct Outcome
{
    bool plain;
    bool countedRight;
};

class TextEventPositionsTest : public TextWidgetTest
{
protected:
    // Extracts the events of the line at a base and checks each against
    // the plain removal; on plainly paired lines also against the count.
    Outcome expectEventsCoverTheirText(const std::string& line)
    {
        constexpr size_t Base = 7;
        const auto widget = std::make_shared<UIWidget>();
        const std::string drawn = widget->extractTextEvents(line, Base);
        const texteventlines::TrackedText kept = texteventlines::trackedRemoval(line);
        const std::vector<Match> matches = findEvents(line);
        const std::vector<TextEvent>& events = widget->getTextEvents();
        const std::vector<size_t> counted = countedStarts(line, matches);
        const auto countedStart = [](const TextEvent& e) { return static_cast<size_t>(e.start) - Base; };
        const Outcome outcome{pairsPlainly(line, matches), std::ranges::equal(events, counted, {}, countedStart)};

        SCOPED_TRACE("line: " + shown(line));
        EXPECT_EQ(drawn, kept.text);
        EXPECT_EQ(events.size(), matches.size());
        for (size_t i = 0; i < std::min(events.size(), matches.size()); ++i) {
            const TextEvent& event = events[i];
            const Match& match = matches[i];
            SCOPED_TRACE("event " + std::to_string(i) + ": " + shown(event.text));
            EXPECT_EQ(event.start, static_cast<int64_t>(Base + kept.place(match.begin)));
            EXPECT_EQ(event.end, static_cast<int64_t>(Base + kept.place(match.close)));
            EXPECT_EQ(event.flagged, match.flagged);
            if (event.start < static_cast<int64_t>(Base) || event.start > event.end)
                continue;
            EXPECT_EQ(drawn.substr(event.start - Base, event.end - event.start), event.text);
            // An event whose text is drawn whole keeps that text.
            const std::string captured = line.substr(match.begin, match.close - match.begin);
            if (static_cast<size_t>(event.end - event.start) == captured.size()) {
                EXPECT_EQ(event.text, captured);
            }
            if (outcome.plain) {
                EXPECT_EQ(event.start, static_cast<int64_t>(Base + counted[i]));
                EXPECT_EQ(event.end, event.start + static_cast<int64_t>(captured.size()));
            }
        }
        return outcome;
    }
};

TEST_F(TextEventPositionsTest, CraftedLinesCoverTheDrawnText)
{
    const std::string o(Open);
    const std::string c(Close);
    const std::string lines[] = {
        // A flag taken out of a region with a line break.
        o + "\x01" "a\nb" + c + " " + o + "c" + c,
        // An opening tag kept before the event after a region with a break.
        o + "x" + o + "y\n" + c + " " + o + "c" + c,
        // A closing tag kept before an event.
        c + "x" + o + "c" + c,
        // An opening tag in an event's text that a later closing tag takes.
        o + "a" + o + "b" + c + "c" + c + o + "d" + c,
        // A tag formed where a region joins what follows it.
        o + "[text-" + c + "event]z" + c + o + "w" + c,
        o + "a" + o + "b[/text-" + c + "event]c" + o + "d" + c,
    };
    for (const std::string& line : lines)
        expectEventsCoverTheirText(line);
}

// The clickable area of an event after a region that lost its flag lies
// on the event's glyph: "ab" in red, then "a", a break and "b c" (the
// fixed font's glyphs are 4 wide, its space 2, its lines 10 high).
TEST_F(TextEventPositionsTest, ColouredTextClicksOnTheDrawnEvent)
{
    const auto widget = widgetAt(Rect(0, 0, 100, 40));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setEventListener(Fw::EventTextClick);
    widget->setColoredText("{ab, red}" + std::string(Open) + "\x01" "a\nb" + std::string(Close) + " " + std::string(Open) +
                           "c" + std::string(Close));
    widget->layoutTextGlyphs();
    ASSERT_EQ(widget->getDrawText(), "aba\nb c");
    EXPECT_EQ(widget->getTextEvents(), (std::vector<TextEvent>{{"c", 6, 7, false}}));
    const auto& areas = widget->getTextEventAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].first, Rect(6, 10, 4, 10));
    EXPECT_EQ(widget->getTextByPos(Point(8, 15)), "c");
    EXPECT_EQ(widget->getTextByPos(Point(2, 15)), "");
}

TEST_F(TextEventPositionsTest, RandomLinesCoverTheDrawnTextAndKeepTheCountedPositions)
{
    std::mt19937 random(20261229);
    int plain = 0;
    int shifted = 0;
    int lines = 0;
    for (const auto pieces : {std::span<const std::string_view>(texteventlines::ChatPieces),
                              std::span<const std::string_view>(texteventlines::TangledPieces)}) {
        for (const auto& [count, maxPieces] : {std::pair<int, size_t>{20000, 24}, {300, 300}}) {
            for (int i = 0; i < count && !HasFailure(); ++i, ++lines) {
                const std::string line = texteventlines::randomText(random, maxPieces, pieces);
                const Outcome outcome = expectEventsCoverTheirText(line);
                plain += outcome.plain ? 1 : 0;
                shifted += outcome.countedRight ? 0 : 1;
            }
        }
    }
    // Both kinds of line came up often enough to mean something.
    EXPECT_GT(plain, lines / 5);
    EXPECT_GT(shifted, lines / 50);
}

} // namespace

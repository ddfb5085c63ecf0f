/*
 * Checks removeTextEventTags, which takes pairs of text event tags out of a line and keeps the
 * text between them. A table of small texts with fixed results runs through it and through the
 * slow reference below, which grounds the reference; random and long built-up texts then only have
 * to give the same from both. The last test also hands over every offset of a line and compares
 * where each one lands with a tracked removal from texteventlines.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ui/texteventlines.h"
#include "ui/uitexteventtags.h"

namespace {

using texteventlines::Close;
using texteventlines::Open;
using texteventlines::randomText;
using texteventlines::shown;

// The tag removal as it first stood, rewriting the rest of the text for
// each pair after a region holding "[": slow on long lines, but plainly
// right, so the removal in use must give its result for every text.
std::string stripLeadingFlag(std::string_view text)
{
    // Only one flag goes, so two at the start leave one. A pair with nothing between its tags
    // gives an empty view, on which front() must not be called.
    if (!text.empty() && text.front() == '\x01')
        text.remove_prefix(1);
    return std::string(text);
}

// Each opening tag takes the nearest closing tag after it, and the search resumes where that
// opening tag stood. This finds nested tags and tags the kept text forms with what follows: a
// region "[text-" followed by "event]z[/text-event]" becomes "[text-event]z[/text-event]", then
// "z". Text before that point is not searched again, so a half tag there stays. Each pass drops
// two tags, so the loop ends.
std::string removeTagPairs(std::string text, size_t at)
{
    for (;;) {
        const size_t open = text.find(Open, at);
        if (open == std::string::npos)
            break;
        const size_t close = text.find(Close, open + Open.size());
        if (close == std::string::npos)
            break;
        const std::string inner = stripLeadingFlag(std::string_view(text).substr(open + Open.size(), close - open - Open.size()));
        text.replace(open, close + Close.size() - open, inner);
        at = open;
    }
    return text;
}

// No tag can begin in a region without "[", so such regions are appended as they come. The first
// region with one is joined to the finished text and the unread rest, and removeTagPairs goes on
// from its start.
std::string referenceRemoval(const std::string& piece)
{
    std::string result;
    size_t at = 0;
    for (;;) {
        const size_t open = piece.find(Open, at);
        const size_t close = open == std::string::npos ? open : piece.find(Close, open + Open.size());
        if (close == std::string::npos)
            break;
        const std::string text = stripLeadingFlag(std::string_view(piece).substr(open + Open.size(), close - open - Open.size()));
        result.append(piece, at, open - at);
        at = close + Close.size();
        if (text.find('[') != std::string::npos) {
            const size_t resume = result.size();
            result += text;
            result.append(piece, at);
            return removeTagPairs(std::move(result), resume);
        }
        result += text;
    }
    // This also keeps an unclosed opening tag: for "x [text-event]y" the loop stops with at still
    // 0, and the whole text is copied.
    result.append(piece, at);
    return result;
}

TEST(TextEventTags, PairsGoFromTheLeftAndTheSearchGoesOnInTheirText)
{
    const std::string o(Open);
    const std::string c(Close);
    // "\x01" is a literal of its own before an "a", because the hex escape would otherwise take
    // that letter as a digit.
    const struct
    {
        const char* name;
        std::string text;
        std::string drawn;
    } cases[] = {
        {"no tags", "plain", "plain"},
        {"pairs in a row", "a" + o + "b" + c + o + c + "c" + o + "d" + c, "abcd"},
        {"nested", o + "a" + o + "b" + c + "c" + c, "abc"},
        {"nested opens at once", o + o + o + "x" + c + c + c + "y", "xy"},
        {"an opening tag joined from a region and what follows", o + "[text-" + c + "event]z" + c, "z"},
        {"a closing tag joined from a region and what follows", o + "a" + o + "b[/text-" + c + "event]c", "abc"},
        {"a half tag before a pair stays", "[text-" + o + "x" + c + "event]y" + c, "[text-xevent]y" + c},
        {"unclosed", "x " + o + "y", "x " + o + "y"},
        {"the inner of two opening tags is left unclosed", o + o + "x" + c, o + "x"},
        {"closing before opening", c + "a" + o + "b", c + "a" + o + "b"},
        {"a stray closing tag stays", c + o + "b" + c + c, c + "b" + c},
        {"line breaks do not stop a pair", o + "a\nb" + c, "a\nb"},
        {"the flag goes at the start of a region only", "\x01" + o + "\x01" + "a\x01" + c + "\x01", "\x01" "a\x01\x01"},
        {"one flag goes of two", o + "\x01\x01" + "a" + c, "\x01" "a"},
        {"a region of the flag alone", o + "\x01" + c, ""},
        {"an empty region keeps the flag after it", o + c + "\x01", "\x01"},
        {"the flag goes before a nested tag, which then has no closing tag", o + "\x01" + o + "x" + c, o + "x"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(removeTextEventTags(k.text), k.drawn);
        EXPECT_EQ(referenceRemoval(k.text), k.drawn);
    }
}

TEST(TextEventTags, RemovalMatchesTheReferenceOnRandomTexts)
{
    std::mt19937 random(20261227);
    // Many short texts, then fewer long ones where removals chain further.
    for (const auto& [count, maxPieces] : {std::pair<int, size_t>{100000, 24}, {3000, 400}}) {
        for (int i = 0; i < count; ++i) {
            const std::string text = randomText(random, maxPieces);
            ASSERT_EQ(removeTextEventTags(text), referenceRemoval(text)) << "text: " << shown(text);
        }
    }
}

TEST(TextEventTags, LongCraftedLinesMatchTheReference)
{
    const std::string o(Open);
    const std::string c(Close);
    std::string pairsHoldingBrackets;
    // One round shrinks to "xy[/text-event]": its first pair completes an opening tag, which pairs
    // with the second closing tag, and the closing tag completed last finds no partner and stays.
    std::string joinedHalves;
    std::string opens;
    std::string closes;
    for (int i = 0; i < 4000; ++i) {
        pairsHoldingBrackets += o + "[a" + c;
        // Each region ends in half a closing tag that the removal completes.
        joinedHalves += o + "x[text-" + c + "event]" + "y[/text-" + c + "event]";
        opens += o;
        closes += c;
    }
    // While outer pairs are removed, their text starts with "[" and the flag stays; it leads only
    // the text of the last pair.
    const std::string deep = opens + "\x01" "middle" + closes;
    for (const std::string& text : {pairsHoldingBrackets, joinedHalves, deep}) {
        const std::string expected = referenceRemoval(text);
        EXPECT_EQ(removeTextEventTags(text), expected);
    }
    EXPECT_EQ(removeTextEventTags(deep), "middle") << "the flag goes with the innermost region only";
}

// Every position of a line lands where the plain removal puts the first
// byte it keeps from there on.
TEST(TextEventTags, PositionsLandBeforeTheFirstByteKeptFromThem)
{
    // The positions start as every offset of the line, its end included, and the call rewrites
    // each to its place in the drawn text.
    const auto expectPlaces = [](const std::string& line) {
        const texteventlines::TrackedText kept = texteventlines::trackedRemoval(line);
        std::vector<size_t> positions(line.size() + 1);
        std::iota(positions.begin(), positions.end(), size_t{0});
        const std::string drawn = removeTextEventTags(line, positions);
        ASSERT_EQ(drawn, kept.text) << "text: " << shown(line);
        for (size_t at = 0; at <= line.size(); ++at)
            ASSERT_EQ(positions[at], kept.place(at)) << "position " << at << " of " << shown(line);
    };
    std::mt19937 random(20261228);
    for (const auto& [count, maxPieces] : {std::pair<int, size_t>{30000, 24}, {500, 400}}) {
        // An ASSERT in the lambda returns from the lambda alone, so the loop itself has to look
        // for a failure to stop.
        for (int i = 0; i < count && !HasFatalFailure(); ++i)
            expectPlaces(randomText(random, maxPieces));
    }
    const std::string o(Open);
    const std::string c(Close);
    std::string deep;
    std::string joinedHalves;
    for (int i = 0; i < 300; ++i) {
        deep = o + deep + c;
        joinedHalves += o + "x[text-" + c + "event]" + "y[/text-" + c + "event]";
    }
    expectPlaces(deep.insert(deep.size() / 2, "\x01middle"));
    expectPlaces(joinedHalves);
}

} // namespace

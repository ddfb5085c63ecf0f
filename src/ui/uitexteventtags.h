#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The tags that mark a text event in coloured text, and the byte that may
// open an event's text to ask for it drawn without an underline.
constexpr std::string_view TextEventOpenTag = "[text-event]";
constexpr std::string_view TextEventCloseTag = "[/text-event]";
constexpr char TextEventFlag = '\x01';

// An event's text without its flag; whether it had one.
inline bool stripTextEventFlag(std::string_view& text)
{
    if (text.empty() || text.front() != TextEventFlag)
        return false;
    text.remove_prefix(1);
    return true;
}

// The text drawn for a piece of coloured text: each opening tag, from the
// left, goes with the first closing tag after it and the flag at the start
// of the text between them, and the search goes on at that text (so tags
// nested in it, or formed where the removal joins it to what follows, go
// too). An opening tag without a closing one after it stays, as does all
// after it.
// Each of `positions` (byte positions of the text, ascending) becomes the
// position in the result of the first byte kept from there on, so the
// bytes kept of a region of the text lie in the result between the
// region's two positions.
std::string removeTextEventTags(std::string_view text, std::span<size_t> positions = {});

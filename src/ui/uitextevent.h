#pragma once

#include <cstdint>
#include <string>

// A part of a widget's text marked "[text-event]...[/text-event]", which
// reacts to the mouse: its text and byte range in the text (end one past
// its last byte). A flagged event began with the byte 0x01 and is drawn
// without an underline.
struct TextEvent
{
    std::string text;
    int64_t start{0};
    int64_t end{0};
    bool flagged{false};

    bool operator==(const TextEvent&) const = default;
};

namespace Fw
{
    // The event listeners of a widget, bits.
    enum WidgetEvents : uint8_t
    {
        EventNone = 0,
        EventTextClick = 1,
        EventTextHover = 2,
    };
}

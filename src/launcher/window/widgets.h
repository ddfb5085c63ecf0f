#pragma once

// The controls of the launcher's window: static texts, a progress bar and
// push buttons. They are plain records that draw themselves on a canvas;
// the window routes input to them.

#include <string>

#include "launcher/window/canvas.h"

namespace vask {

inline constexpr Rgb Background{18, 18, 28};
inline constexpr Rgb NewsText{205, 205, 215};
inline constexpr Rgb White{255, 255, 255};

struct Label
{
    Rect rect;
    std::string text;
    Rgb colour{White};
    const Font* font{nullptr};

    void draw(Canvas& canvas) const;
};

struct ProgressBar
{
    enum State { Normal = 1, Error = 2 };
    Rect rect;
    int position{0};
    int maximum{1000};
    State state{Normal};

    void draw(Canvas& canvas) const;
    // The filled part's width in pixels.
    int filled() const;
};

struct Button
{
    Rect rect;
    std::string text;
    int id{0};
    const Font* font{nullptr};
    bool visible{true};
    bool enabled{true};
    bool isDefault{false};
    bool hovered{false};
    bool pressed{false};
    bool focused{false};

    bool takesInput() const { return visible && enabled; }
    void draw(Canvas& canvas) const;
};

} // namespace vask

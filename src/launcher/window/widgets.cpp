/*
 * Draws each control from its own fields, so a change shows at the window's next paint; without a
 * font, no text is drawn.
 */
#include "launcher/window/widgets.h"

namespace vask {

void Label::draw(Canvas& canvas) const
{
    if (font)
        canvas.paragraph(*font, colour, rect, text);
}

int ProgressBar::filled() const
{
    const int inner = rect.w - 2;
    if (maximum <= 0 || inner <= 0)
        return 0;
    // Keeps the bar inside its outline: a width of 202 leaves 200, and position 505 of 1000 fills
    // 101. The product is taken as long long so it cannot overflow an int.
    const int clamped = std::min(std::max(position, 0), maximum);
    return static_cast<int>(static_cast<long long>(inner) * clamped / maximum);
}

void ProgressBar::draw(Canvas& canvas) const
{
    canvas.fill(rect, Rgb{38, 38, 54});
    canvas.outline(rect, Rgb{90, 90, 110});
    const Rgb bar = state == Error ? Rgb{212, 48, 48} : Rgb{38, 176, 72};
    canvas.fill({rect.x + 1, rect.y + 1, filled(), rect.h - 2}, bar);
}

void Button::draw(Canvas& canvas) const
{
    if (!visible)
        return;
    Rgb face = isDefault ? Rgb{30, 120, 64} : Rgb{48, 48, 70};
    Rgb label = White;
    // Disabled outranks pressed, and pressed outranks hovered.
    if (!enabled) {
        face = Rgb{34, 34, 48};
        label = Rgb{110, 110, 124};
    } else if (pressed) {
        face = isDefault ? Rgb{20, 90, 46} : Rgb{32, 32, 48};
    } else if (hovered) {
        face = isDefault ? Rgb{40, 146, 80} : Rgb{64, 64, 92};
    }
    canvas.fill(rect, face);
    canvas.outline(rect, focused && enabled ? Rgb{140, 180, 255} : Rgb{80, 80, 104});
    if (font)
        canvas.centred(*font, label, rect, text);
}

} // namespace vask

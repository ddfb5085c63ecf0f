#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/timer.h"
#include "graphics/cachedtext.h"
#include "lua/luaobject.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/declarations.h"
#include "world/position.h"

// A short coloured text, as a rule a number, that rises from a position
// and fades out; a task on the draw dispatcher takes it off the map once
// the configured duration has passed.
class AnimatedText : public LuaObject
{
public:
    AnimatedText();
    // The colour is the 8-bit palette colour `colorIndex`.
    AnimatedText(const std::string& text, int colorIndex);

    // Adds the other text's number into this one: both plain integers of
    // one colour and font, this one young enough.
    bool merge(const AnimatedTextPtr& other);
    // Starts the timer and schedules the removal; the text must be held by
    // a shared pointer.
    void onAppear();
    void drawText(const Point& dest, const Rect& visibleRect);

    void setText(const std::string& text) { m_cachedText.setText(text); }
    const std::string& getText() const { return m_cachedText.getText(); }
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Timer& getTimer() const { return m_timer; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }
    const CachedText& getCachedText() const { return m_cachedText; }

    // The life of a text in milliseconds, halved while optimising.
    static int64_t lifetime();

private:
    Color m_color{Color::white};
    Timer m_timer;
    CachedText m_cachedText;
    Point m_offset;
    Position m_position;
};

#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "events/scheduledevent.h"
#include "graphics/cachedtext.h"
#include "lua/luaobject.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/declarations.h"
#include "world/position.h"

// A speech bubble: the lines one speaker said in one message mode at one
// position, each shown until its own expiry. The last line's expiry takes
// the bubble off the map. Also the plain text of a tile or a creature.
class StaticText : public LuaObject
{
public:
    // Lines a bubble holds at most; a further one pushes out the oldest.
    static constexpr size_t MaxMessages = 11;
    // Width the composed text wraps at, in pixels.
    static constexpr int WrapWidth = 275;

    StaticText();

    // False when the bubble already holds lines of another speaker or mode.
    bool addMessage(const std::string& name, uint8_t mode, const std::string& text);
    // Shows the text as it is, without composing.
    void setText(const std::string& text);
    void setFont(const std::string& fontName);
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }

    // Draws the text centred above `dest`, kept inside `parentRect` at a
    // scale of 1 unless that is the null rectangle.
    void drawText(const Point& dest, const Rect& parentRect);

    const std::string& getName() const { return m_name; }
    uint8_t getMessageMode() const { return m_mode; }
    // The oldest line; empty when none is held.
    std::string getFirstMessage() const { return m_messages.empty() ? std::string() : m_messages.front().text; }
    size_t getMessageCount() const { return m_messages.size(); }
    const std::string& getText() const { return m_cachedText.getText(); }
    bool hasText() const { return !m_cachedText.getText().empty(); }
    const Size& getTextSize() const { return m_cachedText.getTextSize(); }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }

private:
    struct Message
    {
        std::string text;
        int64_t expireTime;
    };

    void compose();
    void scheduleUpdate();
    void update();

    std::deque<Message> m_messages;
    std::string m_name;
    uint8_t m_mode{0};
    Color m_color{Color::white};
    CachedText m_cachedText;
    ScheduledEventPtr m_updateEvent;
    Position m_position;
};

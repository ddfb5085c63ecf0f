#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/timer.h"
#include "lua/luaobject.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/declarations.h"
#include "world/diroffsets.h"

class LightReceiver;
class Outfit;
class PainterShaderProgram;
class ThingType;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
using ThingTypePtr = std::shared_ptr<ThingType>;

// An extra outfit piece drawn with a creature, below or above its outfit:
// a creature-category thing type with colours, addons, per-direction
// offsets (apart for a mounted owner) and an optional shader. Scripts clone
// the templates of g_paperdolls and attach the clones to creatures.
class Paperdoll : public LuaObject
{
public:
    static constexpr size_t DirectionCount = 4;

    Paperdoll(uint16_t id, uint16_t thingId);

    // Every field, the thing type and shader shared, and a table of Lua
    // fields of its own that starts as the source's.
    PaperdollPtr clone();
    // Back to no addons, drawn everywhere at size 1 and every offset
    // {on top, 0, 0}; ids, colours, speed and opacity stay.
    void reset();

    uint16_t getId() const { return m_id; }
    uint16_t getThingId() const { return m_thingId; }
    const ThingTypePtr& getThingType() const { return m_thingType; }
    void setThingType(ThingTypePtr type) { m_thingType = std::move(type); }

    uint8_t getHeadColor() const { return m_head; }
    uint8_t getBodyColor() const { return m_body; }
    uint8_t getLegsColor() const { return m_legs; }
    uint8_t getFeetColor() const { return m_feet; }
    void setHeadColor(uint8_t id) { m_head = id; }
    void setBodyColor(uint8_t id) { m_body = id; }
    void setLegsColor(uint8_t id) { m_legs = id; }
    void setFeetColor(uint8_t id) { m_feet = id; }
    void setColor(uint8_t id) { m_head = m_body = m_legs = m_feet = id; }
    void setColorByOutfit(const Outfit& outfit);

    uint32_t getAddons() const { return m_addons; }
    void setAddon(uint32_t bits) { m_addons |= bits; }
    void removeAddon(uint32_t bits) { m_addons &= ~bits; }
    void setAddons(uint32_t bits) { m_addons = bits; }
    bool hasAddon(uint32_t bits) const { return (m_addons & bits) == bits; }

    bool isOnlyAddon() const { return m_onlyAddon; }
    void setOnlyAddon(bool only) { m_onlyAddon = only; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setCanDrawOnUI(bool can) { m_canDrawOnUI = can; }
    bool isUsingMountPattern() const { return m_useMountPattern; }
    void setUseMountPattern(bool use) { m_useMountPattern = use; }
    bool isShownOnMount() const { return m_showOnMount; }
    void setShowOnMount(bool show) { m_showOnMount = show; }
    uint8_t getPriority() const { return m_priority; }
    void setPriority(uint8_t priority) { m_priority = priority; }
    float getSizeFactor() const { return m_sizeFactor; }
    void setSizeFactor(float factor) { m_sizeFactor = factor; }
    // Speed and opacity are kept as whole percents (0..255, 0..100).
    float getSpeed() const { return m_speed / 100.f; }
    void setSpeed(float speed);
    float getOpacity() const { return m_opacity / 100.f; }
    void setOpacity(float opacity);

    void setOffset(int16_t x, int16_t y) { m_dirOffsets.setOffset(x, y); }
    void setMountOffset(int16_t x, int16_t y) { m_mountDirOffsets.setOffset(x, y); }
    void setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop);
    void setMountDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop);
    void setOnTop(bool onTop);
    void setOnTopByDir(uint8_t direction, bool onTop);
    void setMountOnTopByDir(uint8_t direction, bool onTop);
    const DirOffset& getDirOffset(uint8_t direction, bool mounted) const
    {
        return (mounted ? m_mountDirOffsets : m_dirOffsets).at(direction);
    }

    // 0..3, the owner's pattern direction.
    uint8_t getDirection() const { return m_direction; }
    void setDirection(uint8_t direction) { m_direction = direction < DirectionCount ? direction : 0; }

    void setShader(const std::string& name);
    const PainterShaderProgramPtr& getShader() const { return m_shader; }

    // The phase of its own animation, at its speed.
    int getCurrentAnimationPhase();

    // Records the paperdoll into the current draw pool when it belongs to
    // the `onTop` side of its owner's outfit at `point`; phase 0 takes its
    // own. With `drawThings` off it only adds its light to `lightView`.
    void draw(const Point& point, int phase, bool mounted, bool onTop, bool drawThings, const Color& color,
              LightReceiver* lightView = nullptr);

private:
    void drawPatterns(const Point& point, int phase, int patternZ, const Color& color, LightReceiver* lightView);

    uint16_t m_id;
    uint16_t m_thingId;
    uint8_t m_priority{1};
    uint8_t m_head{0};
    uint8_t m_body{0};
    uint8_t m_legs{0};
    uint8_t m_feet{0};
    uint8_t m_speed{100};
    uint8_t m_opacity{100};
    uint8_t m_direction{0};
    uint32_t m_addons{0};
    bool m_onlyAddon{false};
    bool m_canDrawOnUI{true};
    bool m_useMountPattern{false};
    bool m_showOnMount{true};
    float m_sizeFactor{1.0f};
    Timer m_animationStartTimer;
    Timer m_animationTimer;
    DirOffsets<DirectionCount> m_dirOffsets{true};
    DirOffsets<DirectionCount> m_mountDirOffsets{true};
    ThingTypePtr m_thingType;
    PainterShaderProgramPtr m_shader;
};

/*
 * Holds the state of one decoration: its look, its placement per direction, its timing and its
 * children. Setters only store values, and draw() interprets them on the next frame, so changes
 * take effect without further calls. Percentages are kept as small integers and exposed as
 * fractions. An effect made from an image needs clone() before it has anything to show, whereas
 * one made from a thing id looks its type up at each use.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "graphics/declarations.h"
#include "lua/luaobject.h"
#include "stdext/geometry.h"
#include "things/thingtype.h"
#include "world/declarations.h"
#include "world/diroffsets.h"
#include "world/position.h"

class LightReceiver;
class PainterShaderProgram;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;

// A decoration that follows a thing or a tile: the animated look of a thing
// type or an image, drawn under or over its owner with per-direction
// offsets, waves, its own light and effects of its own.
class AttachedEffect : public LuaObject
{
public:
    // A bounce, pulse or fade: active while height and speed are above 0.
    struct Wave
    {
        uint8_t minimum{0};
        uint8_t height{0};
        // A divisor of time: higher values make the wave slower, and 0 turns it off.
        uint16_t speed{0};
        Timer timer;

        bool isActive() const { return height > 0 && speed > 0; }
        // Rises from minimum to minimum + height and back, both times scale.
        int value(float scale) const;
    };
    using DirOffset = ::DirOffset;
    // Directions index the offsets, so m_direction must stay below this.
    static constexpr size_t DirectionCount = 8;

    // None, logged, unless the category is a real one and thingId lies in
    // its list.
    static AttachedEffectPtr create(uint16_t thingId, ThingCategory category);
    // The copy keeps settings, script fields and the remaining loops, but has its own timers.
    AttachedEffectPtr clone();

    // isOnTop names the layer being drawn, and an effect set to the other layer does nothing. With
    // drawThings false only light is gathered, though phases and loops still advance.
    void draw(const Point& dest, bool isOnTop, LightReceiver* lightView, bool drawThings = true);
    void drawLight(const Point& dest, LightReceiver* lightView);
    int getCurrentAnimationPhase();
    ThingType* getThingType() const;

    uint16_t getId() const { return m_id; }
    float getSpeed() const { return m_speed / 100.f; }
    // Kept as whole percent in one byte, so 1.5 becomes 150 and the range is 0 to 2.55.
    void setSpeed(float speed) { m_speed = static_cast<uint8_t>(speed * 100); }
    float getOpacity() const { return m_opacity / 100.f; }
    // Stored like the speed: 0.5 becomes 50. From 100 upwards draw() leaves the pool's opacity
    // alone.
    void setOpacity(float opacity) { m_opacity = static_cast<uint8_t>(opacity * 100); }
    uint16_t getDuration() const { return m_duration; }
    void setDuration(uint16_t duration) { m_duration = duration; }
    int8_t getLoop() const { return m_loop; }
    void setLoop(int8_t loop) { m_loop = loop; }
    void setOnTop(bool onTop);
    void setOnTopByDir(Kvn::Direction direction, bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setDirOffset(Kvn::Direction direction, int8_t x, int8_t y, bool onTop);
    const DirOffset& getDirOffset(Kvn::Direction direction) const { return m_dirOffsets.at(direction); }
    Kvn::Direction getDirection() const { return static_cast<Kvn::Direction>(m_direction); }
    // Values above 7 are capped so that the offset lookup in draw() stays within its eight
    // entries.
    void setDirection(Kvn::Direction direction) { m_direction = direction > 7 ? 7 : direction; }

    bool isHidingOwner() const { return m_hideOwner; }
    void setHideOwner(bool hide) { m_hideOwner = hide; }
    bool isTransform() const { return m_transform; }
    void setTransform(bool transform) { m_transform = transform; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation; }
    void setDisableWalkAnimation(bool disable) { m_disableWalkAnimation = disable; }
    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isFollowingOwner() const { return m_followOwner; }
    void setFollowOwner(bool follow) { m_followOwner = follow; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setCanDrawOnUI(bool can) { m_canDrawOnUI = can; }

    void setShader(const std::string& name);
    const TSize<int>& getSize() const { return m_size; }
    void setSize(const TSize<int>& size) { m_size = size; }
    const Light& getLight() const { return m_light; }
    void setLight(const Light& light) { m_light = light; }
    uint8_t getDrawOrder() const { return m_drawOrder; }
    void setDrawOrder(uint8_t order) { m_drawOrder = order; }
    // Setting a wave also restarts it from its minimum; a height or speed of 0 switches it off.
    void setBounce(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_bounce, minimum, height, speed); }
    void setPulse(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_pulse, minimum, height, speed); }
    void setFade(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_fade, minimum, height, speed); }
    const Wave& getBounce() const { return m_bounce; }

    // Children are drawn with their parent and shared by its clones.
    void attachEffect(const AttachedEffectPtr& effect) { m_children.push_back(effect); }
    const std::vector<AttachedEffectPtr>& getChildren() const { return m_children; }
    // Starts a slide from the current place towards the tile distance between the two positions,
    // and restarts the look's animation with it.
    void move(const Position& from, const Position& to);
    const Point& getMoveOffset() const { return m_moveOffset; }

    uint16_t getThingId() const { return m_thingId; }
    ThingCategory getCategory() const { return m_category; }
    const std::string& getName() const { return m_name; }
    const std::string& getTexturePath() const { return m_texturePath; }
    const TexturePtr& getTexture() const { return m_texture; }

private:
    // The manager fills in the id, name, thing and image path directly, as they have no public
    // setters.
    friend class AttachedEffectManager;

    static void setWave(Wave& wave, uint8_t minimum, uint8_t height, uint16_t speed);
    int getThingPhase(ThingType* type);

    // Loops left to play; a negative value means no limit.
    int8_t m_loop{-1};
    uint8_t m_speed{100};
    uint8_t m_opacity{100};
    // Phase seen by the last counted draw, compared to notice a return to phase 0.
    uint8_t m_lastPhase{0};
    // Applied only in the map's draw pool; elsewhere the pool's current order stays.
    uint8_t m_drawOrder{2};
    uint16_t m_id{0};
    // Timer ticks that a slide from move() takes; 0 jumps straight to its end.
    uint16_t m_duration{0};
    uint32_t m_textureFrame{0};
    bool m_hideOwner{false};
    bool m_transform{false};
    bool m_canDrawOnUI{true};
    bool m_disableWalkAnimation{false};
    bool m_permanent{false};
    bool m_smooth{true};
    bool m_followOwner{false};
    Light m_light;
    uint16_t m_thingId{0};
    // The default is no real category, which is harmless while m_thingId is 0 because the lookup
    // is then skipped.
    ThingCategory m_category{ThingLastCategory};
    // A size of -1 by -1 stands for the texture's own size. Looks from thing types ignore this
    // field.
    TSize<int> m_size{-1, -1};
    // Shared by the phases and the slide, so a restart for one also resets the other.
    Timer m_animationTimer;
    uint8_t m_direction{0};
    DirOffsets<DirectionCount> m_dirOffsets;
    std::string m_texturePath;
    Wave m_bounce;
    Wave m_pulse;
    Wave m_fade;
    PainterShaderProgramPtr m_shader;
    // Takes precedence over the thing type when both are set.
    TexturePtr m_texture;
    std::string m_name;
    std::vector<AttachedEffectPtr> m_children;
    Point m_moveOffset;
};

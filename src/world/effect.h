#pragma once

#include <cstdint>

#include "world/thing.h"

// A magic effect: plays its type's animation on one tile, then a task on
// the dispatcher takes it off the map, unless it is permanent.
class Effect : public Thing
{
public:
    // The effect whose frames last four times the configured ticks.
    static constexpr uint16_t SlowEffectId = 33;

    static EffectPtr create(uint16_t id);

    // Ids outside the effect types keep the current id.
    void setId(uint32_t id) override;
    bool isEffect() const override { return true; }
    ThingType* getThingType() const override;
    void setPosition(const Position& position, uint8_t stackPos = 0) override;
    // Starts the run; the tile calls it once it placed the effect.
    void onAppear() override;
    void draw(const Point& dest, bool drawThings, LightReceiver* lightView) override;

    // Asked when this effect joins `older` on a tile: false drops it (the
    // older one has not shown enough of itself yet); true delays this one
    // so the two do not play in step.
    bool waitFor(const Effect& older);

    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    uint16_t getDuration() const { return m_duration; }
    uint16_t getStartDelay() const { return m_startDelay; }
    int getPatternX() const { return m_numPatternX; }
    int getPatternY() const { return m_numPatternY; }
    int64_t getElapsed() const { return m_animationTimer.ticksElapsed(); }
    // The patterns drawn at `position` seen from the map's central position.
    static std::pair<int, int> drawPatterns(const Position& position, const Position& centre, int patternsX,
                                            int patternsY);

private:
    uint16_t ticksPerFrame() const;

    uint16_t m_duration{0};
    uint16_t m_startDelay{0};
    bool m_permanent{false};
};

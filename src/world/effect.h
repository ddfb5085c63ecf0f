#pragma once

#include <cstdint>

#include "world/thing.h"

// A magic effect: plays its type's animation on one tile, then a task on
// the dispatcher takes it off the map, unless it is permanent.
class Effect : public Thing
{
public:
    static EffectPtr create(uint16_t id);

    // Ids outside the effect types keep the current id.
    void setId(uint32_t id) override;
    bool isEffect() const override { return true; }
    ThingType* getThingType() const override;

    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    uint16_t getDuration() const { return m_duration; }
    uint16_t getStartDelay() const { return m_startDelay; }

private:
    uint16_t m_duration{0};
    uint16_t m_startDelay{0};
    bool m_permanent{false};
};

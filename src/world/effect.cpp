#include "world/effect.h"

#include "things/thingtypemanager.h"

EffectPtr Effect::create(uint16_t id)
{
    auto effect = std::make_shared<Effect>();
    effect->setId(id);
    return effect;
}

void Effect::setId(uint32_t id)
{
    if (id > 0 && id < g_things.getThingTypes(ThingCategoryEffect).size())
        m_id = static_cast<uint16_t>(id);
}

ThingType* Effect::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryEffect).get();
}

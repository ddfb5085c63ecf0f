#include "world/missile.h"

#include "things/thingtypemanager.h"

MissilePtr Missile::create(uint16_t id)
{
    auto missile = std::make_shared<Missile>();
    missile->setId(id);
    return missile;
}

void Missile::setId(uint32_t id)
{
    m_id = id > 0 && id < g_things.getThingTypes(ThingCategoryMissile).size() ? static_cast<uint16_t>(id) : 0;
}

ThingType* Missile::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryMissile).get();
}

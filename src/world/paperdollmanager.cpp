/*
 * Stores paperdolls in a hash map by id and hands out shared pointers to the stored objects, so a
 * change made through one is seen by every later lookup.
 */
#include "world/paperdollmanager.h"

#include "core/global.h"
#include "core/logger.h"
#include "things/thingtypemanager.h"
#include "world/paperdoll.h"

namespace {
Global<PaperdollManager> s_paperdolls;
}
// Must stay below s_paperdolls, whose object it is bound to.
PaperdollManager& g_paperdolls = s_paperdolls.object;

PaperdollPtr PaperdollManager::registerPaperdoll(uint16_t id, uint16_t thingId)
{
    if (m_paperdolls.contains(id)) {
        g_logger.error("PaperdollManager::register({}, {}): has already been registered.", id, thingId);
        return nullptr;
    }
    auto paperdoll = std::make_shared<Paperdoll>(id, thingId);
    m_paperdolls.emplace(id, paperdoll);
    return paperdoll;
}

PaperdollPtr PaperdollManager::getById(uint16_t id)
{
    const auto it = m_paperdolls.find(id);
    if (it == m_paperdolls.end()) {
        g_logger.error("PaperdollManager::getById({}): not found.", id);
        return nullptr;
    }
    const PaperdollPtr& paperdoll = it->second;
    const uint16_t thingId = paperdoll->getThingId();
    // A thing id of 0 skips the lookup, and the paperdoll is returned without a type.
    if (thingId != 0 && !paperdoll->getThingType()) {
        // Valid ids end at size - 1: with 100 creature types, 99 passes and 100 is refused.
        if (thingId >= g_things.getThingTypes(ThingCategoryCreature).size()) {
            g_logger.error("PaperdollManager::getById({}): invalid thing with id {}.", id, thingId);
            return nullptr;
        }
        paperdoll->setThingType(g_things.getThingType(thingId, ThingCategoryCreature));
    }
    return paperdoll;
}

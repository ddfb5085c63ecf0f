#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "things/thingtypeattr.h"
#include "world/declarations.h"

// Templates of attached effects under the numeric ids the server uses;
// every user gets a clone of its own.
class AttachedEffectManager
{
public:
    AttachedEffectPtr registerByThing(uint16_t id, const std::string& name, uint16_t thingId, ThingCategory category);
    AttachedEffectPtr registerByImage(uint16_t id, const std::string& name, const std::string& path, bool smooth);
    AttachedEffectPtr getById(uint16_t id);
    void remove(uint16_t id) { m_effects.erase(id); }
    void clear() { m_effects.clear(); }

private:
    // Logs a duplicate registration.
    bool isFree(uint16_t id, const std::string& name, const char* operation) const;
    AttachedEffectPtr add(uint16_t id, const std::string& name);

    std::unordered_map<uint16_t, AttachedEffectPtr> m_effects;
};

extern AttachedEffectManager& g_attachedEffects;

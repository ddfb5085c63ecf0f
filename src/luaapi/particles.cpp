/*
 * Gives Lua scripts the particle system in three parts: the g_particles table, the effect type
 * class and the particle widget class. The functions share only g_lua, and none calls another. A
 * script imports a particle file through g_particles, can look up the effect types by name, and
 * attaches effects to a UIParticles widget.
 */
#include "luaapi/arearegistrations.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "graphics/particleeffecttype.h"
#include "graphics/particlemanager.h"
#include "lua/luabinder.h"
#include "ui/uiparticles.h"

void luaapi::registerParticlesLuaApi()
{
    g_lua.bindSingletonFunctions("g_particles", &g_particles, {
        {"importParticle", [](const std::string& file) { return g_particles.importParticle(file); }},
        // A table from name to effect type.
        {"getEffectsTypes", [] {
             // The range constructor copies names and pointers into a new map, so Lua gets a
             // snapshot: a type imported later shows up only after another call.
             const auto& types = g_particles.getEffectsTypes();
             return std::unordered_map<std::string, ParticleEffectTypePtr>(types.begin(), types.end());
         }},
        {"terminate", &ParticleManager::terminate},
    });
}

void luaapi::registerParticleEffectTypeLuaClass()
{
    // Registered without a base, so Lua finds just the three rows bound below on an effect type.
    g_lua.registerClass<ParticleEffectType>();
    g_lua.bindClassFunctions<ParticleEffectType>({
        {"create", [] { return std::make_shared<ParticleEffectType>(); }},
        {"getName", &ParticleEffectType::getName},
        {"getDescription", &ParticleEffectType::getDescription},
    });
}

void luaapi::registerUiParticlesLuaClass()
{
    // Naming UIWidget as the base lets a particle widget answer to the widget rows too, so only
    // the effect members need binding here.
    g_lua.registerClass<UIParticles, UIWidget>();
    g_lua.bindClassFunctions<UIParticles>({
        {"create", [] { return std::make_shared<UIParticles>(); }},
        {"addEffect", &UIParticles::addEffect},
        {"setEffect", &UIParticles::setEffect},
        {"clearEffects", &UIParticles::clearEffects},
    });
}

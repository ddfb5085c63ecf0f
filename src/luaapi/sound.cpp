#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "luaapi/luageometrycasts.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundeffect.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

void luaapi::registerSoundLuaApi()
{
    g_lua.bindSingletonFunctions("g_sounds", &g_sounds, {
        {"createSoundEffect", &SoundManager::createSoundEffect},
        {"isEaxEnabled", &SoundManager::isEaxEnabled},
    });

    // Every member but setName is virtual: streams and combined sources
    // answer with their own forms.
    g_lua.registerClass<SoundSource>();
    g_lua.bindClassFunctions<SoundSource>({
        {"create", [] { return std::make_shared<SoundSource>(); }},
        {"setName", &SoundSource::setName},
        {"play", &SoundSource::play},
        {"stop", &SoundSource::stop},
        {"isPlaying", &SoundSource::isPlaying},
        {"setGain", &SoundSource::setGain},
        {"setPosition", &SoundSource::setPosition},
        {"setVelocity", &SoundSource::setVelocity},
        {"setFading", &SoundSource::setFading},
        {"setLooping", &SoundSource::setLooping},
        {"setRelative", &SoundSource::setRelative},
        {"setReferenceDistance", &SoundSource::setReferenceDistance},
        {"setEffect", &SoundSource::setEffect},
        {"removeEffect", &SoundSource::removeEffect},
    });

    // Known to Lua only so that such sources carry the SoundSource members.
    g_lua.registerClass<CombinedSoundSource, SoundSource>();
    g_lua.registerClass<StreamSoundSource, SoundSource>();

    g_lua.registerClass<SoundEffect>();
    g_lua.bindClassFunctions<SoundEffect>({
        {"setPreset", &SoundEffect::setPreset},
    });
}

/*
 * Connects the sound system to Lua: the g_sounds table for the manager, then the classes of the
 * objects scripts handle, namely sources, effects and channels. Sources form a small hierarchy,
 * with the combined and stream kinds registered under SoundSource. Effects and channels stand
 * alone.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundchannel.h"
#include "sound/soundeffect.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

// Within this function SoundSource is registered before the two classes that name it as their
// base; keep that order when adding another kind of source.
void luaapi::registerSoundLuaApi()
{
    // These rows act on the manager as a whole. Playing on one channel or changing one source goes
    // through the class rows further down.
    g_lua.bindSingletonFunctions("g_sounds", &g_sounds, {
        {"preload", &SoundManager::preload},
        {"play", &SoundManager::play},
        {"getChannel", &SoundManager::getChannel},
        {"stopAll", &SoundManager::stopAll},
        {"enableAudio", &SoundManager::enableAudio},
        {"disableAudio", &SoundManager::disableAudio},
        {"setAudioEnabled", &SoundManager::setAudioEnabled},
        {"isAudioEnabled", &SoundManager::isAudioEnabled},
        {"setPosition", &SoundManager::setPosition},
        {"createSoundEffect", &SoundManager::createSoundEffect},
        {"isEaxEnabled", &SoundManager::isEaxEnabled},
        {"loadClientFiles", &SoundManager::loadClientFiles},
        {"getAudioFileNameById", &SoundManager::getAudioFileNameById},
    });

    // Every member but setName is virtual: streams and combined sources
    // answer with their own forms.
    g_lua.registerClass<SoundSource>();
    // A pointer to a virtual member is resolved on the object it is called with, so the play row
    // bound here runs a stream's own play when the object is a stream. A member made non-virtual
    // would run the SoundSource form for every kind.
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
    // A member that only streams have would need a bindClassFunctions call for this class, as
    // registering it adds no rows.
    g_lua.registerClass<StreamSoundSource, SoundSource>();

    // There is no create row on this class; the g_sounds table has createSoundEffect.
    g_lua.registerClass<SoundEffect>();
    g_lua.bindClassFunctions<SoundEffect>({
        {"setPreset", &SoundEffect::setPreset},
    });

    // A channel is not a SoundSource to Lua: it has no base here, so its play, stop and setGain
    // are bound separately, and source rows such as setLooping are not available on it.
    g_lua.registerClass<SoundChannel>();
    g_lua.bindClassFunctions<SoundChannel>({
        {"play", &SoundChannel::play},
        {"stop", &SoundChannel::stop},
        {"enqueue", &SoundChannel::enqueue},
        {"enable", &SoundChannel::enable},
        {"disable", &SoundChannel::disable},
        {"setGain", &SoundChannel::setGain},
        {"getGain", &SoundChannel::getGain},
        {"setEnabled", &SoundChannel::setEnabled},
        {"isEnabled", &SoundChannel::isEnabled},
        {"getId", &SoundChannel::getId},
    });
}

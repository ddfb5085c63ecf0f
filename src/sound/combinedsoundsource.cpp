/*
 * Passes each playback call on to the member sources one after another through forEach, so a
 * change reaches them all before the call returns. The two state queries ask the members instead
 * of keeping a state here. Members receive only the calls made after they were added; earlier
 * settings are not repeated for them.
 */
#include "sound/combinedsoundsource.h"

#include <algorithm>

#include "sound/soundeffect.h"

CombinedSoundSource::CombinedSoundSource() : SoundSource(0u) {}

void CombinedSoundSource::play() { forEach([](SoundSource& s) { s.play(); }); }
void CombinedSoundSource::stop() { forEach([](SoundSource& s) { s.stop(); }); }

bool CombinedSoundSource::isBuffering()
{
    // Stops at the first member that says yes, so later ones may not be asked; without members the
    // answer is false.
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& s) { return s->isBuffering(); });
}

bool CombinedSoundSource::isPlaying()
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& s) { return s->isPlaying(); });
}

void CombinedSoundSource::setLooping(bool looping) { forEach([&](SoundSource& s) { s.setLooping(looping); }); }
void CombinedSoundSource::setRelative(bool relative) { forEach([&](SoundSource& s) { s.setRelative(relative); }); }
void CombinedSoundSource::setReferenceDistance(float distance) { forEach([&](SoundSource& s) { s.setReferenceDistance(distance); }); }
void CombinedSoundSource::setGain(float gain) { forEach([&](SoundSource& s) { s.setGain(gain); }); }
void CombinedSoundSource::setPitch(float pitch) { forEach([&](SoundSource& s) { s.setPitch(pitch); }); }
void CombinedSoundSource::setPosition(const Point& position) { forEach([&](SoundSource& s) { s.setPosition(position); }); }
void CombinedSoundSource::setVelocity(const Point& velocity) { forEach([&](SoundSource& s) { s.setVelocity(velocity); }); }
void CombinedSoundSource::setFading(FadeState state, float fadeTime) { forEach([&](SoundSource& s) { s.setFading(state, fadeTime); }); }
// The pointer is copied for each member, so they share one effect; moving it would leave null for
// the members after the first.
void CombinedSoundSource::setEffect(SoundEffectPtr effect) { forEach([&](SoundSource& s) { s.setEffect(effect); }); }
void CombinedSoundSource::removeEffect() { forEach([](SoundSource& s) { s.removeEffect(); }); }
void CombinedSoundSource::update() { forEach([](SoundSource& s) { s.update(); }); }

/*
 * Forward declarations and shared pointer aliases for the sound classes, letting headers name them
 * without including their definitions; code that creates or uses an object still needs the full
 * class.
 */
#pragma once

#include <memory>

class SoundFile;
class SoundBuffer;
class SoundSource;
class StreamSoundSource;
class CombinedSoundSource;
class SoundEffect;

using SoundFilePtr = std::shared_ptr<SoundFile>;
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;
using SoundSourcePtr = std::shared_ptr<SoundSource>;
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;
using CombinedSoundSourcePtr = std::shared_ptr<CombinedSoundSource>;
using SoundEffectPtr = std::shared_ptr<SoundEffect>;
class SoundChannel;
using SoundChannelPtr = std::shared_ptr<SoundChannel>;

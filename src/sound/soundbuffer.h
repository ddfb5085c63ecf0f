#pragma once

#include <cstdint>

#include "sound/declarations.h"

// One OpenAL buffer holding a whole file decoded at once; shared by the
// sound manager's cache and every source that plays it.
class SoundBuffer
{
public:
    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Decodes the whole file into the buffer; false, logged, on failure.
    bool fillBuffer(const SoundFilePtr& soundFile);
    // Uploads `size` bytes of samples in an OpenAL format (AL_FORMAT_*).
    bool fillBuffer(int format, const void* data, int size, int rate);

    uint32_t getBufferId() const { return m_bufferId; }

private:
    uint32_t m_bufferId{0};
};

#pragma once

#include <memory>

#include "sound/soundfile.h"

struct OggVorbis_File;

// Ogg Vorbis through vorbisfile, reading from the file stream: 16-bit
// signed little-endian samples.
class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(FileStreamPtr file);
    ~OggSoundFile() override;

    // Opens the decoder on the stream; false, logged, when the data is not
    // Ogg Vorbis that vorbisfile can read.
    bool openDecoder();

    int read(void* buffer, int bufferSize) override;
    void reset() override;

private:
    std::unique_ptr<OggVorbis_File> m_vorbisFile;
    bool m_decoderOpen{false};
};

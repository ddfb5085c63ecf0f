#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "resources/filestream.h"
#include "sound/declarations.h"

// An opened audio file that hands out decoded PCM samples on demand. The
// base has no decoder; OggSoundFile is the one implementation.
class SoundFile : public std::enable_shared_from_this<SoundFile>
{
public:
    explicit SoundFile(FileStreamPtr file);
    virtual ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens a resolved path and picks the decoder by the first four bytes.
    // Throws when the file cannot be opened or is of no known format; none
    // when the decoder rejects the data.
    static SoundFilePtr loadSoundFile(const std::string& fileName);

    // Bytes decoded into `buffer`, at most `bufferSize`; -1 without a decoder.
    virtual int read(void* buffer, int bufferSize) { (void)buffer, (void)bufferSize; return -1; }
    // Back to the first sample.
    virtual void reset() {}

    bool eof();
    std::string getName() const;
    // The OpenAL sample format (AL_FORMAT_*), AL_UNDETERMINED when there is none.
    int getSampleFormat() const;

    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    int getBitsPerSample() const { return m_bitsPerSample; }
    // Bytes of the whole decoded PCM data.
    int getSize() const { return m_size; }

protected:
    FileStreamPtr m_file;
    int m_channels{0};
    int m_rate{0};
    int m_bitsPerSample{0};
    int m_size{0};
};

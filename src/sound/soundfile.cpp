/*
 * Opens sound files and describes their samples to OpenAL. loadSoundFile caches the file, checks
 * its signature and returns it with an open decoder, and getSampleFormat turns the channel count
 * and sample width into a format constant.
 */
#include "sound/soundfile.h"

#include <cstring>
#include <utility>

#include <AL/al.h>

#include "resources/resourcemanager.h"
#include "sound/oggsoundfile.h"
#include "stdext/exception.h"

SoundFile::SoundFile(FileStreamPtr file) : m_file(std::move(file)) {}

SoundFile::~SoundFile() = default;

SoundFilePtr SoundFile::loadSoundFile(const std::string& fileName)
{
    FileStreamPtr file = g_resources.openFile(fileName);
    if (!file)
        throw stdext::exception("unable to open {}", fileName);

    // Decoding and seeking then work on memory.
    file->cache();

    // Zeroed, so a file shorter than four bytes fails the comparison.
    char magic[4] = {};
    file->read(magic, 1, sizeof(magic));
    // The decoder has to see the stream from its first byte, signature included.
    file->seek(0);
    if (std::memcmp(magic, "OggS", sizeof(magic)) != 0)
        throw stdext::exception("unknown sound file format {}", fileName);

    auto oggFile = std::make_shared<OggSoundFile>(file);
    if (oggFile->openDecoder())
        return oggFile;
    return nullptr;
}

bool SoundFile::eof()
{
    return m_file && m_file->eof();
}

std::string SoundFile::getName() const
{
    return m_file ? m_file->name() : std::string();
}

// Two channels of 16 bits give AL_FORMAT_STEREO16. The fields start at 0, so a file without a
// decoder gives AL_UNDETERMINED.
int SoundFile::getSampleFormat() const
{
    if (m_channels == 1) {
        if (m_bitsPerSample == 8)
            return AL_FORMAT_MONO8;
        if (m_bitsPerSample == 16)
            return AL_FORMAT_MONO16;
    } else if (m_channels == 2) {
        if (m_bitsPerSample == 8)
            return AL_FORMAT_STEREO8;
        if (m_bitsPerSample == 16)
            return AL_FORMAT_STEREO16;
    }
    return AL_UNDETERMINED;
}

#include "sound/oggsoundfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <utility>

#include <vorbis/vorbisfile.h>

#include "core/logger.h"

namespace {

FileStream& streamOf(void* source) { return *static_cast<FileStream*>(source); }

// vorbisfile is C: an exception must not cross it. Every callback runs its
// work through this guard and answers `failure` when the stream throws;
// the close callback even runs inside ov_clear, from a destructor.
template<typename F, typename R>
R guarded(F&& work, R failure) noexcept
{
    try {
        return work();
    } catch (const std::exception& e) {
        g_logger.error("sound file stream failed: {}", e.what());
    } catch (...) {
        g_logger.error("sound file stream failed");
    }
    return failure;
}

size_t readCallback(void* buffer, size_t size, size_t count, void* source)
{
    constexpr size_t failed = std::numeric_limits<size_t>::max();
    const size_t items = guarded([&]() -> size_t {
        if (size == 0 || size > std::numeric_limits<uint32_t>::max())
            return 0;
        const size_t itemCount = std::min<size_t>(count, std::numeric_limits<uint32_t>::max() / size);
        return streamOf(source).read(buffer, static_cast<uint32_t>(size), static_cast<uint32_t>(itemCount));
    }, failed);
    if (items != failed)
        return items;
    // No items and errno set: vorbisfile reports a read error.
    errno = EIO;
    return 0;
}

int seekCallback(void* source, ogg_int64_t offset, int origin)
{
    return guarded([&]() -> int {
        FileStream& stream = streamOf(source);
        int64_t base = 0;
        switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = stream.tell(); break;
        case SEEK_END: base = stream.size(); break;
        default: return -1;
        }
        const int64_t position = base + offset;
        if (position < 0 || position > std::numeric_limits<uint32_t>::max())
            return -1;
        stream.seek(static_cast<uint32_t>(position));
        return 0;
    }, -1);
}

int closeCallback(void* source)
{
    return guarded([&] {
        streamOf(source).close();
        return 0;
    }, EOF);
}

long tellCallback(void* source)
{
    return guarded([&] { return static_cast<long>(streamOf(source).tell()); }, -1L);
}

} // namespace

OggSoundFile::OggSoundFile(FileStreamPtr file)
    : SoundFile(std::move(file)), m_vorbisFile(std::make_unique<OggVorbis_File>())
{
}

OggSoundFile::~OggSoundFile()
{
    // A failed open has cleared the decoder state already.
    if (m_decoderOpen)
        ov_clear(m_vorbisFile.get());
}

bool OggSoundFile::openDecoder()
{
    if (!m_file || m_decoderOpen)
        return m_decoderOpen;

    const ov_callbacks callbacks{readCallback, seekCallback, closeCallback, tellCallback};
    m_decoderOpen = ov_open_callbacks(m_file.get(), m_vorbisFile.get(), nullptr, 0, callbacks) == 0;

    const vorbis_info* info = m_decoderOpen ? ov_info(m_vorbisFile.get(), -1) : nullptr;
    if (!info) {
        g_logger.error("ogg file not supported: {}", m_file->name());
        return false;
    }

    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    m_bitsPerSample = 16;
    const ogg_int64_t samples = ov_pcm_total(m_vorbisFile.get(), -1);
    const ogg_int64_t bytes = samples > 0 ? samples * 2 * m_channels : 0;
    m_size = static_cast<int>(std::min<ogg_int64_t>(bytes, std::numeric_limits<int>::max()));
    return true;
}

int OggSoundFile::read(void* buffer, int bufferSize)
{
    if (bufferSize <= 0 || !m_decoderOpen)
        return 0;

    auto* out = static_cast<char*>(buffer);
    int total = 0;
    int bitstream = 0;
    while (total < bufferSize) {
        const long got = ov_read(m_vorbisFile.get(), out + total, bufferSize - total, 0, 2, 1, &bitstream);
        if (got == OV_HOLE)
            continue; // a gap in the data: decoding goes on after it
        // 0 is the end; any other negative value a fault, or room for less
        // than one sample frame: nothing more can come.
        if (got <= 0)
            break;
        total += static_cast<int>(std::min<long>(got, bufferSize - total));
    }
    return total;
}

void OggSoundFile::reset()
{
    if (m_decoderOpen)
        ov_pcm_seek(m_vorbisFile.get(), 0);
}

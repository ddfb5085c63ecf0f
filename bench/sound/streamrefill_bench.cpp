// Refilling one 102,400-byte fragment of a stream (decode into the scratch
// area, hand it to OpenAL, queue it) against a bare ov_read loop that
// decodes as many bytes of the same file from memory. The ratio of the two
// is what the stream adds to decoding. Runs on OpenAL Soft's null backend.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include "sound/soundbuffer.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"
#include "sound/streamsoundsource.h"
#include "soundbench.h"

namespace {

constexpr int Fragment = StreamSoundSource::FragmentSize;

void BM_StreamRefill(benchmark::State& state)
{
    benchFile();
    if (!g_sounds.isAudioEnabled()) {
        state.SkipWithError("no audio device");
        return;
    }
    SoundBuffer fragment;
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile("/music.ogg"));
    stream.setLooping(true); // rewinds at the end instead of running dry
    const ALuint source = stream.getSourceId();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream.fillBufferAndQueue(fragment.getBufferId()));
        // The source never plays: detaching is how its queue empties.
        alSourcei(source, AL_BUFFER, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Fragment);
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL reported an error");
}

// The same file from memory, straight through vorbisfile.
struct MemoryFile
{
    const std::string* bytes;
    size_t pos;
};

size_t memoryRead(void* out, size_t size, size_t count, void* source)
{
    auto* file = static_cast<MemoryFile*>(source);
    const size_t items = std::min(count, (file->bytes->size() - file->pos) / size);
    std::memcpy(out, file->bytes->data() + file->pos, items * size);
    file->pos += items * size;
    return items;
}

int memorySeek(void* source, ogg_int64_t offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(source);
    const ogg_int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<ogg_int64_t>(file->pos) : static_cast<ogg_int64_t>(file->bytes->size());
    file->pos = static_cast<size_t>(base + offset);
    return 0;
}

long memoryTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

void BM_BareOvRead(benchmark::State& state)
{
    MemoryFile memory{&benchFile().bytes, 0};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&memory, &vorbis, nullptr, 0, {memoryRead, memorySeek, nullptr, memoryTell}) != 0) {
        state.SkipWithError("vorbisfile refused the file");
        return;
    }
    std::vector<char> pcm(Fragment);
    int bitstream = 0;
    for (auto _ : state) {
        int total = 0;
        while (total < Fragment) {
            const long got = ov_read(&vorbis, pcm.data() + total, Fragment - total, 0, 2, 1, &bitstream);
            if (got <= 0) {
                ov_pcm_seek(&vorbis, 0);
                continue;
            }
            total += static_cast<int>(got);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Fragment);
    ov_clear(&vorbis);
}

} // namespace

BENCHMARK(BM_StreamRefill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMicrosecond);

// What the sound manager costs the logic thread.
//  - play of a file that was not preloaded (a stream made, its file handed
//    to the worker pool) against opening that file on the calling thread,
//    which is what play saves the logic thread;
//  - a full poll of 32 playing sounds against the one OpenAL state query
//    per sound that any poll must make.
// Runs on OpenAL Soft's null backend, by a clock of the benchmark's own.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "sound/fadeclock.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "soundbench.h"

namespace {

int64_t s_now = 0;

void useBenchClock()
{
    sound::setFadeClock([] { return s_now; });
}

// Full polls until every sound is dropped and every file has come.
void drain()
{
    g_sounds.stopAll();
    while (!g_sounds.getSources().empty() || g_sounds.getPendingStreamCount() > 0) {
        s_now += SoundManager::PollInterval;
        g_sounds.poll();
        g_sounds.stopAll();
    }
}

void BM_PlayStreamed(benchmark::State& state)
{
    benchFile();
    useBenchClock();
    if (!g_sounds.isAudioEnabled()) {
        state.SkipWithError("no audio device");
        return;
    }
    int played = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_sounds.play("/music.ogg"));
        if (++played == 64) {
            state.PauseTiming();
            drain();
            played = 0;
            state.ResumeTiming();
        }
    }
    drain();
}

void BM_OpenOnTheCallingThread(benchmark::State& state)
{
    benchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(SoundFile::loadSoundFile("/music.ogg"));
}

constexpr int PolledSounds = 32;

std::vector<SoundSourcePtr> startLoopingSounds()
{
    g_sounds.preload("/blip.ogg");
    std::vector<SoundSourcePtr> sounds;
    for (int i = 0; i < PolledSounds; ++i) {
        sounds.push_back(g_sounds.play("/blip.ogg"));
        sounds.back()->setLooping(true);
    }
    return sounds;
}

void BM_PollFull(benchmark::State& state)
{
    benchFile();
    useBenchClock();
    const std::vector<SoundSourcePtr> sounds = startLoopingSounds();
    for (auto _ : state) {
        s_now += SoundManager::PollInterval;
        g_sounds.poll();
    }
    if (g_sounds.getSources().size() != PolledSounds)
        state.SkipWithError("a looping sound ended");
    drain();
}

void BM_SourceStateQueries(benchmark::State& state)
{
    benchFile();
    useBenchClock();
    const std::vector<SoundSourcePtr> sounds = startLoopingSounds();
    for (auto _ : state) {
        for (const SoundSourcePtr& sound : sounds) {
            ALint playing = 0;
            alGetSourcei(sound->getSourceId(), AL_SOURCE_STATE, &playing);
            benchmark::DoNotOptimize(playing);
        }
    }
    drain();
}

} // namespace

BENCHMARK(BM_PlayStreamed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOnTheCallingThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceStateQueries)->Unit(benchmark::kMicrosecond);

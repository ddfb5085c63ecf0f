#pragma once

// The files and the device every sound benchmark shares: made once per
// run on OpenAL Soft's null backend, removed at exit.

#include <cstdlib>
#include <string>

#include "common/files.h"
#include "common/oggencoder.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"
#include "sound/soundmanager.h"

struct BenchFile
{
    TempDir dir{"kvn-sound-bench"};
    // "/music.ogg": ten seconds of stereo at 44100 Hz.
    std::string bytes = encodeOgg({2, 44100, 441000, [](int) { return 0.6f; }});

    BenchFile()
    {
        writeFile(dir.path() / "music.ogg", bytes);
        // "/blip.ogg": a tenth of a second of mono, small enough to keep whole.
        writeFile(dir.path() / "blip.ogg", encodeOgg({1, 22050, 2205}));
        g_resources.init("sound_bench");
        g_resources.addSearchPath(dir.path().string());
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::setenv("ALSOFT_CONF", "/dev/null", 1);
        g_sounds.init();
    }

    ~BenchFile()
    {
        g_sounds.terminate();
        g_resources.terminate();
    }
};

inline BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

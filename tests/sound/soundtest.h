#pragma once

// Shared scaffolding of the sound tests: Ogg files made by the test in a
// fresh folder mounted at "/", the audio device on OpenAL Soft's null
// backend (or its wave writer), the errors logged, and a fade clock the
// test drives. ctest runs every test in a process of its own, which lets
// each pick its OpenAL backend before the library reads its settings.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/oggencoder.h"
#include "common/tempdir.h"
#include "events/eventdispatcher.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "sound/fadeclock.h"
#include "sound/soundmanager.h"

namespace soundtest {

inline int64_t s_nowMillis = 0;

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        g_resources.init("sound_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_logger.setOnLog([this](Fw::LogLevel level, const std::string& text, int64_t) {
            if (level >= Fw::LogError)
                m_errors.push_back(text);
        });
        s_nowMillis = 0;
        sound::setFadeClock([] { return s_nowMillis; });
    }

    void TearDown() override
    {
        sound::setFadeClock(nullptr);
        g_sounds.terminate();
        g_logger.setOnLog(nullptr);
        g_resources.terminate();
        g_dispatcher.poll();
    }

    // The device on the null backend, its context current. Callers wrap it
    // in ASSERT_NO_FATAL_FAILURE: a test must not go on without the device.
    void openNullDevice()
    {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::setenv("ALSOFT_CONF", "/dev/null", 1);
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }

    // The device on the wave writer: everything played lands in `wavFile`
    // as 16-bit stereo at 44100 Hz once the device closes.
    void openWaveDevice(const std::string& wavFile)
    {
        const std::string conf = m_dir.file("alsoft.conf");
        writeFile(conf, "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n[wave]\nfile = " + wavFile + "\n");
        ::unsetenv("ALSOFT_DRIVERS");
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }

    // Writes an Ogg file at "/<name>" of the virtual file system.
    std::string writeOgg(const std::string& name, const OggTone& tone)
    {
        writeFile(m_dir.path() / name, encodeOgg(tone));
        return "/" + name;
    }
    std::string writeBytes(const std::string& name, const std::string& bytes)
    {
        writeFile(m_dir.path() / name, bytes);
        return "/" + name;
    }

    // The errors logged so far, emptied. The log reaches its listener
    // through the dispatcher; a message from another thread first comes
    // over to this one, a turn earlier.
    std::vector<std::string> takeErrors()
    {
        g_dispatcher.poll();
        g_dispatcher.poll();
        std::vector<std::string> errors;
        errors.swap(m_errors);
        return errors;
    }

    void setNow(int64_t millis) { s_nowMillis = millis; }

    TempDir m_dir{"kvn-sound"};
    std::vector<std::string> m_errors;
};

} // namespace soundtest

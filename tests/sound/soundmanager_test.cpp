#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "sound/soundmanager.h"

namespace {

// The wave writer without a file to write cannot open, on every machine:
// the one way to be sure there is no device.
TEST(SoundManager, RunsOnWithoutADevice)
{
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    g_dispatcher.init();
    std::vector<std::string> errors;
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t) {
        if (level == Fw::LogError)
            errors.push_back(text);
    });

    SoundManager sounds;
    sounds.init();
    sounds.poll();
    EXPECT_FALSE(sounds.isAudioEnabled());
    sounds.terminate();
    sounds.terminate();

    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"ERROR: unable to open audio device"});
}

}

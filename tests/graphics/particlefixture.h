#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "graphics/particlemanager.h"
#include "resources/resourcemanager.h"

// Particle descriptions written into a search path of their own, and the
// program clock driven by the test: it starts at 10 s and moves only when
// the test says so.
class ParticleFixture : public ::testing::Test
{
protected:
    static constexpr int64_t StartMicros = 10'000'000;

    void SetUp() override
    {
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_clock.setMicros(StartMicros);
    }
    void TearDown() override
    {
        g_particles.terminate();
        g_resources.terminate();
    }

    void write(const std::string& name, const std::string& text) { writeFile(m_dir.path() / name, text); }
    // Writes the description to "test.kzps" and imports it.
    bool import(const std::string& text)
    {
        write("test.kzps", text);
        return g_particles.importParticle("test.kzps");
    }
    // The clock at `seconds` after the start, then one poll of the manager.
    static void pollAt(double seconds)
    {
        g_clock.setMicros(StartMicros + static_cast<int64_t>(seconds * 1e6 + 0.5));
        g_particles.poll();
    }

    // One more simulation step for every effect made at the start: the
    // clock moves to half a step after the next step's end, so that float
    // rounding cannot make a poll run none or two.
    void steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++m_steps;
            g_clock.setMicros(StartMicros + m_steps * 16600 + 8300);
            g_particles.poll();
        }
    }
    int stepsRun() const { return m_steps; }
    // No types, no effects, the clock back at the start.
    void restart()
    {
        g_particles.terminate();
        m_steps = 0;
        g_clock.setMicros(StartMicros);
    }

    TempDir m_dir;
    int m_steps{0};
};

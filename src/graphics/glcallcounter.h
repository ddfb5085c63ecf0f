#pragma once

#include <cstdint>

// Counts the GL state calls the painter and its programs issue, so that a
// frame's cost can be read back (tests, benchmarks, the debug view). Main
// thread only, like the calls it counts.
struct GLCallCounter
{
    uint64_t programBinds{0};
    uint64_t textureBinds{0};
    uint64_t uniformUploads{0};
    // Blending, scissor, viewport, colour mask and clears.
    uint64_t stateChanges{0};
    uint64_t drawCalls{0};

    uint64_t total() const { return programBinds + textureBinds + uniformUploads + stateChanges + drawCalls; }
    // Called at the start of a frame.
    void reset() { *this = {}; }
};

extern GLCallCounter& g_glCalls;

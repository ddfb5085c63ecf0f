#pragma once

#include <cstdint>

// The times the sound code runs by: fades on seconds of the steady clock
// (Clock::realMillis) as a float, the manager's poll on milliseconds of the
// frame clock (g_clock). A test drives both through a clock of its own.
namespace sound {

using MillisSource = int64_t (*)();

// nullptr goes back to the program's clocks.
void setFadeClock(MillisSource source);
float fadeClockSeconds();
int64_t pollClockMillis();

} // namespace sound

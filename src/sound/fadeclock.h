#pragma once

#include <cstdint>

// The time fades run by: seconds of the steady clock (Clock::realMillis)
// as a float. A test drives fades through a clock of its own.
namespace sound {

using MillisSource = int64_t (*)();

// nullptr goes back to the steady clock.
void setFadeClock(MillisSource source);
float fadeClockSeconds();

} // namespace sound

#pragma once

#include <optional>

class ThingType;
class Timer;

// The phases of decorations (attached effects, paperdolls) that run on a
// clock of their own at a speed factor (1 is the type's own pace).

// The type's idle animator, or an animate-always type's moving animator, at
// `timer`; none when the type has neither.
std::optional<int> animatorPhase(const ThingType& type, Timer& timer, float speed);

// An animate-always look without animators runs through its phases once a
// second at speed 1, on the frame clock.
int clockCyclePhase(int phases, float speed);

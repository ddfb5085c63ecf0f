#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/declarations.h"

// The deferred queue of HTML widget updates. Logic thread only.

// Drains the queue: at most MaxHtmlUpdateRounds rounds and
// MaxHtmlUpdatesPerEvent widgets, then the rest waits for a later event.
void flushHtmlUpdates();
// Incremented at the end of every drain; CSS sizes computed in the current
// pass carry it.
uint32_t htmlLayoutGeneration();
size_t pendingHtmlUpdateCount();
// Runs the anchor passes that flow placements left for later
// (uihtmlplacement.cpp); each drain round ends with them.
void runDeferredHtmlPlacementPasses();
// The pass left for `previous` runs on `layout`, which took its place.
void handOverDeferredHtmlPlacementPass(const UIAnchorLayout& previous, const UIAnchorLayoutPtr& layout);

constexpr int MaxHtmlUpdateRounds = 48;
constexpr int MaxHtmlUpdatesPerEvent = 2048;

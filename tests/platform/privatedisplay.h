#pragma once

// Moves this test process onto an X server of its own, started once and
// stopped when the process ends, and points DISPLAY at it for the process
// and the tools it runs. Test processes run side by side: on one shared
// server they take each other's keyboard focus, cover each other's windows
// and see the server reset between them. Without DISPLAY (no display at
// all) nothing starts. False when there is no display to use.
bool usePrivateDisplay();

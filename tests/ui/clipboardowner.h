#pragma once

// Waits until a client other than the window `own` holds the X11
// clipboard; false when none took it within a few seconds.
bool waitForOtherClipboardOwner(unsigned long own);

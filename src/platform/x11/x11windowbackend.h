#pragma once

#include "platform/x11/x11window.h"

// The window type of this backend: platform/platformwindow.cpp makes g_window
// of it. Another backend supplies a header of the same form.
using PlatformWindowBackend = X11Window;

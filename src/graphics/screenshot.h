#pragma once

#include <string>

#include "stdext/geometry.h"

// Main thread: reads the rectangle of the bound framebuffer (GL rows from
// the bottom) and saves it on the worker pool as an opaque PNG, rows from
// the top. A failure to save is logged after `failureText`.
void saveScreenshot(const std::string& fileName, const Rect& area, std::string failureText);
// Waits for every save started so far (at shutdown, and in tests).
void waitScreenshotSaves();

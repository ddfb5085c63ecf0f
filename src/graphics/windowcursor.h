#pragma once

// Lets the window read cursor image files (g_window.loadMouseCursor)
// through Image, an animated file giving one cursor frame per frame.
void installWindowCursorLoader();

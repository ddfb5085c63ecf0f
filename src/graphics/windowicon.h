#pragma once

// Lets the window read its icon files (g_window.setIcon) through Image,
// so icons take every PNG form textures take.
void installWindowIconLoader();

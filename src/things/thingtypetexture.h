#pragma once

#include "stdext/geometry.h"

// The grid, in tiles, of a phase texture holding `cells` cells of
// width x height tiles; no larger than spriteSize x spriteSize tiles.
Size getTextureGridSize(int width, int height, int cells, int spriteSize);

#pragma once

#include <utility>
#include <vector>

#include "stdext/color.h"

// Colour runs of a text: (start byte, colour) in ascending order of start;
// a run lasts to the start of the next one, the last to the end of the
// text, and the first colours the text from byte 0 whatever its start.
using TextColors = std::vector<std::pair<int, Color>>;

#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "stdext/geometry.h"
#include "world/position.h"

// The cells a spectator pattern selects, as offsets from its centre cell,
// in reading order. A pattern is rows of cells ("1" or "+" selected, "0" or
// "-" not, "N", "E", "S", "W" selected when facing that way, either case)
// between separators (any other character); rows are of one width, and
// width and height are odd. A bad pattern logs an error and gives none.
std::optional<std::vector<Point>> readSpectatorPattern(std::string_view pattern, Kvn::Direction direction);

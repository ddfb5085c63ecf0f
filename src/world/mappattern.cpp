/*
 * Turns a pattern text into the offsets of its selected cells in one pass. cellOf classifies each
 * character, the cells go into one flat list, and closeRow takes the width from the first row and
 * holds the later ones to it. A cell's index in that list is then enough to tell its row and
 * column.
 */
#include "world/mappattern.h"

#include <fmt/printf.h>

#include "core/logger.h"

namespace {

enum class Cell
{
    None,
    Selected,
    NotSelected
};

Cell cellOf(char c, Kvn::Direction direction)
{
    const auto facing = [direction](Kvn::Direction wanted) {
        return direction == wanted ? Cell::Selected : Cell::NotSelected;
    };
    switch (c) {
        case '+':
        case '1': return Cell::Selected;
        case '-':
        case '0': return Cell::NotSelected;
        case 'N':
        case 'n': return facing(Kvn::North);
        case 'E':
        case 'e': return facing(Kvn::East);
        case 'S':
        case 's': return facing(Kvn::South);
        case 'W':
        case 'w': return facing(Kvn::West);
        default: return Cell::None;
    }
}

} // namespace

std::optional<std::vector<Point>> readSpectatorPattern(std::string_view pattern, Kvn::Direction direction)
{
    std::vector<bool> cells;
    int width = 0;
    int height = 0;
    int row = 0; // cells of the row being read
    // Every row that holds a cell closes at a separator or at the end.
    const auto closeRow = [&] {
        // Separators in a run, or at either end, close no row.
        if (row == 0)
            return true;
        if (height == 0)
            width = row;
        else if (row != width)
            return false;
        ++height;
        row = 0;
        return true;
    };
    bool sameWidth = true;
    for (const char c : pattern) {
        const Cell cell = cellOf(c, direction);
        if (cell != Cell::None) {
            cells.push_back(cell == Cell::Selected);
            ++row;
        } else if (!closeRow()) {
            sameWidth = false;
            break;
        }
    }
    // The last row may have no separator after it, so it is closed here.
    if (!sameWidth || !closeRow()) {
        g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
        return std::nullopt;
    }
    // A pattern without cells has height 0, which is even, so it stops here and the divisions by
    // width below never meet zero.
    if (height % 2 == 0 || width % 2 == 0) {
        g_logger.error(fmt::sprintf(
            "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: %i width: %i)", height,
            width));
        return std::nullopt;
    }

    std::vector<Point> offsets;
    for (size_t i = 0; i < cells.size(); ++i) {
        // In a 3 x 3 pattern index 5 gives x = 5 % 3 - 1 = 1 and y = 5 / 3 - 1 = 0.
        if (cells[i])
            offsets.emplace_back(static_cast<int>(i) % width - width / 2, static_cast<int>(i) / width - height / 2);
    }
    return offsets;
}

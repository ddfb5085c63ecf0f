/*
 * Holds an array indexed by client mode whose entries are the wire values for the current protocol
 * version. buildMessageModeTable refills it, and the two translate functions read it, one by index
 * and the other by search. Until the first build, and for versions below 740, nothing translates.
 */
#include "features/messagemodes.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

using Table = std::array<uint8_t, messagemodes::LastMode + 1>;

// Only the logic thread builds and reads it.
Table s_table = [] {
    Table table;
    table.fill(messagemodes::Untranslatable);
    return table;
}();

// Modes first..last go to the values from `value` on.
void mapRange(int first, int last, int value)
{
    for (int mode = first; mode <= last; ++mode)
        s_table[mode] = static_cast<uint8_t>(value + mode - first);
}

void mapPairs(std::initializer_list<std::pair<int, int>> pairs)
{
    for (const auto& [mode, value] : pairs)
        s_table[mode] = static_cast<uint8_t>(value);
}

}

void messagemodes::buildMessageModeTable(uint16_t version)
{
    // Clears what the previous version left; modes that the chosen branch doesn't list stay
    // untranslatable.
    s_table.fill(Untranslatable);
    if (version >= 1055) {
        // Modes 51 and 50 take the values 10 and 20 that the shifted ranges leave free: 10 to 18
        // go to 11 to 19, and 19 to 42 go to 21 to 44.
        mapRange(0, 9, 0);
        mapPairs({{51, 10}, {50, 20}});
        mapRange(10, 18, 11);
        mapRange(19, 42, 21);
        mapRange(52, 56, 48);
    } else if (version >= 1041) {
        mapRange(0, 9, 0);
        mapPairs({{51, 10}, {38, 49}, {39, 40}, {40, 41}});
        mapRange(10, 37, 11);
    } else if (version >= 1036) {
        mapRange(0, 10, 0);
        mapRange(11, 42, 12);
    } else if (version >= 900) {
        mapRange(0, 42, 0);
    } else if (version >= 861) {
        // Modes 4 and 5 share value 6, and 14 and 15 share 11, so the way back yields 4 and 14.
        mapPairs({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {11, 4}, {10, 5}, {4, 6}, {5, 6}, {7, 7}, {6, 8}, {12, 9},
                  {13, 10}, {14, 11}, {15, 11}, {8, 12}, {44, 13}, {43, 14}, {17, 15}, {18, 16}, {16, 17},
                  {28, 18}, {20, 19}, {19, 20}, {46, 21}, {45, 22}});
    } else if (version >= 840) {
        mapPairs({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {11, 4}, {51, 5}, {4, 6}, {5, 6}, {7, 7}, {6, 8}, {47, 9},
                  {48, 10}, {49, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 14}, {8, 15}, {45, 18}, {44, 19},
                  {43, 20}, {17, 21}, {18, 22}, {16, 23}, {28, 24}, {20, 25}, {19, 26}, {46, 27}});
    } else if (version >= 740) {
        mapPairs({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {7, 5}, {47, 6}, {48, 7}, {49, 8}, {12, 9},
                  {13, 10}, {14, 11}, {15, 11}, {8, 12}, {44, 16}, {43, 17}, {17, 18}, {18, 19}, {16, 20},
                  {28, 21}, {20, 22}, {19, 23}, {46, 24}, {45, 25}});
    }
}

uint8_t messagemodes::translateMessageModeToServer(uint8_t mode)
{
    return mode <= LastMode ? s_table[mode] : Untranslatable;
}

uint8_t messagemodes::translateMessageModeFromServer(uint8_t value)
{
    // Without this test 255 would match the first unmapped entry and return its mode.
    if (value == Untranslatable)
        return Untranslatable;
    for (size_t mode = 0; mode < s_table.size(); ++mode) {
        if (s_table[mode] == value)
            return static_cast<uint8_t>(mode);
    }
    return Untranslatable;
}

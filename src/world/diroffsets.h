#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Where a decoration of a thing sits for one facing direction of its owner,
// and whether it is drawn over the owner.
struct DirOffset
{
    bool onTop{false};
    int32_t x{0};
    int32_t y{0};
};

// False, with an error naming `operation`, for a direction that a table of
// `count` entries does not hold: a script's stray number is refused instead
// of writing past the table.
bool isTableDirection(const char* operation, uint8_t direction, size_t count);

// One offset per direction 0..Count-1.
template<size_t Count>
class DirOffsets
{
public:
    explicit DirOffsets(bool onTop = false) { fill(onTop); }

    // A direction past the table reads its last entry.
    const DirOffset& at(uint8_t direction) const { return m_entries[std::min<size_t>(direction, Count - 1)]; }

    void fill(bool onTop) { m_entries.fill(DirOffset{onTop, 0, 0}); }
    void setOffset(int32_t x, int32_t y)
    {
        for (auto& entry : m_entries) {
            entry.x = x;
            entry.y = y;
        }
    }
    void setOnTop(bool onTop)
    {
        for (auto& entry : m_entries)
            entry.onTop = onTop;
    }
    void set(const char* operation, uint8_t direction, int32_t x, int32_t y, bool onTop)
    {
        if (isTableDirection(operation, direction, Count))
            m_entries[direction] = {onTop, x, y};
    }
    void setOnTop(const char* operation, uint8_t direction, bool onTop)
    {
        if (isTableDirection(operation, direction, Count))
            m_entries[direction].onTop = onTop;
    }

private:
    std::array<DirOffset, Count> m_entries;
};

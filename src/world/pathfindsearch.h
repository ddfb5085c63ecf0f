#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "world/position.h"

// What the three path searches share: the open list, a min-heap on the
// total stored in a vector, and the order in which a cell's neighbours are
// visited. A node that improves is pushed again; the older entry is
// recognised by its stale total and skipped.
namespace pathsearch {

template<typename Node>
class OpenList
{
public:
    void push(Node* node)
    {
        m_heap.emplace_back(node->total, node);
        std::push_heap(m_heap.begin(), m_heap.end(), greater);
    }
    // The node with the smallest total, null when none is left.
    Node* pop()
    {
        while (!m_heap.empty()) {
            std::pop_heap(m_heap.begin(), m_heap.end(), greater);
            const auto [total, node] = m_heap.back();
            m_heap.pop_back();
            if (total == node->total)
                return node;
        }
        return nullptr;
    }
    bool empty() const { return m_heap.empty(); }

private:
    using Entry = std::pair<float, Node*>;
    static bool greater(const Entry& a, const Entry& b) { return a.first > b.first; }

    std::vector<Entry> m_heap;
};

// Cells seeded or first met start this far, so any way in improves them.
constexpr float Unreached = 10000000.0f;

// A node of the auto walk's search and of the flood of every path.
struct FloodNode
{
    float stepCost{1};
    float total{0};
    Position position;
    FloodNode* previous{nullptr};
    int steps{0};
    // 0 for a seen cell, else the count of unseen cells up to it.
    int unseen{0};
};

// Nodes keep their addresses while the search adds more.
template<typename Node>
using NodeStore = std::deque<Node>;

// The position hash spread over every bit: the flat maps take their probe
// group from the high bits and a tag from the low seven, where the plain
// hash varies little.
struct SpreadPositionHash
{
    size_t operator()(const Position& position) const
    {
        const uint64_t h = static_cast<uint64_t>(Position::Hasher{}(position)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

inline float distance(const Position& a, const Position& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

inline bool isDiagonal(Kvn::Direction direction) { return direction >= Kvn::NorthEast; }

// The eight neighbours, dx outer and dy inner from -1 to 1, none with a
// negative x or y.
template<typename Visit>
void forEachNeighbour(const Position& centre, Visit&& visit)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const Position neighbour(centre.x + dx, centre.y + dy, centre.z);
            if (neighbour.x < 0 || neighbour.y < 0)
                continue;
            visit(neighbour);
        }
    }
}

} // namespace pathsearch

#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kzml/declarations.h"

namespace kzml {

// A node's children in order. The children made from a parse's records sit
// in room their node's arena gives, which the list never frees (it does not
// own it: a capacity of 0); the first change that needs more room moves them
// into a block of the list's own. A parse that reads every node then makes
// no block for each parent, and the list takes sixteen bytes.
class ChildList
{
public:
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { clear(); }

    KZMLNodePtr* begin() { return m_items; }
    KZMLNodePtr* end() { return m_items + m_size; }
    const KZMLNodePtr* begin() const { return m_items; }
    const KZMLNodePtr* end() const { return m_items + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    KZMLNodePtr& operator[](size_t index) { return m_items[index]; }
    const KZMLNodePtr& operator[](size_t index) const { return m_items[index]; }
    std::span<const KZMLNodePtr> items() const { return {m_items, m_size}; }

    // Room for children built one by one with buildAtEnd(), owned by
    // someone who outlives them; the list must be empty.
    void useRoom(void* room)
    {
        m_items = static_cast<KZMLNodePtr*>(room);
        m_size = 0;
        m_capacity = 0;
    }
    // Only within the room useRoom() gave.
    void buildAtEnd(KZMLNodePtr&& child)
    {
        std::construct_at(m_items + m_size, std::move(child));
        ++m_size;
    }

    void push_back(const KZMLNodePtr& child)
    {
        if (m_size >= m_capacity)
            moveToOwnBlock(m_size < 2 ? 4 : m_size * 2);
        std::construct_at(m_items + m_size, child);
        ++m_size;
    }

    void erase(KZMLNodePtr* at)
    {
        std::move(at + 1, end(), at);
        std::destroy_at(m_items + --m_size);
    }

    template<typename Predicate>
    void eraseIf(Predicate&& erased)
    {
        KZMLNodePtr* kept = std::remove_if(begin(), end(), erased);
        std::destroy(kept, end());
        m_size = static_cast<uint32_t>(kept - m_items);
    }

    void clear()
    {
        std::destroy(begin(), end());
        if (m_capacity > 0)
            std::allocator<KZMLNodePtr>().deallocate(m_items, m_capacity);
        m_items = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Every child moved to the end of `into`; the list is left empty.
    void moveInto(std::vector<KZMLNodePtr>& into)
    {
        into.insert(into.end(), std::make_move_iterator(begin()), std::make_move_iterator(end()));
        clear();
    }

    // Children in room the list does not own move into a block of its own.
    void ownRoom()
    {
        if (m_capacity == 0 && m_size > 0)
            moveToOwnBlock(m_size);
    }

private:
    void moveToOwnBlock(size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("too many markup children");
        KZMLNodePtr* items = std::allocator<KZMLNodePtr>().allocate(capacity);
        std::uninitialized_move(begin(), end(), items);
        const uint32_t size = m_size;
        clear();
        m_items = items;
        m_size = size;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    KZMLNodePtr* m_items = nullptr;
    uint32_t m_size = 0;
    // 0 while the room is not the list's own.
    uint32_t m_capacity = 0;
};

} // namespace kzml

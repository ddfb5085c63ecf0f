#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "ui/declarations.h"

// A widget's children in order. Most widgets have none, and even an empty
// std::deque allocates, so the list is made with the first child. Reads see
// an empty list until then; changes go by position.
class UIWidgetChildren
{
public:
    using List = std::deque<UIWidgetPtr>;
    static constexpr size_t NotFound = static_cast<size_t>(-1);

    const List& list() const { return m_list ? *m_list : noChildren(); }
    List::const_iterator begin() const { return list().begin(); }
    List::const_iterator end() const { return list().end(); }
    List::const_reverse_iterator rbegin() const { return list().rbegin(); }
    List::const_reverse_iterator rend() const { return list().rend(); }
    size_t size() const { return m_list ? m_list->size() : 0; }
    bool empty() const { return !m_list || m_list->empty(); }
    const UIWidgetPtr& operator[](size_t index) const { return (*m_list)[index]; }
    const UIWidgetPtr& front() const { return m_list->front(); }
    // The child's position, NotFound when it is not one.
    size_t find(const UIWidgetPtr& child) const;

    void push_back(const UIWidgetPtr& child) { edit().push_back(child); }
    void push_front(const UIWidgetPtr& child) { edit().push_front(child); }
    void insert(size_t index, const UIWidgetPtr& child);
    void erase(size_t index);
    void pop_front() { m_list->pop_front(); }
    void assign(const UIWidgetList& children) { edit().assign(children.begin(), children.end()); }
    // Empties the list and hands over what it held.
    List take();

private:
    static const List& noChildren();
    List& edit();

    std::unique_ptr<List> m_list;
};

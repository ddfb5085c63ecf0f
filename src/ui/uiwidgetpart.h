#pragma once

#include <memory>

// A part of a widget that most widgets never set: made by the first
// change, while reads of an absent one see its defaults. Keeps the widget
// small enough for the allocator's quick path.
template<typename T>
class UIWidgetPart
{
public:
    const T& get() const { return m_part ? *m_part : defaults(); }
    T& edit()
    {
        if (!m_part)
            m_part = std::make_unique<T>();
        return *m_part;
    }
    // The part when it was made, or null: for changes that only clear.
    T* find() { return m_part.get(); }
    void reset() { m_part.reset(); }

private:
    static const T& defaults()
    {
        static const T none;
        return none;
    }

    std::unique_ptr<T> m_part;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

// Walks the thing types of the four categories, at most a fixed number per
// step, and releases the textures of those not drawn for a while. The lists
// are reached through the functions the thing-type catalogue installs.
class IdleThingTextureRelease
{
public:
    static constexpr int CategoryCount = 4;
    static constexpr size_t TypesPerStep = 500;
    static constexpr int64_t IdleMillis = 60000;

    struct Catalogue
    {
        // Number of thing types of a category.
        std::function<size_t(int category)> count;
        // Releases the textures of one type when it was idle longer than
        // the given time.
        std::function<void(int category, size_t index, int64_t idleMillis)> releaseIfIdle;
    };

    void setCatalogue(Catalogue catalogue) { m_catalogue = std::move(catalogue); }
    void step();

    int getCategory() const { return m_category; }
    size_t getIndex() const { return m_index; }

private:
    Catalogue m_catalogue;
    int m_category{0};
    size_t m_index{0};
};

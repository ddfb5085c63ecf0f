#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "stdext/geometry.h"

// An allocator whose elements a resize adds are left unwritten, for a
// vector whose new elements are written at once: zeroing them first cost
// as much again.
template <typename T>
struct UninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Floats in pairs, one pair a vertex, for geometry drawn as independent
// triangles. Rectangles are inclusive, so their right and bottom edges
// go in plus one: (0, 0, 9, 4) covers x 0 to 10 and y 0 to 5.
class VertexArray
{
public:
    static constexpr size_t InitialFloats = 64;

    VertexArray() { m_floats.reserve(InitialFloats); }

    // Two triangles in a fixed vertex order, which also covers the
    // rectangle drawn as a triangle strip.
    void addRect(const Rect& rect);
    void addRect(const RectF& rect);
    void addTriangle(const Point& a, const Point& b, const Point& c);
    void append(const VertexArray& other) { m_floats.insert(m_floats.end(), other.m_floats.begin(), other.m_floats.end()); }
    // That many vertices at (0, 0), where an array's values go unused.
    void appendZeros(int vertexCount) { m_floats.resize(m_floats.size() + 2 * static_cast<size_t>(vertexCount), 0.0f); }
    // Keeps the capacity.
    void clear() { m_floats.clear(); }
    // Every coordinate times the factor.
    void scale(float factor)
    {
        for (float& value : m_floats)
            value *= factor;
    }

    const float* data() const { return m_floats.data(); }
    size_t size() const { return m_floats.size(); }
    int vertexCount() const { return static_cast<int>(m_floats.size() / 2); }

private:
    void addQuad(float left, float top, float right, float bottom);

    std::vector<float, UninitializedAllocator<float>> m_floats;
};

// Inline: a tile's replay adds its rectangles one after another.
inline void VertexArray::addQuad(float left, float top, float right, float bottom)
{
    // Written in place: a ranged insert costs more than the twelve stores.
    const size_t at = m_floats.size();
    m_floats.resize(at + 12);
    float* out = m_floats.data() + at;
    out[0] = left, out[1] = top, out[2] = right, out[3] = top;
    out[4] = left, out[5] = bottom, out[6] = left, out[7] = bottom;
    out[8] = right, out[9] = top, out[10] = right, out[11] = bottom;
}

inline void VertexArray::addRect(const Rect& rect)
{
    // In 64 bits: the edge after a rectangle that ends at the largest int.
    addQuad(static_cast<float>(rect.left()), static_cast<float>(rect.top()),
            static_cast<float>(int64_t{rect.right()} + 1), static_cast<float>(int64_t{rect.bottom()} + 1));
}

// Vertex positions in pixels and, for textured geometry, texture
// coordinates in texture pixels, vertex by vertex. Used by one thread at a
// time: filled while recording, drawn on the main thread.
class CoordsBuffer
{
public:
    void addRect(const Rect& dest) { m_vertexArray.addRect(dest); }
    void addRect(const RectF& dest) { m_vertexArray.addRect(dest); }
    void addRect(const Rect& dest, const Rect& src)
    {
        m_vertexArray.addRect(dest);
        m_textureCoordArray.addRect(src);
    }
    void addRect(const RectF& dest, const RectF& src);
    void addTriangle(const Point& a, const Point& b, const Point& c) { m_vertexArray.addTriangle(a, b, c); }
    // The four border strips of `innerLineWidth` inside the rectangle, none overlapping.
    void addBoundingRect(const Rect& rect, int innerLineWidth);
    // Tiles the source over the destination without stretching; the last
    // column and row show the source's left or top part.
    void addRepeatedRects(const Rect& dest, const Rect& src);
    void append(const CoordsBuffer& other);
    void clear();
    // The positions (not the texture coordinates) times the factor, as a
    // scaled text is drawn.
    void scaleVertices(float factor) { m_vertexArray.scale(factor); }

    int getVertexCount() const { return m_vertexArray.vertexCount(); }
    int getTextureCoordCount() const { return m_textureCoordArray.vertexCount(); }
    const VertexArray& getVertexArray() const { return m_vertexArray; }
    const VertexArray& getTextureCoordArray() const { return m_textureCoordArray; }

private:
    VertexArray m_vertexArray;
    VertexArray m_textureCoordArray;
};

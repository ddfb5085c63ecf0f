/*
 * Appends rectangles, triangles, borders and tiles to flat float arrays as independent triangles.
 * Textured calls add as many texture coordinates as positions, so the two arrays stay in step
 * vertex by vertex; clear() and append() treat both alike to keep that.
 */
#include "graphics/coordsbuffer.h"

#include <algorithm>
#include <cstdint>

void VertexArray::addRect(const RectF& rect)
{
    addQuad(rect.left(), rect.top(), rect.right() + 1.0f, rect.bottom() + 1.0f);
}

void VertexArray::addTriangle(const Point& a, const Point& b, const Point& c)
{
    m_floats.insert(m_floats.end(), {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                     static_cast<float>(b.y), static_cast<float>(c.x), static_cast<float>(c.y)});
}

void CoordsBuffer::addRect(const RectF& dest, const RectF& src)
{
    m_vertexArray.addRect(dest);
    m_textureCoordArray.addRect(src);
}

void CoordsBuffer::addBoundingRect(const Rect& rect, int innerLineWidth)
{
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.right();
    const int b = rect.bottom();
    const int w = innerLineWidth;
    // The strips run round the rectangle, each holding one corner, so a translucent border has no
    // pixel painted twice: for (0, 0, 9, 4) and width 1 they are (0, 0, 8, 0), (9, 0, 9, 3), (1,
    // 4, 9, 4) and (0, 1, 0, 4).
    m_vertexArray.addRect(Rect::fromEdges(l, t, r - w, t + w - 1));     // top
    m_vertexArray.addRect(Rect::fromEdges(r - w + 1, t, r, b - w));     // right
    m_vertexArray.addRect(Rect::fromEdges(l + w, b - w + 1, r, b));     // bottom
    m_vertexArray.addRect(Rect::fromEdges(l, t + w, l + w - 1, b));     // left
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int width = dest.width();
    const int height = dest.height();
    const int tileWidth = src.width();
    const int tileHeight = src.height();
    for (int y = 0; y < height; y += tileHeight) {
        for (int x = 0; x < width; x += tileWidth) {
            // The last tile is cut: width 10 with tiles of 4 gives, at x = 8, right = 9 and two
            // source columns.
            const int right = std::min(x + tileWidth, width) - 1;
            const int bottom = std::min(y + tileHeight, height) - 1;
            m_vertexArray.addRect(Rect::fromEdges(dest.left() + x, dest.top() + y, dest.left() + right,
                                                  dest.top() + bottom));
            m_textureCoordArray.addRect(Rect::fromEdges(src.left(), src.top(), src.left() + right - x,
                                                        src.top() + bottom - y));
        }
    }
}

void CoordsBuffer::append(const CoordsBuffer& other)
{
    m_vertexArray.append(other.m_vertexArray);
    m_textureCoordArray.append(other.m_textureCoordArray);
}

void CoordsBuffer::clear()
{
    m_vertexArray.clear();
    m_textureCoordArray.clear();
}

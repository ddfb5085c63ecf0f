/*
 * Provides points, sizes and rectangles as small constexpr value types, their text stream
 * operators, and a 3x3 float matrix. A rectangle stores its four edges rather than its size: width
 * and height are derived from the edges, and the constructors and size setters convert the other
 * way. Moving goes through translate, which shifts all four edges together and so keeps the size.
 * The matrix carries a hash beside its values, and comparison looks only at that hash, so a change
 * of a value has to be followed by updateHash.
 */
#pragma once

// Screen geometry in whole pixels. Rectangles have inclusive right and bottom
// edges: width = right - left + 1, and the default rectangle is null.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>

template<typename T>
class TPoint
{
public:
    constexpr TPoint() = default;
    constexpr TPoint(T x, T y) : x(x), y(y) {}

    constexpr TPoint operator-() const { return {-x, -y}; }
    constexpr TPoint operator+(const TPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr TPoint operator-(const TPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr TPoint operator*(const TPoint& o) const { return {x * o.x, y * o.y}; }
    constexpr TPoint operator*(T factor) const { return {x * factor, y * factor}; }
    // With int the quotient is cut toward zero, so -3 / 2 gives -1. The divisor must not be zero.
    constexpr TPoint operator/(T divisor) const { return {x / divisor, y / divisor}; }
    // The compound forms are built on the binary ones, so a change to the arithmetic is made in
    // one place.
    constexpr TPoint& operator+=(const TPoint& o) { return *this = *this + o; }
    constexpr TPoint& operator-=(const TPoint& o) { return *this = *this - o; }
    constexpr TPoint& operator*=(const TPoint& o) { return *this = *this * o; }
    constexpr TPoint& operator*=(T factor) { return *this = *this * factor; }
    constexpr TPoint& operator/=(T divisor) { return *this = *this / divisor; }
    constexpr bool operator==(const TPoint&) const = default;

    constexpr bool isNull() const { return x == 0 && y == 0; }

    T x{};
    T y{};
};

template<typename T>
class TSize
{
public:
    constexpr TSize() = default;
    constexpr TSize(T width, T height) : m_width(width), m_height(height) {}

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(T width) { m_width = width; }
    constexpr void setHeight(T height) { m_height = height; }

    // The default size (-1, -1) is the invalid one.
    constexpr bool isValid() const { return m_width >= 0 && m_height >= 0; }
    // Differs from !isValid() for a zero side: (0, 5) is valid and empty at once.
    constexpr bool isEmpty() const { return m_width < 1 || m_height < 1; }
    // Meaningful for a valid size only: the default one gives (-1) * (-1) = 1.
    constexpr T area() const { return m_width * m_height; }

    constexpr TSize operator+(const TSize& o) const { return {m_width + o.m_width, m_height + o.m_height}; }
    constexpr TSize operator-(const TSize& o) const { return {m_width - o.m_width, m_height - o.m_height}; }
    constexpr TSize operator*(T factor) const { return {m_width * factor, m_height * factor}; }
    constexpr TSize operator/(T divisor) const { return {m_width / divisor, m_height / divisor}; }
    constexpr bool operator==(const TSize&) const = default;

    constexpr TPoint<T> toPoint() const { return {m_width, m_height}; }

private:
    // Negative defaults tell a size never set from a real one of zero by zero.
    T m_width = -1;
    T m_height = -1;
};

template<typename T>
class TRect
{
public:
    constexpr TRect() = default;
    // The - 1 comes from the inclusive edges: x = 10 with width 5 covers 10 to 14. A width of 0
    // puts the right edge at 9, one before the left, which is how an empty rectangle is stored.
    constexpr TRect(T x, T y, T width, T height) : x1(x), y1(y), x2(x + width - 1), y2(y + height - 1) {}
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width(), size.height()) {}
    // Both corners belong to the rectangle: (0, 0) and (9, 9) make it 10 wide, while the overload
    // taking a size of (9, 9) makes it 9 wide.
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : x1(topLeft.x), y1(topLeft.y), x2(bottomRight.x), y2(bottomRight.y) {}

    // From the four inclusive edges.
    static constexpr TRect fromEdges(T left, T top, T right, T bottom)
    {
        return TRect(TPoint<T>(left, top), TPoint<T>(right, bottom));
    }

    constexpr T left() const { return x1; }
    constexpr T top() const { return y1; }
    constexpr T right() const { return x2; }
    constexpr T bottom() const { return y2; }
    constexpr T x() const { return x1; }
    constexpr T y() const { return y1; }
    constexpr T width() const { return x2 - x1 + 1; }
    constexpr T height() const { return y2 - y1 + 1; }
    constexpr TSize<T> size() const { return {width(), height()}; }

    // With int an even width has no middle pixel and the halved sum is cut toward zero: edges 0
    // and 9 give 4. The edge centres below round the same way.
    constexpr TPoint<T> center() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
    constexpr TPoint<T> topLeft() const { return {x1, y1}; }
    constexpr TPoint<T> topRight() const { return {x2, y1}; }
    constexpr TPoint<T> bottomLeft() const { return {x1, y2}; }
    constexpr TPoint<T> bottomRight() const { return {x2, y2}; }
    constexpr TPoint<T> topCenter() const { return {(x1 + x2) / 2, y1}; }
    constexpr TPoint<T> bottomCenter() const { return {(x1 + x2) / 2, y2}; }
    constexpr TPoint<T> leftCenter() const { return {x1, (y1 + y2) / 2}; }
    constexpr TPoint<T> rightCenter() const { return {x2, (y1 + y2) / 2}; }

    // True for zero width and zero height at any position, not just for the default rectangle. A
    // rectangle with only one side of zero is empty but not null.
    constexpr bool isNull() const { return x2 == x1 - 1 && y2 == y1 - 1; }
    constexpr bool isValid() const { return x1 <= x2 && y1 <= y2; }
    constexpr bool isEmpty() const { return x2 < x1 || y2 < y1; }

    // These move one edge; the opposite edge stays, so the size changes.
    constexpr void setLeft(T pos) { x1 = pos; }
    constexpr void setTop(T pos) { y1 = pos; }
    constexpr void setRight(T pos) { x2 = pos; }
    constexpr void setBottom(T pos) { y2 = pos; }
    constexpr void setTopLeft(const TPoint<T>& p) { x1 = p.x; y1 = p.y; }
    constexpr void setBottomRight(const TPoint<T>& p) { x2 = p.x; y2 = p.y; }

    // The left edge stays and the right one follows: left 10 and width 5 put the right edge at 14.
    constexpr void setWidth(T width) { x2 = x1 + width - 1; }
    constexpr void setHeight(T height) { y2 = y1 + height - 1; }
    constexpr void resize(T width, T height) { setWidth(width); setHeight(height); }
    constexpr void resize(const TSize<T>& size) { resize(size.width(), size.height()); }

    constexpr void translate(T dx, T dy) { x1 += dx; y1 += dy; x2 += dx; y2 += dy; }
    constexpr void translate(const TPoint<T>& p) { translate(p.x, p.y); }
    // Keeps the size.
    constexpr void moveTo(T x, T y) { translate(x - x1, y - y1); }
    constexpr void moveTo(const TPoint<T>& p) { moveTo(p.x, p.y); }

    // The order is top, right, bottom, left, unlike the x-first order used elsewhere here.
    // Negative amounts shrink.
    constexpr void expand(T top, T right, T bottom, T left)
    {
        x1 -= left;
        y1 -= top;
        x2 += right;
        y2 += bottom;
    }
    // Each side moves by n, so width and height grow by 2n. With n = -5 the edges 0 to 9 become 5
    // to 4, and a 10 by 10 rectangle turns null.
    constexpr void expand(T n) { expand(n, n, n, n); }
    constexpr TRect expanded(T n) const
    {
        TRect copy = *this;
        copy.expand(n);
        return copy;
    }

    constexpr bool contains(const TPoint<T>& p, bool insideOnly = false) const
    {
        // Leaves out the border pixels themselves: with edges 0 to 2, only 1 counts as inside.
        if (insideOnly)
            return p.x > x1 && p.x < x2 && p.y > y1 && p.y < y2;
        return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
    }
    constexpr bool contains(const TRect& r, bool insideOnly = false) const
    {
        // Two opposite corners are enough because the sides are parallel to the axes. The default
        // rectangle has its bottom-right corner at (-1, -1), so it is not contained in one that
        // starts at (0, 0).
        return contains(r.topLeft(), insideOnly) && contains(r.bottomRight(), insideOnly);
    }

    constexpr bool intersects(const TRect& r) const
    {
        // Apart means that one rectangle ends before the other begins on some axis. Edges are
        // inclusive, so 0 to 9 and 9 to 19 share a column and intersect, while 0 to 9 and 10 to 19
        // do not.
        return !(r.x2 < x1 || x2 < r.x1 || r.y2 < y1 || y2 < r.y1);
    }
    constexpr TRect intersection(const TRect& r) const
    {
        // Without this test, disjoint rectangles would give crossed edges with a negative or zero
        // size; callers get the null rectangle instead.
        if (!intersects(r))
            return {};
        return fromEdges(std::max(x1, r.x1), std::max(y1, r.y1), std::min(x2, r.x2), std::min(y2, r.y2));
    }
    // No null test: a null rectangle still pulls the result toward its edges.
    constexpr TRect united(const TRect& r) const
    {
        // The result also covers any gap between the two. Uniting edges 5 to 9 with the default
        // rectangle gives 0 to 9, because its left edge of 0 takes part.
        return fromEdges(std::min(x1, r.x1), std::min(y1, r.y1), std::max(x2, r.x2), std::max(y2, r.y2));
    }

    // Moves the rectangle inside the bounds; one larger than the bounds ends
    // at their top-left corner.
    constexpr void bind(const TRect& bounds)
    {
        if (isNull() || bounds.isNull())
            return;
        // Right and bottom come first so that the left and top corrections have the last word.
        // With bounds 0 to 9, a rectangle from 5 to 19 first moves to -5 to 9, then to 0 to 14.
        if (x2 > bounds.x2)
            translate(bounds.x2 - x2, 0);
        if (y2 > bounds.y2)
            translate(0, bounds.y2 - y2);
        if (x1 < bounds.x1)
            translate(bounds.x1 - x1, 0);
        if (y1 < bounds.y1)
            translate(0, bounds.y1 - y1);
    }

    // `alignment` holds Fw::AlignmentFlag bits; combinations that name no
    // corner, edge centre or centre leave the rectangle where it is.
    constexpr void alignIn(const TRect& r, int alignment)
    {
        // The case labels work only while these values equal the bits of Fw::AlignmentFlag that
        // callers pass.
        enum : int { Left = 1, Right = 2, Top = 4, Bottom = 8, HorizontalCenter = 16, VerticalCenter = 32 };
        // Distances between edges, one less than width and height, so that subtracting w from a
        // right edge gives the matching left edge. A width of 5 gives w = 4, and aligning it right
        // in 0 to 9 yields 5 to 9.
        const T w = x2 - x1;
        const T h = y2 - y1;
        // For w = 4 in 0 to 9 this is 9 / 2 - 4 / 2 = 4 - 2 = 2, so the rectangle covers 2 to 6.
        const auto centerX = [&] { return (r.x1 + r.x2) / 2 - w / 2; };
        const auto centerY = [&] { return (r.y1 + r.y2) / 2 - h / 2; };
        T nx = x1;
        T ny = y1;
        // The whole value is compared, not single bits: Top | Left is 5 and matches, while Left
        // alone is 1 and reaches the default.
        switch (alignment) {
            case Top | Left: nx = r.x1; ny = r.y1; break;
            case Top | Right: nx = r.x2 - w; ny = r.y1; break;
            case Bottom | Left: nx = r.x1; ny = r.y2 - h; break;
            case Bottom | Right: nx = r.x2 - w; ny = r.y2 - h; break;
            case Top | HorizontalCenter: nx = centerX(); ny = r.y1; break;
            case Bottom | HorizontalCenter: nx = centerX(); ny = r.y2 - h; break;
            case Left | VerticalCenter: nx = r.x1; ny = centerY(); break;
            case Right | VerticalCenter: nx = r.x2 - w; ny = centerY(); break;
            case HorizontalCenter | VerticalCenter: nx = centerX(); ny = centerY(); break;
            default: return;
        }
        // Both far edges are rebuilt from the distances taken at the start, so the size is
        // unchanged.
        x1 = nx;
        y1 = ny;
        x2 = nx + w;
        y2 = ny + h;
    }

    constexpr TRect clampedSize(const TSize<T>& minimum, const TSize<T>& maximum) const
    {
        // The maximum is applied last and wins a conflict: width 5 with minimum 10 and maximum 8
        // gives 8. A default maximum of -1 would force the width to -1, so pass a real size there.
        const T w = std::min(std::max(width(), minimum.width()), maximum.width());
        const T h = std::min(std::max(height(), minimum.height()), maximum.height());
        return TRect(x1, y1, w, h);
    }

    // Compares edges, so two null rectangles at different positions are unequal.
    constexpr bool operator==(const TRect&) const = default;

private:
    T x1 = 0;
    T y1 = 0;
    // One less than the left edge, which makes the default width -1 - 0 + 1 = 0.
    T x2 = -1;
    T y2 = -1;
};

// Text forms: "x y", "width height" and "x y width height".
template<typename T>
std::ostream& operator<<(std::ostream& out, const TPoint<T>& p)
{
    return out << p.x << ' ' << p.y;
}

template<typename T>
std::istream& operator>>(std::istream& in, TPoint<T>& p)
{
    // Read into locals first, so that a failed or partial read leaves the target as it was. The
    // readers below do the same.
    T x{}, y{};
    if (in >> x >> y)
        p = TPoint<T>(x, y);
    return in;
}

template<typename T>
std::ostream& operator<<(std::ostream& out, const TSize<T>& s)
{
    return out << s.width() << ' ' << s.height();
}

template<typename T>
std::istream& operator>>(std::istream& in, TSize<T>& s)
{
    T w{}, h{};
    if (in >> w >> h)
        s = TSize<T>(w, h);
    return in;
}

template<typename T>
std::ostream& operator<<(std::ostream& out, const TRect<T>& r)
{
    // Writes the size, not the far edges, to match what the reader passes to the constructor:
    // edges 1, 2, 3, 5 are written as "1 2 3 4".
    return out << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height();
}

template<typename T>
std::istream& operator>>(std::istream& in, TRect<T>& r)
{
    T x{}, y{}, w{}, h{};
    if (in >> x >> y >> w >> h)
        r = TRect<T>(x, y, w, h);
    return in;
}

// A 3x3 float matrix, row-major, that compares by a hash of its elements.
class Matrix3
{
public:
    // The values start as the identity through their initializer, but the hash starts at 0 and
    // must be computed here to compare equal to other identity matrices.
    constexpr Matrix3() { updateHash(); }
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22)
        : m_values{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
        updateHash();
    }

    constexpr void setIdentity()
    {
        m_values = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        updateHash();
    }

    // Indices run from 0 to 2 and are not checked; row 1, column 2 is element 5.
    constexpr float operator()(int row, int column) const { return m_values[row * 3 + column]; }
    constexpr void setValue(int row, int column, float value)
    {
        m_values[row * 3 + column] = value;
        updateHash();
    }
    // Points into this matrix, so it is good for nine floats and only as long as the matrix lives.
    constexpr const float* data() const { return m_values.data(); }
    constexpr uint64_t hash() const { return m_hash; }

    constexpr Matrix3 transposed() const
    {
        const auto& m = m_values;
        // Returning through the nine-value constructor also computes the new hash.
        return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    }

    constexpr Matrix3 operator*(const Matrix3& b) const
    {
        Matrix3 result;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Row i of this matrix times column j of b, so the order of the factors matters.
                // Writing to a separate result keeps both operands intact, even when a matrix is
                // multiplied by itself.
                result.m_values[i * 3 + j] = (*this)(i, 0) * b(0, j) + (*this)(i, 1) * b(1, j) + (*this)(i, 2) * b(2, j);
            }
        }
        // The loop writes the values directly, leaving the hash of the identity in place until
        // this call.
        result.updateHash();
        return result;
    }

    constexpr void updateHash()
    {
        uint64_t h = 0;
        for (float value : m_values) {
            // -0.0 and +0.0 must hash alike.
            const uint32_t bits = value == 0.0f ? 0u : std::bit_cast<uint32_t>(value);
            uint64_t e = 14695981039346656037ull;
            for (int i = 0; i < 4; ++i) {
                e ^= (bits >> (8 * i)) & 0xFF;
                e *= 1099511628211ull;
            }
            // Mixing in shifted copies of h makes the result depend on the order of the elements,
            // not just on which values occur.
            h ^= e + 0x9E3779B9ull + (h << 6) + (h >> 2);
        }
        m_hash = h;
    }

    constexpr bool operator==(const Matrix3& o) const { return m_hash == o.m_hash; }
    constexpr bool operator!=(const Matrix3& o) const { return m_hash != o.m_hash; }

private:
    std::array<float, 9> m_values{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Kept in step with m_values: each member that writes the values recomputes it before
    // returning.
    uint64_t m_hash = 0;
};

using Point = TPoint<int>;
using PointF = TPoint<float>;
using Size = TSize<int>;
using SizeF = TSize<float>;
using Rect = TRect<int>;
using RectF = TRect<float>;

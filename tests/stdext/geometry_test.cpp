/*
 * Pins down points, sizes, rectangles and matrices, along with their text forms. A rectangle's
 * right and bottom edges belong to it, so width is right - left + 1, and the empty default has
 * edges 0,0,-1,-1. Most rectangle checks build their input with edges() and compare through
 * text(), which prints the four edges, unlike the stream form with its width and height.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "stdext/cast.h"
#include "stdext/geometry.h"

namespace {

Rect edges(int left, int top, int right, int bottom)
{
    return Rect::fromEdges(left, top, right, bottom);
}

std::string text(const Rect& r)
{
    std::ostringstream ss;
    ss << r.left() << ',' << r.top() << ',' << r.right() << ',' << r.bottom();
    return ss.str();
}

} // namespace

TEST(Geometry, Defaults)
{
    EXPECT_EQ(Point(), Point(0, 0));
    EXPECT_EQ(Size().width(), -1);
    EXPECT_EQ(Size().height(), -1);
    EXPECT_FALSE(Size().isValid());

    const Rect r;
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    EXPECT_TRUE(r.isNull());
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(r.center(), Point(0, 0));
}

TEST(Geometry, RectanglePointsAndResize)
{
    Rect r = edges(0, 0, 9, 9);
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.size(), Size(10, 10));
    EXPECT_EQ(r.bottomRight(), Point(9, 9));
    EXPECT_EQ(r.topRight(), Point(9, 0));
    EXPECT_EQ(r.bottomLeft(), Point(0, 9));
    EXPECT_EQ(r.bottomCenter(), Point(4, 9));
    EXPECT_EQ(r.rightCenter(), Point(9, 4));
    EXPECT_EQ(r.topCenter(), Point(4, 0));
    EXPECT_EQ(r.leftCenter(), Point(0, 4));
    // (-9 + 0) / 2 is -4 in integer division; rounding down would give -5.
    EXPECT_EQ(edges(-9, -9, 0, 0).center(), Point(-4, -4)); // truncates toward zero

    // Resizing keeps the top left corner and moves the right and bottom edges. Setting the left
    // edge moves that edge alone, so the width shrinks, whereas translate moves all four.
    r.resize(5, 5);
    EXPECT_EQ(text(r), "0,0,4,4");
    r.setLeft(2);
    EXPECT_EQ(text(r), "2,0,4,4");
    r.translate(Point(1, -1));
    EXPECT_EQ(text(r), "3,-1,5,3");
    EXPECT_EQ(text(Rect(Point(3, 4), Size(2, 2))), "3,4,4,5");
}

TEST(Geometry, ExpandContainsIntersect)
{
    Rect r = edges(10, 10, 19, 19);
    // The arguments go top, right, bottom, left: 10-1 = 9, 19+2 = 21, 19+3 = 22 and 10-4 = 6.
    r.expand(1, 2, 3, 4);
    EXPECT_EQ(text(r), "6,9,21,22");
    EXPECT_EQ(text(edges(10, 10, 19, 19).expanded(2)), "8,8,21,21");

    const Rect box = edges(0, 0, 9, 9);
    EXPECT_TRUE(box.contains(Point(9, 9)));
    // With true, points on the border no longer count as inside, so a rectangle does not contain
    // itself either.
    EXPECT_FALSE(box.contains(Point(9, 9), true));
    EXPECT_TRUE(box.contains(Point(5, 5), true));
    EXPECT_FALSE(box.contains(Point(10, 5)));
    EXPECT_TRUE(box.contains(edges(0, 0, 9, 9)));
    EXPECT_FALSE(box.contains(edges(0, 0, 9, 9), true));

    // Sharing the single column at x = 9 already counts as intersecting. One pixel further there
    // is no overlap, and the result is the empty default.
    const struct {
        Rect other;
        bool intersects;
        const char* intersection;
    } cases[] = {
        {edges(9, 0, 19, 9), true, "9,0,9,9"},
        {edges(10, 0, 19, 9), false, "0,0,-1,-1"},
        {edges(2, 3, 4, 5), true, "2,3,4,5"},
        {edges(-5, -5, 0, 0), true, "0,0,0,0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.intersects(c.other), c.intersects) << text(c.other);
        EXPECT_EQ(text(box.intersection(c.other)), c.intersection) << text(c.other);
    }
    // An empty rectangle is not skipped in a union: its corner 0,0 pulls the result out to the
    // origin.
    EXPECT_EQ(text(Rect().united(edges(10, 10, 19, 19))), "0,0,19,19");
}

TEST(Geometry, BindAndClamp)
{
    const Rect bounds = edges(0, 0, 99, 99);
    // Binding moves the rectangle without changing its size: right edge 119 exceeds 99 by 20, so
    // 90 becomes 70. One larger than the bounds is placed at their top left corner and sticks out
    // on the other side. Empty rectangles are left as they are.
    const struct {
        Rect rect;
        const char* bound;
    } cases[] = {
        {edges(90, 90, 119, 119), "70,70,99,99"},
        {Rect(50, 50, 200, 200), "0,0,199,199"},
        {edges(-5, 10, 4, 19), "0,10,9,19"},
        {Rect(), "0,0,-1,-1"},
    };
    for (const auto& c : cases) {
        Rect r = c.rect;
        r.bind(bounds);
        EXPECT_EQ(text(r), c.bound) << text(c.rect);
    }
    Rect r = edges(5, 5, 14, 14);
    r.bind(Rect());
    EXPECT_EQ(text(r), "5,5,14,14");

    // Width 10 is raised to 20 and height 100 lowered to 50, so the edges end at 3+20-1 = 22 and
    // 4+50-1 = 53.
    EXPECT_EQ(text(Rect(3, 4, 10, 100).clampedSize(Size(20, 5), Size(50, 50))), "3,4,22,53");
}

TEST(Geometry, AlignIn)
{
    const Rect outer = edges(0, 0, 99, 99);
    // The number combines one horizontal and one vertical choice as bits: 5, 9 and 33 share bit 1
    // and all touch the left edge. Centring gives (100-10)/2 = 45. With only one of the two
    // choices, or none, the rectangle does not move.
    const struct {
        int alignment;
        const char* result;
    } cases[] = {
        {48, "45,45,54,54"}, {5, "0,0,9,9"},     {6, "90,0,99,9"},    {9, "0,90,9,99"},
        {10, "90,90,99,99"}, {20, "45,0,54,9"},  {24, "45,90,54,99"}, {33, "0,45,9,54"},
        {34, "90,45,99,54"}, {1, "20,30,29,39"}, {16, "20,30,29,39"}, {0, "20,30,29,39"},
    };
    for (const auto& c : cases) {
        Rect r = Rect(20, 30, 10, 10);
        r.alignIn(outer, c.alignment);
        EXPECT_EQ(text(r), c.result) << c.alignment;
    }
}

TEST(Geometry, TextForms)
{
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Point(-3, 4)), "-3 4");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Size(10, 20)), "10 20");
    // Written as left, top, width and height: edges 1 to 3 and 2 to 5 give 3 and 4. Reading takes
    // the same order, so "1 2 3 4" has its bottom edge at 2+4-1 = 5.
    EXPECT_EQ(stdext::unsafe_cast<std::string>(edges(1, 2, 3, 5)), "1 2 3 4");

    Point p;
    EXPECT_TRUE(stdext::cast(std::string("10 20"), p));
    EXPECT_EQ(p, Point(10, 20));
    EXPECT_TRUE(stdext::cast(std::string(" -1  -2"), p));
    EXPECT_EQ(p, Point(-1, -2));
    // Extra blanks before a number are skipped, but a blank after the last one counts as unread
    // text and fails the cast.
    for (const char* bad : {"10 20 ", "10", "10 20 30", "a b", ""})
        EXPECT_FALSE(stdext::cast(std::string(bad), p)) << bad;

    Rect r;
    EXPECT_TRUE(stdext::cast(std::string("1 2 3 4"), r));
    EXPECT_EQ(text(r), "1,2,3,5");
    for (const char* bad : {"1 2 3", "1 2 3 4 ", "1 2 3 4 5"})
        EXPECT_FALSE(stdext::cast(std::string(bad), r)) << bad;

    Size s;
    EXPECT_TRUE(stdext::cast(std::string("4 5"), s));
    EXPECT_EQ(s, Size(4, 5));

    PointF f;
    EXPECT_TRUE(stdext::cast(std::string("1.5 -2"), f));
    EXPECT_EQ(f, PointF(1.5f, -2.0f));
}

TEST(Geometry, Points)
{
    EXPECT_EQ(Point(5, 7) - Point(2, 10), Point(3, -3));
    EXPECT_EQ(Point(5, 7) + Point(2, 10), Point(7, 17));
    EXPECT_EQ(PointF(1.5f, 2.0f) * PointF(2.0f, 0.5f), PointF(3.0f, 1.0f));
}

TEST(Geometry, MatrixComparesByHash)
{
    const Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix3 b(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    Matrix3 c = a;
    c.setValue(2, 2, 10);
    EXPECT_NE(a, c);

    // 0.0 and -0.0 are equal numbers with different bits, so hashing the raw bits would make these
    // two matrices differ.
    EXPECT_EQ(Matrix3(0, 1, 0, 1, 0, 0, 0, 0, 1), Matrix3(-0.0f, 1, 0, 1, -0.0f, 0, 0, 0, 1));
    // The same values in another order must hash differently, so position has to enter the hash.
    EXPECT_NE(Matrix3(1, 2, 0, 0, 1, 0, 0, 0, 1), Matrix3(2, 1, 0, 0, 1, 0, 0, 0, 1));

    Matrix3 identity(9, 9, 9, 9, 9, 9, 9, 9, 9);
    identity.setIdentity();
    EXPECT_EQ(identity, Matrix3());

    EXPECT_EQ(a * Matrix3(), a);
    // The first element is row times column: 1*1 + 2*4 + 3*7 = 30.
    EXPECT_EQ(a * b, Matrix3(30, 36, 42, 66, 81, 96, 102, 126, 150));
    EXPECT_EQ(a.transposed(), Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 9));
}

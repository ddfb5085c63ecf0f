/*
 * Checks the triangle lists that CoordsBuffer and VertexArray build from rectangles, triangles,
 * outlines and tiled areas. Each test fills a buffer, then compares raw floats, vertex counts or
 * the pixels that the quads cover. No window or GL context is used, since only the arrays held in
 * memory are read. The two helpers turn an array into comparable values, and both rely on vertices
 * being stored as consecutive x, y pairs.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "graphics/coordsbuffer.h"

namespace {

// Copies the floats into a vector, so that a whole array compares with == and gtest can print both
// sides on a mismatch.
std::vector<float> floats(const VertexArray& array) { return {array.data(), array.data() + array.size()}; }

// The pixels each rectangle (two triangles, six vertices) covers, counted.
std::vector<std::pair<int, int>> coveredPixels(const VertexArray& array)
{
    std::vector<std::pair<int, int>> pixels;
    const float* v = array.data();
    // A quad is 12 floats in the order top-left, top-right, bottom-left, bottom-left, top-right,
    // bottom-right. Floats 0 and 1 are therefore its left and top, 10 and 11 its right and bottom.
    for (size_t quad = 0; quad + 12 <= array.size(); quad += 12) {
        const int left = static_cast<int>(v[quad]);
        const int top = static_cast<int>(v[quad + 1]);
        const int right = static_cast<int>(v[quad + 10]);
        const int bottom = static_cast<int>(v[quad + 11]);
        // Right and bottom are exclusive. A pixel covered by two quads is listed twice, which the
        // outline test needs to detect overlaps.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                pixels.emplace_back(x, y);
    }
    return pixels;
}

TEST(CoordsBuffer, RectanglesGoInAsTwoTrianglesWithTheirEdgesPlusOne)
{
    CoordsBuffer buffer;
    buffer.addRect(Rect(0, 0, 10, 5));
    EXPECT_EQ(floats(buffer.getVertexArray()),
              (std::vector<float>{0, 0, 10, 0, 0, 5, 0, 5, 10, 0, 10, 5}));
    EXPECT_EQ(buffer.getVertexCount(), 6);
    EXPECT_EQ(buffer.getTextureCoordCount(), 0);

    buffer.addRect(RectF(1.5f, 2.0f, 2.0f, 1.0f), RectF(0.0f, 0.0f, 4.0f, 4.0f));
    EXPECT_EQ(buffer.getVertexCount(), 12);
    EXPECT_EQ(floats(buffer.getTextureCoordArray()), (std::vector<float>{0, 0, 4, 0, 0, 4, 0, 4, 4, 0, 4, 4}));

    // A triangle adds three vertices and no texture coordinates, as the plain rectangle did, so
    // the copy below holds 15 vertices but only the 6 coordinates of the textured rectangle.
    buffer.addTriangle(Point(1, 2), Point(3, 4), Point(5, 6));
    EXPECT_EQ(buffer.getVertexCount(), 15);

    CoordsBuffer copy;
    copy.append(buffer);
    EXPECT_EQ(copy.getVertexCount(), 15);
    EXPECT_EQ(copy.getTextureCoordCount(), 6);
    copy.clear();
    EXPECT_EQ(copy.getVertexCount(), 0);
}

// The edge after the last pixel of a rectangle that ends at the largest
// int lies beyond it, and a rectangle that starts at the smallest takes
// its left and top as they are.
TEST(CoordsBuffer, EdgesAtTheEndsOfTheIntRangeComeOutWhole)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    VertexArray array;
    array.addRect(Rect::fromEdges(Max - 9, Max - 4, Max, Max));
    const float end = 2147483648.0f;
    // Floats just below 2^31 lie 128 apart, so left, top and end all round to 2147483648. An edge
    // that overflowed as an int would come out negative instead.
    const float left = static_cast<float>(Max - 9);
    const float top = static_cast<float>(Max - 4);
    EXPECT_EQ(floats(array), (std::vector<float>{left, top, end, top, left, end, left, end, end, top, end, end}));
    array.clear();
    array.addRect(Rect::fromEdges(Min, Min, Min + 9, Min + 4));
    EXPECT_EQ(floats(array)[0], -2147483648.0f);
    EXPECT_EQ(floats(array)[10], static_cast<float>(Min + 10));
    EXPECT_EQ(floats(array)[11], static_cast<float>(Min + 5));
}

TEST(CoordsBuffer, ABoundingRectCoversEveryBorderPixelOnce)
{
    for (const int width : {1, 2, 3}) {
        CoordsBuffer buffer;
        buffer.addBoundingRect(Rect(0, 0, 10, 10), width);
        const auto pixels = coveredPixels(buffer.getVertexArray());
        const std::set<std::pair<int, int>> unique(pixels.begin(), pixels.end());
        // Equal sizes mean that no pixel is covered twice, corners included.
        EXPECT_EQ(unique.size(), pixels.size()) << "width " << width;
        // The square less its uncovered middle: for width 2, 100 - 6 * 6 = 64 pixels.
        EXPECT_EQ(static_cast<int>(pixels.size()), 100 - (10 - 2 * width) * (10 - 2 * width)) << "width " << width;
        for (const auto& [x, y] : pixels)
            EXPECT_TRUE(x < width || y < width || x >= 10 - width || y >= 10 - width) << x << "," << y;
    }
}

TEST(CoordsBuffer, RepeatedRectsTileWithoutStretching)
{
    CoordsBuffer ragged;
    // Ten pixels in tiles of four split into 4, 4 and 2 each way, giving 3 x 3 tiles, the last
    // starting at 108, 208.
    ragged.addRepeatedRects(Rect(100, 200, 10, 10), Rect(8, 16, 4, 4));
    EXPECT_EQ(ragged.getVertexCount(), 9 * 6);
    const std::vector<float> positions = floats(ragged.getVertexArray());
    const std::vector<float> sources = floats(ragged.getTextureCoordArray());
    // The last tile, bottom right: 2 x 2 pixels showing the source's top-left 2 x 2.
    const size_t last = 8 * 12;
    EXPECT_EQ(std::vector<float>(positions.begin() + last, positions.end()),
              (std::vector<float>{108, 208, 110, 208, 108, 210, 108, 210, 110, 208, 110, 210}));
    EXPECT_EQ(std::vector<float>(sources.begin() + last, sources.end()),
              (std::vector<float>{8, 16, 10, 16, 8, 18, 8, 18, 10, 16, 10, 18}));
    // Row by row, left to right: the second tile is to the right of the first.
    EXPECT_EQ(positions[12], 104);
    EXPECT_EQ(positions[13], 200);

    CoordsBuffer exact;
    exact.addRepeatedRects(Rect(0, 0, 12, 12), Rect(0, 0, 4, 4));
    // An exact multiple gives three tiles each way, with no empty fourth one.
    EXPECT_EQ(exact.getVertexCount(), 9 * 6);
    EXPECT_EQ(coveredPixels(exact.getVertexArray()).size(), 144u);

    CoordsBuffer none;
    // An empty destination and an empty source each add nothing.
    none.addRepeatedRects(Rect(), Rect(0, 0, 4, 4));
    none.addRepeatedRects(Rect(0, 0, 4, 4), Rect());
    EXPECT_EQ(none.getVertexCount(), 0);
}

} // namespace

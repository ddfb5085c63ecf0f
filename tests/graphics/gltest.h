#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// The program's window on an X server of the test process's own, with the
// graphics set up on it, shared by every GL test of the binary. The window
// stays until the process ends (closing it unloads the GL driver).
class GLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // Whether this test's start reached the window: without a display it
    // skips before, and the fixtures built on this one then set up and undo
    // nothing of their own.
    bool hasWindow() const { return m_hasWindow; }

    // Draws the texture into the window's back buffer at `at`, one texel a
    // pixel, through the texture's own coordinate matrix, and reads the
    // drawn pixels back as RGBA rows from the top.
    static std::vector<uint8_t> drawAndRead(Texture& texture, const Point& at);
    // The RGBA bytes of one level of the bound 2D texture.
    static std::vector<uint8_t> levelPixels(int level);
    static Size levelSize(int level);
    static int parameter(unsigned name);
    // The program clock stands still between updates; this moves it on by
    // at least `millis`.
    static void passTime(int64_t millis);

public:
    using Rgba = std::array<int, 4>;

protected:
    // The pixel of the bound target at a point counted from its top.
    static Rgba pixelAt(const Point& at, int targetHeight);
    // The window's pixel at a point counted from its top, opaque: the
    // window keeps no alpha of its own.
    static Rgba windowPixel(const Point& at);

private:
    bool m_hasWindow = false;
};

// Whether every channel is within the tolerance of the expected one.
::testing::AssertionResult rgbaNear(const GLTest::Rgba& actual, const GLTest::Rgba& expected, int tolerance = 3);


// The draw pools on small atlases (the map's 256, the others' 512), made
// once for the test process.
void initSmallDrawPools();
// The pools live on between tests: every pool but `kept` gets an empty
// frame, so that what an earlier test drew there stays off the window.
void emptyPoolsBut(DrawPoolType kept);

// A GL fixture that draws through the pools: they are made before the
// fixture's own set-up, since theirs reads its options through a resource
// manager of its own; every pool but `Kept` starts empty.
template <typename Fixture, DrawPoolType Kept>
class WithDrawPools : public Fixture
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        initSmallDrawPools();
        Fixture::SetUp();
        if (!this->HasFatalFailure())
            emptyPoolsBut(Kept);
    }
};

// The program clock stands still between updates; this moves it on by at
// least `millis`.
void passTime(int64_t millis);

// An RGBA image with its left half `left` and its right half `right`.
ImagePtr halvesImage(const Size& size, const Color& left, const Color& right);

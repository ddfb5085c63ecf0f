/*
 * Checks TextureAtlas: which textures it takes, how it places them and reuses regions, and what it
 * draws. addTexture() reserves a region found by the texture's GL name, so a texture has to be
 * created first; the region is ready only after flush() has drawn the copy. Nearest and linear
 * textures live in separate groups of layers, which getStats() reports side by side. The tests
 * compare exact coordinates and statistics, so a change to the placement or the text format shows
 * here.
 */
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "gltest.h"
#include "graphics/framebuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"

namespace {

using Free = TextureAtlas::FreeRegion;

// A texture of one colour, or with its left half `color` and its right half `right`.
TexturePtr uploaded(const Size& size, bool smooth, const Color& color, const Color& right)
{
    // The filter is set before the texture is added because it decides the group of layers and
    // whether the copy gets a border.
    auto texture = std::make_shared<Texture>(halvesImage(size, color, right));
    texture->setSmooth(smooth);
    texture->allowAtlasCache();
    texture->create();
    return texture;
}

TexturePtr uploaded(const Size& size, bool smooth = false, const Color& color = Color::red)
{
    return uploaded(size, smooth, color, color);
}

class TextureAtlasTest : public GLTest
{
};

TEST_F(TextureAtlasTest, AcceptsTexturesByPaddedSideAndAShareOfTheArea)
{
    // The area limit is 35 % of the layer: 1024 x 1024 = 1,048,576 pixels, of which 367,001 may be
    // taken.
    TextureAtlas atlas(0, 1024, true);
    const struct
    {
        Size size;
        bool smooth;
        bool accepted;
    } cases[] = {
        {{605, 605}, false, true},   // 366,025 pixels, under the 367,001 limit
        {{606, 606}, false, false},  // 367,236
        {{7, 20}, false, false},     // a side below 8
        {{6, 6}, true, true},        // counts as 10 x 10 with its border
        {{6, 6}, false, false},
        {{1025, 8}, false, false},   // wider than the atlas
    };
    for (const auto& c : cases) {
        // No create() here: the answer depends on size and filter, not on a GL name.
        const auto texture = std::make_shared<Texture>(std::make_shared<Image>(c.size, 4));
        texture->setSmooth(c.smooth);
        EXPECT_EQ(atlas.canAdd(*texture), c.accepted) << c.size.width() << "x" << c.size.height() << " smooth "
                                                     << c.smooth;
    }
}

TEST_F(TextureAtlasTest, PlacesSplitsFreesAndReusesRegions)
{
    TextureAtlas atlas(1, 1024, true);
    const auto first = uploaded(Size(64, 32));
    atlas.addTexture(*first);
    const AtlasRegion* region = atlas.findRegion(first->getId());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->x, 0);
    EXPECT_EQ(region->y, 0);
    EXPECT_EQ(region->width, 64);
    EXPECT_EQ(region->textureId, first->getId());
    EXPECT_FALSE(region->isReady());
    // Each entry is x, y, width, height and layer. The 64 x 32 corner leaves three rectangles that
    // do not overlap: 1024 - 64 = 960 wide to its right, 1024 - 32 = 992 high below it, and the
    // remaining corner.
    EXPECT_EQ(atlas.getFreeRegions(false),
              (std::vector<Free>{{64, 0, 960, 32, 0}, {0, 32, 64, 992, 0}, {64, 32, 960, 992, 0}}));

    // A linear copy sits inside its border.
    const auto smooth = uploaded(Size(6, 6), true);
    atlas.addTexture(*smooth);
    ASSERT_NE(atlas.findRegion(smooth->getId()), nullptr);
    // The region takes 10 x 10 from the layer's origin, and its position names the picture inside
    // the two-pixel border.
    EXPECT_EQ(atlas.findRegion(smooth->getId())->x, 2);
    EXPECT_EQ(atlas.findRegion(smooth->getId())->y, 2);
    EXPECT_EQ(atlas.getStats(), "size=1024x1024 cached=2 | nearest:layers=1 textures=1 free=3 inactive=0"
                                " | linear:layers=1 textures=1 free=3 inactive=0");

    // A texture of the same size takes the region another one left.
    atlas.removeTexture(first->getId());
    // The region object outlives the removal, so the pointer can still be read and is compared
    // again below.
    EXPECT_FALSE(region->isReady());
    // The freed region counts as inactive and is not merged into the free rectangles, which stay
    // at three.
    EXPECT_EQ(atlas.getStats(), "size=1024x1024 cached=1 | nearest:layers=1 textures=0 free=3 inactive=1"
                                " | linear:layers=1 textures=1 free=3 inactive=0");
    const auto second = uploaded(Size(64, 32));
    atlas.addTexture(*second);
    EXPECT_EQ(atlas.findRegion(second->getId()), region);
    EXPECT_EQ(region->textureId, second->getId());
    EXPECT_EQ(atlas.getFreeRegions(false).size(), 3u);
}

TEST_F(TextureAtlasTest, OpensALayerWhenNoFreeRectangleIsLargeEnough)
{
    // A 150 x 150 texture is 22,500 pixels, within 35 % of 256 x 256 (22,937). After the first one
    // only strips 106 pixels wide or high remain, so the second needs a new layer.
    TextureAtlas atlas(0, 256, false);
    const auto first = uploaded(Size(150, 150));
    const auto second = uploaded(Size(150, 150));
    atlas.addTexture(*first);
    atlas.addTexture(*second);
    ASSERT_NE(atlas.findRegion(second->getId()), nullptr);
    EXPECT_EQ(atlas.findRegion(second->getId())->layer, 1);
    EXPECT_EQ(atlas.findRegion(second->getId())->x, 0);
    EXPECT_NE(atlas.findRegion(first->getId())->atlasTexture, atlas.findRegion(second->getId())->atlasTexture);
    // Each layer keeps its own three free rectangles, six in all.
    EXPECT_EQ(atlas.getStats(), "size=256x256 cached=2 | nearest:layers=2 textures=2 free=6 inactive=0"
                                " | linear:layers=0 textures=0 free=0 inactive=0");
}

TEST_F(TextureAtlasTest, FlushDrawsTheCopiesWithTheLinearBorder)
{
    TextureAtlas atlas(1, 256, true);
    const auto nearest = uploaded(Size(8, 8), false, Color::red, Color::blue);
    const auto linear = uploaded(Size(8, 8), true, Color::green);
    atlas.addTexture(*nearest);
    atlas.addTexture(*linear);
    const AtlasRegion& a = *atlas.findRegion(nearest->getId());
    const AtlasRegion& b = *atlas.findRegion(linear->getId());
    EXPECT_FALSE(a.isReady());

    atlas.flush();
    EXPECT_TRUE(a.isReady());
    EXPECT_TRUE(b.isReady());
    // The textures count covers copies still waiting to be drawn, so it drops to 0 while cached
    // stays at 2.
    EXPECT_EQ(atlas.getStats(), "size=256x256 cached=2 | nearest:layers=1 textures=0 free=3 inactive=0"
                                " | linear:layers=1 textures=0 free=3 inactive=0");

    const auto pixel = [&](bool smooth, int x, int y) {
        const auto layer = atlas.getLayer(smooth, 0);
        // Binding would otherwise clear the layer and wipe the copies before they are read.
        layer->setClearOnBind(false);
        layer->bind();
        const Rgba rgba = pixelAt(Point(x, y), atlas.getHeight());
        layer->release();
        return rgba;
    };
    EXPECT_TRUE(rgbaNear(pixel(false, a.x, a.y), {255, 0, 0, 255}));
    // Seven pixels in is the last column of the 8-pixel picture, in its blue right half.
    EXPECT_TRUE(rgbaNear(pixel(false, a.x + 7, a.y + 7), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbaNear(pixel(true, b.x + 3, b.y + 3), {0, 255, 0, 255}));
    // The edge pixels reach two pixels out.
    EXPECT_TRUE(rgbaNear(pixel(true, b.x - 2, b.y - 2), {0, 255, 0, 255}));
    // The picture covers offsets 0 to 7, so 8 and 9 are border; with two pixels on each side the
    // region is 12 wide.
    EXPECT_TRUE(rgbaNear(pixel(true, b.x + 9, b.y + 9), {0, 255, 0, 255}));
}

} // namespace

/*
 * Keeps a widget's image and turns it into textured rectangles for the draw pool. The setters
 * store their value in ImageState and clear cachedScreenCoords; drawImage compares that cache with
 * the place to draw at and has updateImageCoords rebuild the coordinate buffer when they differ.
 * The rebuild yields up to nine pieces for a bordered image, or a single one, cropped when the
 * ratio is fixed. Loading a source can also resize the widget through fitToImage, which leads into
 * setRect.
 */
#include <memory>

#include "graphics/animatedtexture.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "stdext/base64.h"
#include "ui/uiwidget.h"
#include "ui/uiwidgetimagestate.h"

namespace
{
    // One piece of the image: the source moves into the atlas copy when the
    // texture has one; a piece whose destination or source is not a
    // rectangle adds nothing (also untiled, so the two lists stay in step).
    void fillImageCoords(const AtlasRegion* atlasRegion, CoordsBuffer& coords, bool repeated, const Rect& dest,
                         Rect src)
    {
        if (!dest.isValid() || !src.isValid())
            return;
        // src counts from the texture's own corner until here; the region's position makes it
        // count from the corner of the atlas.
        if (atlasRegion)
            src.translate(atlasRegion->x, atlasRegion->y);
        if (repeated)
            coords.addRepeatedRects(dest, src);
        else
            coords.addRect(dest, src);
    }

    // The centred crop of the texture with the destination's aspect ratio.
    Rect fixedRatioSource(const Size& texture, const Size& dest)
    {
        const int tw = texture.width();
        const int th = texture.height();
        const int dw = dest.width();
        const int dh = dest.height();
        // Both sides serve as divisors below, so an empty destination gets the whole texture.
        if (dw == 0 || dh == 0)
            return Rect(0, 0, tw, th);
        // g is the width that the full texture height needs for the destination's ratio. A 100x50
        // texture in a 50x50 destination gives g = 50, so the middle 50 columns from x = 25 are
        // used. A 50x100 texture in a 100x50 destination gives g = 200, more than there is, so the
        // height is cut to 25 rows from y = 37.
        const int g = th * dw / dh;
        if (tw < g) {
            const int a = tw * dh / dw;
            return Rect(0, (th - a) / 2, tw, a);
        }
        if (g < tw)
            return Rect((tw - g) / 2, 0, g, th);
        return Rect(0, 0, tw, th);
    }

    // Three spans of a nine-patch along one axis: the first border, the
    // middle, the last border.
    struct Spans
    {
        int from[3];
        int to[3];
    };

    Spans spans(int first, int last, int startBorder, int endBorder)
    {
        // Both ends are inclusive: 0 to 99 with borders of 10 and 20 gives 0-9, 10-79 and 80-99. A
        // border of 0 gives a span that ends before it starts, which fillImageCoords drops.
        return {{first, first + startBorder, last - endBorder + 1}, {first + startBorder - 1, last - endBorder, last}};
    }
}

void UIWidget::invalidateImageCoords()
{
    // find gives null for a widget without image state; there is no cache to clear then, and none
    // is made. The null rectangle never equals the valid one drawImage works with, so the next
    // draw rebuilds.
    if (ImageState* image = m_image.find())
        image->cachedScreenCoords = Rect();
}

const std::string& UIWidget::getImageSource() const { return m_image.get().source; }
const TexturePtr& UIWidget::getImageTexture() const { return m_image.get().texture; }
const Rect& UIWidget::getImageClip() const { return m_image.get().clip; }
const Rect& UIWidget::getImageRect() const { return m_image.get().rect; }
const Color& UIWidget::getImageColor() const { return m_image.get().color; }
int UIWidget::getImageBorder(Fw::Side side) const { return m_image.get().border[side]; }

void UIWidget::drawImage(const Rect& screenCoords)
{
    ImageState* const part = m_image.find();
    if (!part || !part->texture || !screenCoords.isValid())
        return;
    ImageState& image = *part;

    TexturePtr texture = image.texture;
    // With individual animation the frame comes from this widget's own counter and timer, so
    // widgets that share a texture can show different frames.
    if (texture->isAnimatedTexture() && isImageIndividualAnimation()) {
        texture = std::static_pointer_cast<AnimatedTexture>(texture)->get(image.frame, image.animationTimer);
        if (!texture)
            return;
    }

    // The buffer holds positions inside the atlas, so it goes stale when the texture enters,
    // leaves or changes its region, even if the widget stays put.
    if (const AtlasRegion* region = g_drawPool.getAtlasRegion(*texture); region != image.atlasRegion) {
        image.atlasRegion = region;
        invalidateImageCoords();
    }
    if (screenCoords != image.cachedScreenCoords)
        updateImageCoords(texture, screenCoords);

    g_drawPool.addTexturedCoordsBuffer(texture, image.coordsBuffer, image.color);
}

void UIWidget::updateImageCoords(const TexturePtr& texture, const Rect& screenCoords)
{
    ImageState& image = m_image.edit();
    // Stored even if every piece is dropped below, so an image with nothing to show is not rebuilt
    // on each draw.
    image.cachedScreenCoords = screenCoords;
    if (!image.coordsBuffer)
        image.coordsBuffer = std::make_shared<CoordsBuffer>();
    CoordsBuffer& coords = *image.coordsBuffer;
    coords.clear();
    const Rect& imageRect = image.rect;
    const int* const border = image.border;

    // As with the background, a rectangle without a valid size only shifts the image, and one with
    // a size also sets the far edges relative to the widget's corner.
    Rect dest = screenCoords;
    dest.translate(imageRect.topLeft());
    if (imageRect.isValid()) {
        dest.setRight(screenCoords.left() + imageRect.right());
        dest.setBottom(screenCoords.top() + imageRect.bottom());
    }
    Rect src = image.clip.isValid() ? image.clip : Rect(0, 0, texture->getWidth(), texture->getHeight());
    // A bordered image is tiled whether or not it is set to repeat: its edges and centre repeat
    // their source piece instead of stretching it.
    const bool tiled = isImageBordered() || isImageRepeated();

    if (isImageBordered()) {
        // The same border widths cut the destination and the source, so corners keep their pixel
        // size and the other pieces take up the difference.
        const Spans destX = spans(dest.left(), dest.right(), border[Fw::SideLeft], border[Fw::SideRight]);
        const Spans destY = spans(dest.top(), dest.bottom(), border[Fw::SideTop], border[Fw::SideBottom]);
        const Spans srcX = spans(src.left(), src.right(), border[Fw::SideLeft], border[Fw::SideRight]);
        const Spans srcY = spans(src.top(), src.bottom(), border[Fw::SideTop], border[Fw::SideBottom]);
        const auto piece = [&](int column, int row) {
            fillImageCoords(image.atlasRegion, coords, tiled,
                            Rect::fromEdges(destX.from[column], destY.from[row], destX.to[column], destY.to[row]),
                            Rect::fromEdges(srcX.from[column], srcY.from[row], srcX.to[column], srcY.to[row]));
        };
        // On a widget no larger than its borders nothing remains for the centre, and it is left
        // out.
        const int centerWidth = dest.width() - border[Fw::SideLeft] - border[Fw::SideRight];
        const int centerHeight = dest.height() - border[Fw::SideTop] - border[Fw::SideBottom];
        if (centerWidth * centerHeight > 0)
            piece(1, 1);
        // The corners and edges, row by row.
        for (const auto& [column, row] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
            piece(column, row);
        return;
    }

    // Reached without borders only, so a bordered image ignores the fixed ratio. The crop starts
    // from the whole texture and replaces the clip chosen above.
    if (isImageFixedRatio())
        src = fixedRatioSource(texture->getSize(), dest.size());
    fillImageCoords(image.atlasRegion, coords, tiled, dest, src);
}

void UIWidget::setImageSource(const std::string& source, bool base64)
{
    invalidateImageCoords();
    if (source.empty()) {
        // Clearing the source keeps clip, rectangle, colour and borders for the next one, and
        // creates no state for a widget that never had an image.
        if (ImageState* image = m_image.find()) {
            image->texture = nullptr;
            image->source.clear();
        }
        return;
    }
    ImageState& image = m_image.edit();

    if (base64) {
        image.texture = g_textures.loadTexture(stdext::base64_decode(source));
    } else {
        image.source = source;
        // Smoothing is read at load time, which is why parseImageStyle sets it ahead of the other
        // keys.
        image.texture = g_textures.getTexture(source, isImageSmooth());
    }
    // Without a texture there is no size to fit to, and the widget keeps its rectangle.
    if (!image.texture)
        return;

    if (image.texture->isAnimatedTexture()) {
        if (isImageIndividualAnimation()) {
            image.frame = 0;
            image.animationTimer.restart();
        } else {
            // This restarts the texture's own animation, so other widgets that show the same
            // texture object start over too.
            std::static_pointer_cast<AnimatedTexture>(image.texture)->restartAnimation();
        }
    }

    fitToImage();
}

void UIWidget::fitToImage()
{
    const TexturePtr& texture = m_image.get().texture;
    // Without auto-resize only a widget that lacks a valid rectangle is fitted, and only in the
    // sides it lacks: 40x0 with a 64x32 texture becomes 40x32. With auto-resize it becomes 64x32.
    if (!texture || (m_rect.isValid() && !isImageAutoResize()))
        return;
    Size size = getSize();
    if (size.width() <= 0 || isImageAutoResize())
        size.setWidth(texture->getWidth());
    if (size.height() <= 0 || isImageAutoResize())
        size.setHeight(texture->getHeight());
    // setRect still applies the size limits, so the widget can end up smaller or larger than the
    // texture.
    setRect(Rect(m_rect.topLeft(), size));
}

int UIWidget::getImageTextureWidth() const
{
    const TexturePtr& texture = m_image.get().texture;
    return texture ? texture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    const TexturePtr& texture = m_image.get().texture;
    return texture ? texture->getHeight() : 0;
}

void UIWidget::setImageClip(const Rect& clip)
{
    m_image.edit().clip = clip;
    invalidateImageCoords();
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_image.edit().rect = rect;
    invalidateImageCoords();
}

void UIWidget::setImageColor(const Color& color)
{
    m_image.edit().color = color;
    invalidateImageCoords();
}

// The offset is the corner of the image rectangle, the same field that the size setters and
// setImageRect write.
void UIWidget::setImageOffsetX(int x)
{
    m_image.edit().rect.setLeft(x);
    invalidateImageCoords();
}

void UIWidget::setImageOffsetY(int y)
{
    m_image.edit().rect.setTop(y);
    invalidateImageCoords();
}

void UIWidget::setImageOffset(const Point& offset)
{
    m_image.edit().rect.moveTo(offset);
    invalidateImageCoords();
}

void UIWidget::setImageWidth(int width)
{
    m_image.edit().rect.setWidth(width);
    invalidateImageCoords();
}

void UIWidget::setImageHeight(int height)
{
    m_image.edit().rect.setHeight(height);
    invalidateImageCoords();
}

void UIWidget::setImageSize(const Size& size)
{
    m_image.edit().rect.resize(size);
    invalidateImageCoords();
}

void UIWidget::setImageBorderSide(Fw::Side side, int border)
{
    m_image.edit().border[side] = border;
    // Any border value, 0 included, switches the image to the nine-piece path with its tiling;
    // neither border setter here switches it back.
    setProp(PropImageBordered, true);
    invalidateImageCoords();
}

void UIWidget::setImageBorder(int border)
{
    ImageState& image = m_image.edit();
    std::fill(std::begin(image.border), std::end(image.border), border);
    setProp(PropImageBordered, true);
    invalidateImageCoords();
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    setProp(PropImageFixedRatio, fixedRatio);
    invalidateImageCoords();
}

void UIWidget::setImageRepeated(bool repeated)
{
    setProp(PropImageRepeated, repeated);
    invalidateImageCoords();
}

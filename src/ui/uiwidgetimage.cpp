#include <memory>

#include "graphics/animatedtexture.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "stdext/base64.h"
#include "ui/uiwidget.h"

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
        if (dw == 0 || dh == 0)
            return Rect(0, 0, tw, th);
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
        return {{first, first + startBorder, last - endBorder + 1}, {first + startBorder - 1, last - endBorder, last}};
    }
}

void UIWidget::drawImage(const Rect& screenCoords)
{
    if (!m_imageTexture || !screenCoords.isValid())
        return;

    TexturePtr texture = m_imageTexture;
    if (texture->isAnimatedTexture() && isImageIndividualAnimation()) {
        texture = std::static_pointer_cast<AnimatedTexture>(texture)->get(m_imageFrame, m_imageAnimationTimer);
        if (!texture)
            return;
    }

    if (const AtlasRegion* region = g_drawPool.getAtlasRegion(*texture); region != m_imageAtlasRegion) {
        m_imageAtlasRegion = region;
        invalidateImageCoords();
    }
    if (screenCoords != m_imageCachedScreenCoords)
        updateImageCoords(texture, screenCoords);

    g_drawPool.addTexturedCoordsBuffer(texture, m_imageCoordsBuffer, m_imageColor);
}

void UIWidget::updateImageCoords(const TexturePtr& texture, const Rect& screenCoords)
{
    m_imageCachedScreenCoords = screenCoords;
    if (!m_imageCoordsBuffer)
        m_imageCoordsBuffer = std::make_shared<CoordsBuffer>();
    CoordsBuffer& coords = *m_imageCoordsBuffer;
    coords.clear();

    Rect dest = screenCoords;
    dest.translate(m_imageRect.topLeft());
    if (m_imageRect.isValid()) {
        dest.setRight(screenCoords.left() + m_imageRect.right());
        dest.setBottom(screenCoords.top() + m_imageRect.bottom());
    }
    Rect src = m_imageClip.isValid() ? m_imageClip : Rect(0, 0, texture->getWidth(), texture->getHeight());
    const bool tiled = isImageBordered() || isImageRepeated();

    if (isImageBordered()) {
        const Spans destX = spans(dest.left(), dest.right(), m_imageBorder[Fw::SideLeft], m_imageBorder[Fw::SideRight]);
        const Spans destY = spans(dest.top(), dest.bottom(), m_imageBorder[Fw::SideTop], m_imageBorder[Fw::SideBottom]);
        const Spans srcX = spans(src.left(), src.right(), m_imageBorder[Fw::SideLeft], m_imageBorder[Fw::SideRight]);
        const Spans srcY = spans(src.top(), src.bottom(), m_imageBorder[Fw::SideTop], m_imageBorder[Fw::SideBottom]);
        const auto piece = [&](int column, int row) {
            fillImageCoords(m_imageAtlasRegion, coords, tiled,
                            Rect::fromEdges(destX.from[column], destY.from[row], destX.to[column], destY.to[row]),
                            Rect::fromEdges(srcX.from[column], srcY.from[row], srcX.to[column], srcY.to[row]));
        };
        const int centerWidth = dest.width() - m_imageBorder[Fw::SideLeft] - m_imageBorder[Fw::SideRight];
        const int centerHeight = dest.height() - m_imageBorder[Fw::SideTop] - m_imageBorder[Fw::SideBottom];
        if (centerWidth * centerHeight > 0)
            piece(1, 1);
        // The corners and edges, row by row.
        for (const auto& [column, row] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
            piece(column, row);
        return;
    }

    if (isImageFixedRatio())
        src = fixedRatioSource(texture->getSize(), dest.size());
    fillImageCoords(m_imageAtlasRegion, coords, tiled, dest, src);
}

void UIWidget::setImageSource(const std::string& source, bool base64)
{
    invalidateImageCoords();
    if (source.empty()) {
        m_imageTexture = nullptr;
        m_imageSource.clear();
        return;
    }

    if (base64) {
        m_imageTexture = g_textures.loadTexture(stdext::base64_decode(source));
    } else {
        m_imageSource = source;
        m_imageTexture = g_textures.getTexture(source, isImageSmooth());
    }
    if (!m_imageTexture)
        return;

    if (m_imageTexture->isAnimatedTexture()) {
        if (isImageIndividualAnimation()) {
            m_imageFrame = 0;
            m_imageAnimationTimer.restart();
        } else {
            std::static_pointer_cast<AnimatedTexture>(m_imageTexture)->restartAnimation();
        }
    }

    fitToImage();
}

void UIWidget::fitToImage()
{
    if (!m_imageTexture || (m_rect.isValid() && !isImageAutoResize()))
        return;
    Size size = getSize();
    if (size.width() <= 0 || isImageAutoResize())
        size.setWidth(m_imageTexture->getWidth());
    if (size.height() <= 0 || isImageAutoResize())
        size.setHeight(m_imageTexture->getHeight());
    setRect(Rect(m_rect.topLeft(), size));
}

int UIWidget::getImageTextureWidth() const
{
    return m_imageTexture ? m_imageTexture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    return m_imageTexture ? m_imageTexture->getHeight() : 0;
}

void UIWidget::setImageClip(const Rect& clip)
{
    m_imageClip = clip;
    invalidateImageCoords();
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = rect;
    invalidateImageCoords();
}

void UIWidget::setImageColor(const Color& color)
{
    m_imageColor = color;
    invalidateImageCoords();
}

void UIWidget::setImageOffsetX(int x)
{
    m_imageRect.setLeft(x);
    invalidateImageCoords();
}

void UIWidget::setImageOffsetY(int y)
{
    m_imageRect.setTop(y);
    invalidateImageCoords();
}

void UIWidget::setImageOffset(const Point& offset)
{
    m_imageRect.moveTo(offset);
    invalidateImageCoords();
}

void UIWidget::setImageWidth(int width)
{
    m_imageRect.setWidth(width);
    invalidateImageCoords();
}

void UIWidget::setImageHeight(int height)
{
    m_imageRect.setHeight(height);
    invalidateImageCoords();
}

void UIWidget::setImageSize(const Size& size)
{
    m_imageRect.resize(size);
    invalidateImageCoords();
}

void UIWidget::setImageBorderSide(Fw::Side side, int border)
{
    m_imageBorder[side] = border;
    setProp(PropImageBordered, true);
    invalidateImageCoords();
}

void UIWidget::setImageBorder(int border)
{
    std::fill(std::begin(m_imageBorder), std::end(m_imageBorder), border);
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

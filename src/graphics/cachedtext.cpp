/*
 * Keeps the layout of a text apart from its glyph rectangles: a new text, font or alignment redoes
 * the layout at once and marks the rectangles stale, and draw() refills them when the place or the
 * atlas region has changed.
 */
#include "graphics/cachedtext.h"

#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"

CachedText::CachedText() : m_textCoordsBuffer(std::make_shared<CoordsBuffer>()) {}

void CachedText::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void CachedText::setAlign(int align)
{
    if (align == m_align)
        return;
    m_align = align;
    update();
}

void CachedText::wrapText(int maxWidth)
{
    if (!m_font)
        return;
    m_text = m_font->wrapText(m_text, maxWidth);
    update();
}

void CachedText::update()
{
    if (m_font)
        m_font->calculateGlyphsPositions(m_text, m_align, m_glyphsPositions, &m_textSize);
    m_textScreenCoords = Rect();
}

void CachedText::draw(const Rect& screenRect, const Color& color)
{
    if (!m_font)
        return;
    // The buffer's source rectangles address the region found when it was filled, so another
    // region makes them stale even at an unchanged place.
    if (const AtlasRegion* region = m_font->getAtlasRegion(); region != m_atlasRegion) {
        m_atlasRegion = region;
        m_textScreenCoords = Rect();
    }
    if (screenRect != m_textScreenCoords) {
        m_textScreenCoords = screenRect;
        m_font->fillTextCoords(*m_textCoordsBuffer, m_text, m_textSize, m_align, screenRect, m_glyphsPositions);
    }
    g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), m_textCoordsBuffer, color);
}

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class AtlasRegion;
class CoordsBuffer;

// A text laid out once with its font and alignment, whose glyph rectangles
// wait in a buffer: an unchanged text at an unchanged place is redrawn by
// queuing that buffer, a moved one refills it without a new layout. Held by
// value by its owner; used on the thread that records the owner's pool.
class CachedText
{
public:
    CachedText();

    void setText(const std::string& text);
    void setFont(const BitmapFontPtr& font);
    void setAlign(int align);
    // Wraps the text to the width with the default options.
    void wrapText(int maxWidth);
    void draw(const Rect& screenRect, const Color& color);

    const std::string& getText() const { return m_text; }
    const BitmapFontPtr& getFont() const { return m_font; }
    int getAlign() const { return m_align; }
    const Size& getTextSize() const { return m_textSize; }
    bool hasFont() const { return m_font != nullptr; }
    // The rectangle the buffer was filled for; null when it must be rebuilt.
    const Rect& getTextScreenCoords() const { return m_textScreenCoords; }
    const std::shared_ptr<CoordsBuffer>& getCoordsBuffer() const { return m_textCoordsBuffer; }

private:
    void update();

    std::string m_text;
    BitmapFontPtr m_font;
    int m_align{Fw::AlignCenter};
    std::vector<Point> m_glyphsPositions;
    Size m_textSize{-1, -1};
    Rect m_textScreenCoords;
    const AtlasRegion* m_atlasRegion{nullptr};
    std::shared_ptr<CoordsBuffer> m_textCoordsBuffer;
};

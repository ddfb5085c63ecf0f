/*
 * Loads a font as a texture cut into equal cells, then lays text out and turns it into textured
 * rectangles. load() fills per-byte tables of size, texture place and advance.
 * calculateGlyphsPositions() uses the advances to place each byte within a text box, and
 * forEachVisibleGlyph() aligns that box on the screen, clips the glyphs and hands them to a
 * visitor. Drawing at once and filling coordinate buffers differ just in that visitor. Text is
 * handled byte by byte, so a glyph is chosen by a single byte.
 */
#include "graphics/bitmapfont.h"

#include <algorithm>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/alignment.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "stdext/thread.h"

namespace {

constexpr unsigned char LineBreak = '\n';
constexpr unsigned char FirstPrintable = 32;

// Per thread, so pools recorded in parallel lay text out with one font.
thread_local std::vector<int> t_lineWidths;
thread_local std::vector<Point> t_positions;

bool isPrintable(unsigned char byte)
{
    return byte >= FirstPrintable;
}

// Cells run left to right, then down. With 16x16 cells, a 256 pixel wide texture and first glyph
// 32, glyph 65 is number 33: column 1, row 2, origin (16, 32). A cell wider than the texture
// yields (0, 0), which also avoids dividing by zero columns.
Point cellOrigin(int glyph, int firstGlyph, const Size& cell, int textureWidth)
{
    const int columns = cell.width() > 0 ? textureWidth / cell.width() : 0;
    const int n = glyph - firstGlyph;
    if (columns <= 0)
        return {0, 0};
    // A cell height from a description may put rows far beyond any
    // texture; they stay there, with room for a rectangle's far edge.
    constexpr int64_t Far = int64_t(1) << 30;
    const auto top = std::clamp<int64_t>(int64_t(cell.height()) * (n / columns), -Far, Far);
    return {cell.width() * (n % columns), static_cast<int>(top)};
}

} // namespace

void uploadFontTexture(const TexturePtr& texture)
{
    if (!texture || !g_graphics.isInitialized())
        return;
    if (stdext::getThreadId() == g_mainThreadId) {
        texture->create();
        return;
    }
    // GL belongs to the main thread; a replay would upload it at its first
    // use as well, this only does it sooner.
    g_mainDispatcher.addEvent([weak = std::weak_ptr<Texture>(texture)] {
        // The event holds the texture weakly, so it may be gone by now, and the graphics may have
        // shut down since the event was queued; both are checked again.
        if (const TexturePtr texture = weak.lock(); texture && g_graphics.isInitialized())
            texture->create();
    });
}

// Glyph widths come from fixed-glyph-width if given, otherwise from the image's pixels. The
// metrics are read before the texture is fetched, so a missing texture leaves them set but the
// glyph tables untouched.
void BitmapFont::load(const KZMLNodePtr& fontNode)
{
    const std::string textureFile = stdext::resolve_path(fontNode->valueAt<std::string>("texture"), fontNode->source());
    const Size cell = fontNode->valueAt<Size>("glyph-size");
    int spaceWidth = fontNode->valueAt<int>("space-width", cell.width());
    // The space's width is its texture rectangle's and is summed along a
    // line: one beyond the widest picture the image reader takes would
    // overflow them.
    constexpr int MaxSpaceWidth = 16384;
    if (spaceWidth < -MaxSpaceWidth || spaceWidth > MaxSpaceWidth) {
        g_logger.warning("Font '{}': space-width {} lies outside -{} to {}; the glyph cell's width {} is used", m_name,
                         spaceWidth, MaxSpaceWidth, MaxSpaceWidth, cell.width());
        spaceWidth = cell.width();
    }
    m_glyphHeight = fontNode->valueAt<int>("height");
    m_yOffset = fontNode->valueAt<int>("y-offset", 0);
    m_firstGlyph = fontNode->valueAt<int>("first-glyph", 32);
    m_glyphSpacing = fontNode->valueAt<Size>("spacing", Size(0, 0));
    const KZMLNodePtr fixedWidth = fontNode->get("fixed-glyph-width");

    m_texture = g_textures.getTexture(textureFile, false);
    if (!m_texture)
        return;
    uploadFontTexture(m_texture);
    const int textureWidth = m_texture->getWidth();

    if (fixedWidth) {
        const int width = fixedWidth->value<int>();
        for (int b = std::max(m_firstGlyph, 0); b < GlyphCount; ++b)
            m_glyphsSize[b] = Size(width, m_glyphHeight);
    } else if (const ImagePtr image = Image::load(textureFile)) {
        calculateGlyphsWidthsAutomatically(*image, cell);
    }

    // These widths replace measured or fixed ones and must be set before the loop below, which
    // derives texture rectangles and advances from them.
    m_glyphsSize[32].setWidth(spaceWidth);
    m_glyphsSize[127].setWidth(1);
    m_glyphsSize[LineBreak] = Size(1, m_glyphHeight);

    for (int b = std::max(m_firstGlyph, 0); b < GlyphCount; ++b) {
        const Point origin = cellOrigin(b, m_firstGlyph, cell, textureWidth);
        m_glyphsTextureCoords[b] = Rect(origin, Size(m_glyphsSize[b].width(), m_glyphHeight));
        m_glyphsOffset[b] = Point(0, 0);
        m_glyphsAdvance[b] = m_glyphsSize[b].width();
    }
    // Bytes before the first glyph have no cell, so they take no room on a line. With a first
    // glyph above 32 that includes the space.
    for (int b = 0; b < std::min(m_firstGlyph, GlyphCount); ++b) {
        m_glyphsOffset[b] = Point(0, 0);
        m_glyphsAdvance[b] = 0;
    }
}

// A glyph is as wide as its rightmost column holding a pixel of non-zero alpha: if that is column
// 6, the width is 7. An empty cell keeps the full cell width. Images without four bytes a pixel
// have no alpha to look at and are left unmeasured.
void BitmapFont::calculateGlyphsWidthsAutomatically(const Image& image, const Size& glyphSize)
{
    if (m_firstGlyph > 255 || image.getBpp() != 4)
        return;
    const int imageWidth = image.getWidth();
    const int imageHeight = image.getHeight();
    const uint8_t* pixels = image.getPixels().data();
    for (int b = std::max(m_firstGlyph, 0); b < GlyphCount; ++b) {
        const Point origin = cellOrigin(b, m_firstGlyph, glyphSize, imageWidth);
        int width = glyphSize.width();
        // The sizes come from the description: a cell may reach beyond the
        // image or lie wholly outside it, so only the image's own pixels
        // are visited.
        const int firstRow = std::max(0, -origin.y);
        const int rows = std::min(m_glyphHeight, imageHeight - origin.y);
        const int columns = std::min(glyphSize.width(), imageWidth - origin.x);
        for (int x = columns - 1; x >= 0; --x) {
            const int px = origin.x + x;
            bool filled = false;
            for (int y = firstRow; y < rows && !filled; ++y)
                filled = pixels[(static_cast<size_t>(origin.y + y) * imageWidth + px) * 4 + 3] != 0;
            if (filled) {
                width = x + 1;
                break;
            }
        }
        m_glyphsSize[b] = Size(width, m_glyphHeight);
    }
}

// Works in two passes: line widths first, when alignment or the box size needs them, then a
// position per byte. Positions are relative to the text box and leave out m_yOffset, which goes
// into the box height alone.
void BitmapFont::calculateGlyphsPositions(std::string_view text, int align, std::vector<Point>& positions,
                                          Size* textBoxSize) const
{
    const size_t length = text.size();
    if (textBoxSize && length == 0) {
        *textBoxSize = Size(0, m_yOffset + m_glyphHeight);
        return;
    }
    // The vector grows but does not shrink, so a reused one may be longer than the text. Entries
    // of line breaks and other unprintable bytes are not written and may hold old values.
    if (positions.size() < length)
        positions.resize(length, Point(0, 0));

    const bool right = (align & Fw::AlignRight) != 0;
    const bool center = (align & Fw::AlignHorizontalCenter) != 0;
    std::vector<int>& lineWidths = t_lineWidths;
    int maxWidth = 0;
    const bool measure = right || center || textBoxSize;
    if (measure) {
        lineWidths.clear();
        lineWidths.push_back(0);
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == LineBreak) {
                lineWidths.push_back(0);
            } else if (isPrintable(byte)) {
                int width = m_glyphsAdvance[byte];
                // Spacing goes between glyphs, not after a line's last: advances 6 and 7 with
                // spacing 1 make a line of 14.
                if (i + 1 < length && text[i + 1] != '\n')
                    width += m_glyphSpacing.width();
                lineWidths.back() += width;
            }
        }
        maxWidth = *std::max_element(lineWidths.begin(), lineWidths.end());
    }

    // Where a line begins inside the widest one: for widths 20 and 13, the second starts at 7 when
    // right-aligned and at 3 when centred. Without measuring, lineWidths still holds another
    // text's lines and must not be read.
    const auto lineStart = [&](size_t line) {
        if (!measure)
            return 0;
        if (right)
            return maxWidth - lineWidths[line];
        if (center)
            return (maxWidth - lineWidths[line]) / 2;
        return 0;
    };
    int x = lineStart(0);
    int y = 0;
    size_t line = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == LineBreak) {
            ++line;
            y += m_glyphHeight + m_glyphSpacing.height();
            x = lineStart(line);
        } else if (isPrintable(byte)) {
            positions[i] = Point(x, y);
            x += m_glyphsAdvance[byte] + m_glyphSpacing.width();
        }
    }
    // y is now the top of the last line. Two lines of height 10 with line spacing 2 and an offset
    // of 1 give 1 + 10 + 12 = 23.
    if (textBoxSize)
        *textBoxSize = Size(maxWidth, m_yOffset + m_glyphHeight + y);
}

Size BitmapFont::calculateTextRectSize(std::string_view text) const
{
    Size size;
    calculateGlyphsPositions(text, Fw::AlignTopLeft, t_positions, &size);
    return size;
}

// Calls visit with the byte's index, its screen rectangle and its texture rectangle, for glyphs
// that show at least partly inside screenRect. Glyphs are drawn at their own size, so whatever is
// cut from one rectangle is cut from the other by the same number of pixels.
template<typename Visit>
void BitmapFont::forEachVisibleGlyph(std::string_view text, const Size& textBoxSize, int align, const Rect& screenRect,
                                     const std::vector<Point>& positions, Visit&& visit) const
{
    if (screenRect.isEmpty() || !m_texture)
        return;
    int dy = 0;
    if (align & Fw::AlignBottom)
        dy = screenRect.height() - textBoxSize.height();
    else if (align & Fw::AlignVerticalCenter)
        dy = (screenRect.height() - textBoxSize.height()) / 2;
    int dx = 0;
    if (align & Fw::AlignRight)
        dx = screenRect.width() - textBoxSize.width();
    else if (align & Fw::AlignHorizontalCenter)
        dx = (screenRect.width() - textBoxSize.width()) / 2;

    const size_t length = std::min(text.size(), positions.size());
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const Size& size = m_glyphsSize[byte];
        // Glyphs a font never filled in keep the size (-1, -1): drawn, they
        // would be flipped quads of garbage; only real images show.
        if (!isPrintable(byte) || size.width() <= 0 || size.height() <= 0)
            continue;
        const int w = size.width();
        const int h = size.height();
        const int x = dx + positions[i].x + m_glyphsOffset[byte].x;
        const int y = dy + positions[i].y + m_glyphsOffset[byte].y;
        if (x + w - 1 < 0 || y + h - 1 < 0)
            continue;
        // An 8 pixel wide glyph at x = -3 loses its first three columns: src starts 3 further
        // right and dest spans the 5 columns from screenRect's left edge. Edges are inclusive,
        // hence the - 1 terms.
        Rect src = m_glyphsTextureCoords[byte];
        if (x < 0)
            src.setLeft(src.left() - x);
        if (y < 0)
            src.setTop(src.top() - y);
        Rect dest = Rect::fromEdges(screenRect.left() + std::max(x, 0), screenRect.top() + std::max(y, 0),
                                    screenRect.left() + x + w - 1, screenRect.top() + y + h - 1);
        if (dest.left() > screenRect.right() || dest.top() > screenRect.bottom())
            continue;
        if (dest.bottom() > screenRect.bottom()) {
            src.setBottom(src.bottom() - (dest.bottom() - screenRect.bottom()));
            dest.setBottom(screenRect.bottom());
        }
        if (dest.right() > screenRect.right()) {
            src.setRight(src.right() - (dest.right() - screenRect.right()));
            dest.setRight(screenRect.right());
        }
        visit(i, dest, src);
    }
}

// The texture rectangles refer to the font's own texture, without the atlas shift that the
// buffer-filling methods apply.
std::vector<std::pair<Rect, Rect>> BitmapFont::getDrawTextCoords(std::string_view text, const Size& textBoxSize,
                                                                 int align, const Rect& screenRect,
                                                                 const std::vector<Point>& positions) const
{
    std::vector<std::pair<Rect, Rect>> coords;
    forEachVisibleGlyph(text, textBoxSize, align, screenRect, positions,
                        [&](size_t, const Rect& dest, const Rect& src) { coords.emplace_back(dest, src); });
    return coords;
}

void BitmapFont::drawText(std::string_view text, const Rect& screenRect, const Color& color, int align) const
{
    Size textBoxSize;
    std::vector<Point>& positions = t_positions;
    calculateGlyphsPositions(text, align, positions, &textBoxSize);
    forEachVisibleGlyph(text, textBoxSize, align, screenRect, positions,
                        [&](size_t, const Rect& dest, const Rect& src) {
                            g_drawPool.addTexturedRect(dest, m_texture, src, color);
                        });
}

// When the font lies in an atlas, texture rectangles are moved to its region: with the region at
// (512, 256), a glyph at (16, 32) is taken from (528, 288). Filled coordinates fit the region
// found now and go stale if the font moves.
void BitmapFont::fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                                const Rect& screenRect, const std::vector<Point>& positions) const
{
    coords.clear();
    const AtlasRegion* region = getAtlasRegion();
    const Point shift = region ? Point(region->x, region->y) : Point(0, 0);
    forEachVisibleGlyph(text, textBoxSize, align, screenRect, positions,
                        [&](size_t, const Rect& dest, Rect src) {
                            src.translate(shift);
                            coords.addRect(dest, src);
                        });
}

// Sorts the glyphs into one buffer per colour. Each textColors entry gives a byte position and the
// colour from there on, and positions must ascend. {0, red}, {5, blue} makes bytes 0 to 4 red and
// the rest blue. The first entry's colour applies from the start, whatever its position.
void BitmapFont::fillTextColorCoords(std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>>& colorCoords,
                                     std::string_view text, TextColors textColors, const Size& textBoxSize, int align,
                                     const Rect& screenRect, const std::vector<Point>& positions) const
{
    colorCoords.clear();
    const AtlasRegion* region = getAtlasRegion();
    const Point shift = region ? Point(region->x, region->y) : Point(0, 0);
    const int length = static_cast<int>(text.size());

    size_t segment = 0;
    Color current = textColors.empty() ? Color(0, 0, 0, 0) : textColors.front().second;
    int nextSwitch = textColors.size() > 1 ? textColors[1].first : length;
    CoordsBuffer* buffer = nullptr;
    // A colour that returns later gets its earlier buffer back. The raw pointer survives growth of
    // colorCoords, because the buffers themselves live behind shared pointers.
    const auto bufferOf = [&](const Color& color) {
        for (auto& [known, coords] : colorCoords) {
            if (known == color)
                return coords.get();
        }
        return colorCoords.emplace_back(color, std::make_shared<CoordsBuffer>()).second.get();
    };
    int walked = 0;
    forEachVisibleGlyph(text, textBoxSize, align, screenRect, positions,
                        [&](size_t index, const Rect& dest, Rect src) {
                            // Colour switches for the bytes skipped since the last glyph.
                            for (; walked <= static_cast<int>(index); ++walked) {
                                // A loop, since several entries may share a position; the last of
                                // them wins. Line breaks and clipped glyphs count as positions
                                // too, so a switch on one takes effect at the next visible glyph.
                                while (walked == nextSwitch && segment + 1 < textColors.size()) {
                                    ++segment;
                                    current = textColors[segment].second;
                                    buffer = nullptr;
                                    nextSwitch = segment + 1 < textColors.size() ? textColors[segment + 1].first : length;
                                }
                            }
                            if (!buffer)
                                buffer = bufferOf(current);
                            src.translate(shift);
                            buffer->addRect(dest, src);
                        });
}

const AtlasRegion* BitmapFont::getAtlasRegion() const
{
    // Null also when the font's texture has no region, in which case callers shift by nothing.
    return m_texture ? g_drawPool.getAtlasRegion(*m_texture) : nullptr;
}

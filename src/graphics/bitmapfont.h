#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/textcolors.h"
#include "graphics/textwrapoptions.h"
#include "kzml/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class AtlasRegion;
class CoordsBuffer;

// A font as a texture of up to 256 glyph images, one per byte value, with
// the metrics of each. It lays text out byte by byte in its own
// coordinates, measures it, clips it to a screen rectangle and turns it into
// textured rectangles. Loaded once by the font manager, then only read, by
// any number of threads at once.
class BitmapFont
{
public:
    static constexpr int GlyphCount = 256;

    explicit BitmapFont(std::string name) : m_name(std::move(name)) {}

    // Reads a "Font" node of a kzfont description; throws KZMLException for
    // a missing required key.
    void load(const KZMLNodePtr& fontNode);
    // One plus the rightmost column of each glyph cell that holds a pixel
    // with alpha, or the whole cell width for an empty cell.
    void calculateGlyphsWidthsAutomatically(const Image& image, const Size& glyphSize);

    // Positions of each byte's glyph; `positions` grows to the text's length
    // and never shrinks; control bytes keep what they had.
    void calculateGlyphsPositions(std::string_view text, int align, std::vector<Point>& positions,
                                  Size* textBoxSize = nullptr) const;
    Size calculateTextRectSize(std::string_view text) const;

    // The (dest, src) rectangles of the glyphs that show in `screenRect`.
    std::vector<std::pair<Rect, Rect>> getDrawTextCoords(std::string_view text, const Size& textBoxSize, int align,
                                                         const Rect& screenRect,
                                                         const std::vector<Point>& positions) const;
    // One textured rectangle per visible glyph into the current draw pool.
    void drawText(std::string_view text, const Rect& screenRect, const Color& color, int align) const;
    // Refills the buffer with the visible glyphs; source rectangles address
    // the current pool's atlas when the texture is held there.
    void fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                        const Rect& screenRect, const std::vector<Point>& positions) const;
    // The same sorted into one buffer per distinct colour of the runs.
    void fillTextColorCoords(std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>>& colorCoords,
                             std::string_view text, TextColors textColors, const Size& textBoxSize, int align,
                             const Rect& screenRect, const std::vector<Point>& positions) const;
    // The texture's region in the calling thread's pool atlas, or null.
    const AtlasRegion* getAtlasRegion() const;

    // Inserts line breaks (UTF-8 aware) so no line is wider than maxWidth,
    // moving the colour runs along with the inserted bytes.
    std::string wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options = {},
                         TextColors* textColors = nullptr) const;

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const TexturePtr& getTexture() const { return m_texture; }
    const Rect* getGlyphsTextureCoords() const { return m_glyphsTextureCoords.data(); }
    const Size* getGlyphsSize() const { return m_glyphsSize.data(); }
    const Point* getGlyphsOffset() const { return m_glyphsOffset.data(); }
    const int* getGlyphsAdvance() const { return m_glyphsAdvance.data(); }

private:
    // The TrueType loader fills the tables from its rasterised glyphs.
    friend class FontRasteriser;

    // Walks the visible glyphs of the clipping rule, handing each its index,
    // destination and source.
    template<typename Visit>
    void forEachVisibleGlyph(std::string_view text, const Size& textBoxSize, int align, const Rect& screenRect,
                             const std::vector<Point>& positions, Visit&& visit) const;

    std::string m_name;
    int m_glyphHeight{0};
    int m_firstGlyph{0};
    int m_yOffset{0};
    Size m_glyphSpacing{-1, -1};
    TexturePtr m_texture;
    std::array<Rect, GlyphCount> m_glyphsTextureCoords{};
    std::array<Size, GlyphCount> m_glyphsSize{};
    std::array<Point, GlyphCount> m_glyphsOffset{};
    std::array<int, GlyphCount> m_glyphsAdvance{};
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;

// Hands a font texture made on another thread to the main thread for its
// upload (at once on the main thread).
void uploadFontTexture(const TexturePtr& texture);

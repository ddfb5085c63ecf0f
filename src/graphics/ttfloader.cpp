/*
 * Turns a font file into a BitmapFont: a texture atlas of glyph pictures plus the size, offset and
 * advance of each code. TTFLoader::load finds and reads the file, opens a FreeType face, refuses
 * sizes no texture could hold, then hands face and stroker to a FontRasteriser. That measures
 * every code from 32 up first, because the largest picture sets the cell size, and only then draws
 * each one into its cell. One FreeType library object is shared by the process, so init must come
 * before load, and a mutex keeps them and terminate apart.
 */
#include "graphics/ttfloader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <stdexcept>

#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"

namespace {

constexpr int FirstCode = 32;
// A code's cell follows from its number alone, so codes 0 to 31 leave the first two rows empty.
constexpr int CellsPerRow = 16;
// The atlas limit while the GL limit is not known yet.
constexpr int MaxAtlasSide = 16384;

// Asked again at each check, so the answer can change from the fallback to the real limit once the
// graphics side knows it.
int atlasLimit()
{
    const int known = g_graphics.getMaxTextureSize();
    return known > 0 ? known : MaxAtlasSide;
}

// Guards s_library. load holds it from start to end, so init, terminate and isInitialized wait for
// a running load. It is not recursive: calling one of them from inside load would deadlock.
std::mutex s_libraryMutex;
FT_Library s_library = nullptr;

// Pixels of one glyph picture as drawn, outline included. left and top are FreeType bearings from
// the pen position, top counting upwards from the baseline. Zero width or height means no picture,
// yet advance may still be set.
struct GlyphMetrics
{
    int width{0};
    int height{0};
    int left{0};
    int top{0};
    int advance{0};
};

// An 8-bit coverage bitmap read row by row from the top, whatever its pitch.
struct Coverage
{
    // Only a reference: the bitmap must stay alive while this is read, so a stroked glyph is freed
    // after its drawCoverage call.
    const FT_Bitmap& bitmap;

    int rows() const { return static_cast<int>(bitmap.rows); }
    int width() const { return static_cast<int>(bitmap.width); }
    int pitch() const { return std::abs(bitmap.pitch); }
    uint8_t at(int x, int y) const
    {
        // A negative pitch stores the rows bottom-up.
        const int row = bitmap.pitch < 0 ? rows() - 1 - y : y;
        return bitmap.buffer[static_cast<size_t>(row) * pitch() + x];
    }
};

// Straight alpha over, per channel in floats.
void blendOver(uint8_t* dest, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
{
    const float as = alpha / 255.0f;
    const float ad = dest[3] / 255.0f;
    // With both alphas at a half, the result is 0.5 + 0.5 * 0.5 = 0.75, and the source colour
    // weighs 0.5 / 0.75, two thirds.
    const float ao = as + ad * (1.0f - as);
    // Avoids dividing by zero below when both pixels are fully transparent.
    if (ao <= 0.0f) {
        dest[0] = dest[1] = dest[2] = dest[3] = 0;
        return;
    }
    const auto channel = [&](uint8_t d, uint8_t s) {
        // Dividing by the result alpha keeps the colour straight: over an empty pixel the source
        // colour comes through undarkened, whatever its alpha.
        const float value = (d / 255.0f * ad * (1.0f - as) + s / 255.0f * as) / ao;
        return static_cast<uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
    };
    dest[0] = channel(dest[0], r);
    dest[1] = channel(dest[1], g);
    dest[2] = channel(dest[2], b);
    dest[3] = static_cast<uint8_t>(std::clamp(ao * 255.0f, 0.0f, 255.0f));
}

// The outside border of the slot's outline as a bitmap glyph; null when
// any step fails or the result is no bitmap.
FT_BitmapGlyph strokedGlyph(FT_GlyphSlot slot, FT_Stroker stroker, bool* copyFailed)
{
    // Works on a copy, so the slot keeps its plain outline and draw can render that afterwards.
    // The caller owns the returned glyph and must release it with FT_Done_Glyph. copyFailed is set
    // only when the copy itself fails, which measure treats differently from a failed stroke.
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) {
        *copyFailed = true;
        return nullptr;
    }
    // The last argument lets FreeType free the old glyph when it succeeds. On failure the old one
    // is still ours, hence the FT_Done_Glyph here and after the conversion below.
    if (FT_Glyph_StrokeBorder(&glyph, stroker, false, true) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

} // namespace

// Owns the face and the stroker it is given and releases both, so copying is forbidden: a copy
// would release them twice. The font bytes behind the face and the FreeType library must outlive
// it.
class FontRasteriser
{
public:
    FontRasteriser(FT_Face face, FT_Stroker stroker, int strokeWidth, const Color& strokeColor)
        : m_face(face), m_stroker(stroker), m_strokeWidth(strokeWidth), m_strokeColor(strokeColor)
    {
    }
    ~FontRasteriser()
    {
        if (m_stroker)
            FT_Stroker_Done(m_stroker);
        FT_Done_Face(m_face);
    }
    FontRasteriser(const FontRasteriser&) = delete;
    FontRasteriser& operator=(const FontRasteriser&) = delete;

    BitmapFontPtr make(const std::string& name, int size);

private:
    void measure(int code);
    void draw(int code, Image& atlas, const Point& cell);
    void drawCoverage(Image& atlas, const Point& cell, const Coverage& coverage, const Point& shift, uint8_t r,
                      uint8_t g, uint8_t b, int alphaScale, const GlyphMetrics& glyph);

    FT_Face m_face;
    // Null for a plain font; measure and draw choose their path by this, not by the width.
    FT_Stroker m_stroker;
    int m_strokeWidth;
    Color m_strokeColor;
    std::array<GlyphMetrics, BitmapFont::GlyphCount> m_glyphs{};
};

void FontRasteriser::measure(int code)
{
    // Entries start as zeros, so a code that fails to load gets no cell and no advance here.
    GlyphMetrics& glyph = m_glyphs[code];
    if (FT_Load_Char(m_face, code, FT_LOAD_DEFAULT) != 0)
        return;
    const FT_GlyphSlot slot = m_face->glyph;
    // Advances come in 64ths of a pixel, and adding 32 rounds to the nearest: 480, or 7.5 pixels,
    // becomes 512 >> 6 = 8. An outlined glyph moves the pen on by the stroke width as well.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (m_stroker ? m_strokeWidth : 0);
    if (!m_stroker) {
        // A glyph that cannot be rendered keeps its advance, so it takes up room without a
        // picture.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        return;
    }
    bool copyFailed = false;
    const FT_BitmapGlyph stroked = strokedGlyph(slot, m_stroker, &copyFailed);
    if (!stroked) {
        // A failed stroke clears the advance too; a failed copy leaves it.
        if (!copyFailed)
            glyph = {};
        return;
    }
    glyph.width = static_cast<int>(stroked->bitmap.width);
    glyph.height = static_cast<int>(stroked->bitmap.rows);
    glyph.left = stroked->left;
    glyph.top = stroked->top;
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(stroked));
}

// Blends one coverage bitmap in one colour into a cell. shift places the bitmap inside the glyph's
// picture, and whatever falls outside that picture or the atlas is skipped, so no pixel reaches a
// neighbouring cell.
void FontRasteriser::drawCoverage(Image& atlas, const Point& cell, const Coverage& coverage, const Point& shift,
                              uint8_t r, uint8_t g, uint8_t b, int alphaScale, const GlyphMetrics& glyph)
{
    uint8_t* pixels = atlas.getPixelData();
    const int atlasWidth = atlas.getWidth();
    const int atlasHeight = atlas.getHeight();
    const int columns = std::min(coverage.pitch(), coverage.width());
    for (int y = 0; y < coverage.rows(); ++y) {
        const int cy = y + shift.y;
        if (cy < 0 || cy >= glyph.height || cell.y + cy >= atlasHeight)
            continue;
        for (int x = 0; x < columns; ++x) {
            const int cx = x + shift.x;
            if (cx < 0 || cx >= glyph.width || cell.x + cx >= atlasWidth)
                continue;
            const int value = coverage.at(x, y);
            // Scales the coverage by the colour's alpha, rounding to nearest: coverage 128 at
            // alpha 128 gives (16384 + 127) / 255 = 64.
            const auto alpha = static_cast<uint8_t>((value * alphaScale + 127) / 255);
            if (alpha == 0)
                continue;
            blendOver(pixels + (static_cast<size_t>(cell.y + cy) * atlasWidth + cell.x + cx) * 4, r, g, b, alpha);
        }
    }
}

// Loads the glyph a second time, because the face has a single slot and measuring the later codes
// has replaced its contents. make calls this only for codes with a picture.
void FontRasteriser::draw(int code, Image& atlas, const Point& cell)
{
    const GlyphMetrics& glyph = m_glyphs[code];
    if (FT_Load_Char(m_face, code, FT_LOAD_DEFAULT) != 0)
        return;
    const FT_GlyphSlot slot = m_face->glyph;
    if (!m_stroker) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const Coverage coverage{slot->bitmap};
        uint8_t* pixels = atlas.getPixelData();
        // Held to the measured size, which is what the cell was made for.
        const int rows = std::min(glyph.height, coverage.rows());
        const int columns = std::min({coverage.pitch(), coverage.width(), glyph.width});
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                uint8_t* pixel = pixels + (static_cast<size_t>(cell.y + y) * atlas.getWidth() + cell.x + x) * 4;
                // White throughout with the coverage in alpha alone, so soft edges do not turn
                // grey.
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = coverage.at(x, y);
            }
        }
        return;
    }
    bool copyFailed = false;
    const FT_BitmapGlyph stroked = strokedGlyph(slot, m_stroker, &copyFailed);
    if (!stroked)
        return;
    const uint32_t rgba = m_strokeColor.rgba();
    // No shift, since the picture was measured from this same stroked bitmap. The colour has red
    // in its lowest byte and alpha in its highest.
    drawCoverage(atlas, cell, Coverage{stroked->bitmap}, Point(0, 0), static_cast<uint8_t>(rgba),
                 static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba >> 16), static_cast<int>(rgba >> 24), glyph);
    // Read before FT_Done_Glyph frees the glyph they belong to.
    const int strokeLeft = stroked->left;
    const int strokeTop = stroked->top;
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(stroked));
    // The plain glyph over its outline, where FreeType places it relative
    // to the stroke.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    // Rows count down while top counts up, so the vertical difference is reversed. A stroke at
    // left -1, top 11 and a glyph at left 1, top 9 give a shift of (2, 2).
    const Point shift(slot->bitmap_left - strokeLeft, strokeTop - slot->bitmap_top);
    drawCoverage(atlas, cell, Coverage{slot->bitmap}, shift, 255, 255, 255, 255, glyph);
}

BitmapFontPtr FontRasteriser::make(const std::string& name, int size)
{
    int maxW = 0;
    int maxH = 0;
    for (int code = FirstCode; code < BitmapFont::GlyphCount; ++code) {
        measure(code);
        maxW = std::max(maxW, m_glyphs[code].width);
        maxH = std::max(maxH, m_glyphs[code].height);
    }

    // The two spare pixels keep a smoothed glyph from picking up its neighbour's edge. A largest
    // picture of 14x18 makes cells of 16x20 and an atlas of 256x320.
    const Size cellSize(maxW + 2, maxH + 2);
    const Size atlasSize(cellSize.width() * CellsPerRow, cellSize.height() * CellsPerRow);
    // A size from a style or a module must not make an atlas no texture
    // can hold (gigabytes for a size in the thousands).
    const int limit = atlasLimit();
    if (atlasSize.width() > limit || atlasSize.height() > limit)
        throw std::runtime_error(fmt::format("its glyph atlas of {}x{} exceeds the texture limit of {}",
                                             atlasSize.width(), atlasSize.height(), limit));
    auto image = std::make_shared<Image>(atlasSize);
    auto font = std::make_shared<BitmapFont>(name);
    for (int code = FirstCode; code < BitmapFont::GlyphCount; ++code) {
        const GlyphMetrics& glyph = m_glyphs[code];
        // Code 65 lands in column 1 of row 4, which is (16, 80) with cells of 16x20.
        const Point cell((code % CellsPerRow) * cellSize.width(), (code / CellsPerRow) * cellSize.height());
        if (glyph.width == 0 || glyph.height == 0)
            continue;
        font->m_glyphsTextureCoords[code] = Rect(cell, Size(glyph.width, glyph.height));
        draw(code, *image, cell);
    }

    // Made from the finished image, so all drawing has to come first.
    font->m_texture = std::make_shared<Texture>(image, false, false);
    font->m_texture->setSmooth(true);

    const int ascender = static_cast<int>(m_face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(m_face->size->metrics.height >> 6);
    int minTop = 0;
    int maxBottom = 0;
    for (const GlyphMetrics& glyph : m_glyphs) {
        if (glyph.height <= 0)
            continue;
        // Distance from the top of the line down to the picture, negative for a glyph that rises
        // above the ascender. With ascender 12 and top 14 it is -2, so m_yOffset becomes 2 and
        // that glyph's own offset 2 + 12 - 14 = 0: no picture starts above the line.
        const int top = ascender - glyph.top;
        minTop = std::min(minTop, top);
        maxBottom = std::max(maxBottom, top + glyph.height);
    }
    font->m_glyphHeight = std::max(lineHeight, maxBottom - minTop);
    font->m_firstGlyph = FirstCode;
    font->m_yOffset = minTop < 0 ? -minTop : 0;
    font->m_glyphSpacing = Size(0, 0);
    for (int code = 0; code < BitmapFont::GlyphCount; ++code) {
        const GlyphMetrics& glyph = m_glyphs[code];
        font->m_glyphsSize[code] = Size(glyph.width, glyph.height);
        font->m_glyphsOffset[code] =
            glyph.height > 0 ? Point(glyph.left, font->m_yOffset + ascender - glyph.top) : Point(0, 0);
        // A picture without an advance still moves the pen past its right edge, so the next glyph
        // does not cover it: left 1 and width 6 give 7.
        if (glyph.advance > 0)
            font->m_glyphsAdvance[code] = glyph.advance;
        else if (glyph.width > 0)
            font->m_glyphsAdvance[code] = std::max(glyph.left, 0) + glyph.width;
        else
            font->m_glyphsAdvance[code] = 0;
    }

    // These overrides must follow the loop, which writes the same entries. A space with no advance
    // gets a third of the pixel size, 4 at size 12.
    if (font->m_glyphsAdvance[' '] <= 0)
        font->m_glyphsAdvance[' '] = size / 3;
    font->m_glyphsSize[' '] = Size(0, 0);
    font->m_glyphsOffset[' '] = Point(0, 0);
    font->m_glyphsSize[127] = Size(1, font->m_glyphsSize[127].height());
    font->m_glyphsAdvance[127] = 1;
    font->m_glyphsSize['\n'] = Size(1, font->m_glyphHeight);
    font->m_glyphsAdvance['\n'] = 0;
    return font;
}

namespace {

// The length test comes first because the subtraction would wrap for a text shorter than the
// suffix. Case counts, so load passes a lowered name.
bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

void TTFLoader::init()
{
    const std::lock_guard lock(s_libraryMutex);
    if (s_library)
        return;
    // A failure leaves the pointer null, so a later init tries again.
    if (FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        g_logger.error("Failed to initialize FreeType library");
    }
}

void TTFLoader::terminate()
{
    const std::lock_guard lock(s_libraryMutex);
    if (!s_library)
        return;
    // No face is open here: load closes its own before it lets go of the mutex, and finished fonts
    // hold only a texture and numbers.
    FT_Done_FreeType(s_library);
    s_library = nullptr;
}

bool TTFLoader::isInitialized()
{
    const std::lock_guard lock(s_libraryMutex);
    return s_library != nullptr;
}

std::string TTFLoader::baseName(const std::string& file)
{
    std::string base = file;
    // Only the last dot counts: "fonts/sans.bold.ttf" gives "sans.bold".
    if (const size_t dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    if (const size_t slash = base.find_last_of("/\\"); slash != std::string::npos)
        base.erase(0, slash + 1);
    return base;
}

std::string TTFLoader::fontName(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    std::string name = fmt::format("{}_{}", baseName(file), size);
    if (strokeWidth > 0) {
        // Bytes are written from the lowest up: size 12, width 1 and the value 0xff332211 give
        // "sans_12_s1_112233ff". Without an outline the colour is left out, as it changes nothing.
        const uint32_t rgba = strokeColor.rgba();
        name += fmt::format("_s{}_{:02x}{:02x}{:02x}{:02x}", strokeWidth, rgba & 0xFF, (rgba >> 8) & 0xFF,
                            (rgba >> 16) & 0xFF, (rgba >> 24) & 0xFF);
    }
    return name;
}

BitmapFontPtr TTFLoader::load(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    // FreeType's library object is not safe for faces opened on two
    // threads at once; loads are rare, so they take turns.
    const std::lock_guard lock(s_libraryMutex);
    if (!s_library) {
        g_logger.error("FreeType library not initialized. Call TTFLoader::init() first");
        return nullptr;
    }
    try {
        std::string path = file;
        // Lowered for the extension test only; the path keeps its case. "sans" becomes "sans.ttf",
        // while "sans.OTF" stays.
        const std::string lower = stdext::tolower(file);
        if (!endsWith(lower, ".ttf") && !endsWith(lower, ".otf"))
            path += ".ttf";
        // Beside the caller's path, the fonts folder of the work directory;
        // an absolute path is taken as it is.
        std::string found;
        for (const char* prefix : {"", "/data/fonts/ttf/", "data/fonts/ttf/"}) {
            if (*prefix && path.starts_with('/'))
                break;
            if (std::string candidate = prefix + path; g_resources.fileExists(candidate)) {
                found = std::move(candidate);
                break;
            }
        }
        if (found.empty()) {
            g_logger.error("TTF font file not found: {} (searched in /data/fonts/ and other locations)", file);
            return nullptr;
        }
        // FreeType reads from this buffer without copying it. It is declared before the rasteriser
        // and so is destroyed after it, once the face is closed.
        const std::string bytes = g_resources.readFileContents(found);
        if (bytes.empty()) {
            g_logger.error("Failed to read TTF file: " + file);
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(s_library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
            g_logger.error("Failed to load TTF font: " + file);
            return nullptr;
        }
        // Closes the face by hand, as no rasteriser owns it yet, and throws to the handler below,
        // which logs and returns null. At a limit of 16384 sizes above 2048 and outlines wider
        // than 512 end here; make checks the exact atlas size later.
        const auto refuse = [&](const char* what, int value) {
            FT_Done_Face(face);
            throw std::runtime_error(
                fmt::format("its {} of {} makes a glyph atlas beyond the texture limit of {}", what, value, atlasLimit()));
        };
        // Sixteen rows of glyphs this tall fit no texture: refused before
        // FreeType renders a single one of them.
        if (size > atlasLimit() / 8)
            refuse("pixel size", size);
        // An outline widens every cell by twice its width, so a wide one
        // from a style is refused as well: FreeType would stroke and render
        // glyphs of hundreds of megabytes first, for minutes.
        if (strokeWidth > atlasLimit() / (2 * CellsPerRow))
            refuse("outline width", strokeWidth);
        // Testing for zero and below first keeps a negative size out of the unsigned cast.
        if (size <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
            g_logger.error("Failed to set font size: " + file);
            FT_Done_Face(face);
            return nullptr;
        }
        const std::string name = fontName(file, size, strokeWidth, strokeColor);
        FT_Stroker stroker = nullptr;
        if (strokeWidth > 0) {
            if (FT_Stroker_New(s_library, &stroker) != 0) {
                g_logger.error("Failed to create FreeType stroker");
                stroker = nullptr;
                // Falls back to a plain font; a width left above zero has no stroker to go with
                // it.
                strokeWidth = 0;
            } else {
                // The radius is in 64ths of a pixel and reaches out on each side, so a width of 2
                // widens a picture by about 4.
                FT_Stroker_Set(stroker, static_cast<FT_Fixed>(strokeWidth) * 64, FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
            }
        }
        // Face and stroker belong to the rasteriser from here on, so they are released even when
        // make throws.
        FontRasteriser rasteriser(face, stroker, strokeWidth, strokeColor);
        return rasteriser.make(name, size);
    } catch (const std::exception& e) {
        g_logger.error("Exception loading TTF font " + file + ": " + e.what());
        return nullptr;
    }
}

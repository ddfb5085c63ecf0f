/*
 * Loads fonts from kzfont descriptions or from TrueType and OpenType files into one list and finds
 * them by name. Both import paths remove a font of the same name before appending the new one. The
 * two defaults are shared pointers apart from that list, so replacing a font in the list leaves
 * them on the old object until they are set again or cleared. Exceptions thrown while loading are
 * logged and turned into a failure result.
 */
#include "graphics/fontmanager.h"

#include <algorithm>
#include <exception>

#include "core/global.h"
#include "core/logger.h"
#include "graphics/ttfloader.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "resources/resourcemanager.h"

namespace {
Global<FontManager> s_fonts;
}
FontManager& g_fonts = s_fonts.object;

void FontManager::terminate()
{
    clearFonts();
    TTFLoader::terminate();
}

void FontManager::clearFonts()
{
    m_fonts.clear();
    m_defaultFont.reset();
    m_defaultWidgetFont.reset();
}

bool FontManager::importFontWithSize(const std::string& file, int size)
{
    // The match is case-sensitive and may lie anywhere in the name: "a.ttf" is rasterised, while
    // "a.ttf.kzfont" and "a.TTF" go to the kzfont branch, which ignores the size.
    const bool trueType = (file.find(".ttf") != std::string::npos || file.find(".otf") != std::string::npos) &&
                          file.find(".kzfont") == std::string::npos;
    if (trueType)
        return !importTTF(file, size).empty();

    const std::string path = ResourceManager::guessFilePath(file, "kzfont");
    try {
        const KZMLDocumentPtr doc = KZMLDocument::parse(path);
        const KZMLNodePtr fontNode = doc->at("Font");
        const auto name = fontNode->valueAt<std::string>("name");
        removeFont(name);
        auto font = std::make_shared<BitmapFont>(name);
        font->load(fontNode);
        m_fonts.push_back(font);
        // One import fills at most one role, and "default" wins over "widget-default". Starting
        // with both empty and no flags, the first font becomes the default, the second the widget
        // default, and a third changes neither.
        if (!m_defaultFont || fontNode->valueAt<bool>("default", false))
            m_defaultFont = font;
        else if (!m_defaultWidgetFont || fontNode->valueAt<bool>("widget-default", false))
            m_defaultWidgetFont = font;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to load font from file '{}': {}", path, e.what());
        return false;
    }
}

std::string FontManager::importTTF(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    try {
        const BitmapFontPtr font = TTFLoader::load(file, size, strokeWidth, strokeColor);
        if (!font) {
            g_logger.error("Failed to load TTF font: {}", file);
            return {};
        }
        store(font);
        // Unlike a kzfont, a TrueType font does not fill an empty widget default.
        if (!m_defaultFont)
            m_defaultFont = font;
        uploadFontTexture(font->getTexture());
        return font->getName();
    } catch (const std::exception& e) {
        g_logger.error("Unable to load TTF font from file '{}': {}", file, e.what());
        return {};
    }
}

bool FontManager::fontExists(const std::string& name) const
{
    return std::any_of(m_fonts.begin(), m_fonts.end(), [&](const BitmapFontPtr& font) { return font->getName() == name; });
}

BitmapFontPtr FontManager::getFont(const std::string& name)
{
    for (const BitmapFontPtr& font : m_fonts) {
        if (font->getName() == name)
            return font;
    }
    g_logger.error("font '{}' not found", name);
    return m_defaultFont;
}

void FontManager::store(const BitmapFontPtr& font)
{
    removeFont(font->getName());
    m_fonts.push_back(font);
}

void FontManager::removeFont(const std::string& name)
{
    std::erase_if(m_fonts, [&](const BitmapFontPtr& font) { return font->getName() == name; });
}

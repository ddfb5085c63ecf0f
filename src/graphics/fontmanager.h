#pragma once

#include <string>
#include <vector>

#include "graphics/bitmapfont.h"
#include "stdext/color.h"

// Every font of the program by name: kzfont descriptions and TrueType or
// OpenType files, with the default font (for names not loaded) and the
// widgets' default font. Logic thread (and the main thread at start-up).
class FontManager
{
public:
    void terminate();
    void clearFonts();

    // A ".ttf"/".otf" name (without ".kzfont") is rasterised at the size;
    // anything else is read as a kzfont description. False, logged, on failure.
    bool importFont(const std::string& file) { return importFontWithSize(file, 12); }
    bool importFontWithSize(const std::string& file, int size);
    // The new font's name, or empty (logged) on failure.
    std::string importTTF(const std::string& file, int size, int strokeWidth = 0, const Color& strokeColor = Color::black);

    bool fontExists(const std::string& name) const;
    // The default font (possibly none) for a name not loaded, logged.
    BitmapFontPtr getFont(const std::string& name);
    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    const BitmapFontPtr& getDefaultWidgetFont() const { return m_defaultWidgetFont; }
    void setDefaultFont(const BitmapFontPtr& font) { m_defaultFont = font; }
    void setDefaultWidgetFont(const BitmapFontPtr& font) { m_defaultWidgetFont = font; }
    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }

private:
    // Replaces a font of the same name (holders keep the old one).
    void store(const BitmapFontPtr& font);
    void removeFont(const std::string& name);

    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    BitmapFontPtr m_defaultWidgetFont;
};

extern FontManager& g_fonts;

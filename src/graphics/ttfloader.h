#pragma once

#include <string>

#include "graphics/bitmapfont.h"
#include "stdext/color.h"

// Rasterises a TrueType or OpenType face with FreeType at a pixel size,
// optionally outlined, into a 16 × 16 glyph atlas and makes a BitmapFont of
// it. Process-wide; FreeType is used only inside load.
class TTFLoader
{
public:
    static void init();
    static void terminate();
    static bool isInitialized();

    // Null (logged) when the file cannot be found, read or rasterised.
    static BitmapFontPtr load(const std::string& file, int size, int strokeWidth = 0,
                              const Color& strokeColor = Color::black);

    // The file name without its folders and extension.
    static std::string baseName(const std::string& file);
    // "<base>_<size>", with "_s<width>_<rrggbbaa>" for an outline.
    static std::string fontName(const std::string& file, int size, int strokeWidth, const Color& strokeColor);
};

#pragma once

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/tempdir.h"
#include "features/gameconfig.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"

// The game's five text fonts (names, static and animated texts, counts and
// widgets) become the "cells" test font, through a setup file in `dir`, a
// search path of the resources.
inline bool useCellsForGameTexts(const TempDir& dir)
{
    fontfixtures::writeFonts(dir.path());
    if (!g_fonts.importFont("/cells"))
        return false;
    std::filesystem::create_directories(dir.file("data"));
    std::string fonts = "font\n";
    for (const char* use : {"widget", "static-text", "animated-text", "creature-text", "item-count"})
        fonts += std::string("  ") + use + ": cells\n";
    ::writeFile(dir.file("data/setup.kzml"), fonts);
    g_gameConfig.init();
    g_gameConfig.loadFonts();
    return true;
}

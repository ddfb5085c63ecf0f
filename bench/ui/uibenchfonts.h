#pragma once

#include <benchmark/benchmark.h>

#include "common/tempdir.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "resources/resourcemanager.h"

// The fixture fonts "/cells" and "/fixed", written once per program to a
// folder that stays a search path until the program ends; "/fixed" is the
// default font.
inline void loadBenchFonts()
{
    static TempDir dir("kvn-ui-bench-fonts");
    static const bool loaded = [] {
        fontfixtures::writeFonts(dir.path());
        g_resources.init("ui_bench");
        g_resources.addSearchPath(dir.path().string());
        g_fonts.importFont("/cells");
        return g_fonts.importFont("/fixed");
    }();
    benchmark::DoNotOptimize(loaded);
}

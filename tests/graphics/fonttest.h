#pragma once

#include "common/tempdir.h"
#include "fontfixtures.h"
#include "gltest.h"
#include "graphics/bitmapfont.h"

// The test's fonts in a search path of their own, imported into g_fonts.
class FontTest : public GLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    BitmapFontPtr m_cells;
    BitmapFontPtr m_fixed;
    TempDir m_dir{"kvn-fonts"};
};

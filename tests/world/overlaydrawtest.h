#pragma once

#include "features/gameconfig.h"
#include "graphics/fontmanager.h"
#include "graphics/image.h"
#include "graphics/poolquads.h"
#include "graphics/texturemanager.h"
#include "world/textsources.h"
#include "gametextfonts.h"
#include "worlddrawtest.h"

using OverlayPoolBase = WithDrawPools<WorldDrawBase, DrawPoolType::CREATURE_INFORMATION>;

// Texts and bars drawn into one of the map's overlay pools, read back from
// what the pool replays. The "cells" test font draws every text; the file
// "/icon.png" is a red picture of 10 x 8.
class OverlayDrawTest : public OverlayPoolBase
{
protected:
    void SetUp() override
    {
        OverlayPoolBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(useCellsForGameTexts(m_dir));
        g_resources.setWriteDir(m_dir.path().string());
        halvesImage(Size(10, 8), Color::red, Color::red)->savePNG("/icon.png");
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        g_textSources = {};
        g_gameConfig.terminate();
        g_fonts.clearFonts();
        g_textures.clearCache();
        WorldDrawBase::TearDown();
    }
};

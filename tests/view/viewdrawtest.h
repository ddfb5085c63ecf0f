#pragma once

#include <memory>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"
#include "ui/uidrawtest.h"

// Widgets under the root, drawn on the test window, over the synthetic set
// (see assetgen.h for its ids and colours), with the "cells" test font and
// a Lua state that knows UIWidget. A test may write assets of its own.
class ViewDrawTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        g_resources.init("view_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        ASSERT_NO_FATAL_FAILURE(loadAssets());
        fontfixtures::writeFonts(m_dir.path());
        ASSERT_TRUE(g_fonts.importFont("/cells"));
        g_lua.init();
        g_lua.registerClass<UIWidget>();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        UIDrawTest::TearDown();
        g_lua.terminate();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_sprites.unload();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }

    virtual void loadAssets()
    {
        assetgen::writeSyntheticSet(m_dir.path().string());
        ASSERT_TRUE(g_things.loadDat("things"));
        ASSERT_TRUE(g_sprites.loadSpr("things"));
    }

    // The first frame builds the textures; GL takes them at their first draw.
    void drawFrames()
    {
        drawFrame();
        drawFrame();
    }

    TempDir m_dir;
};

constexpr uint16_t Split = 100;     // sprite 1: left half red, right half blue; top rows yellow
constexpr uint16_t Stackable = 101; // sprite 2: green, stackable

// Two item types of our own: a picture that shows how it is mirrored, and
// a stackable one.
class ItemsDrawTest : public ViewDrawTest
{
protected:
    void loadAssets() override
    {
        assetgen::DatFile dat;
        assetgen::DatType split;
        split.groups.front().sprites = {1};
        assetgen::DatType stackable;
        stackable.attributes = {{5, ""}};
        stackable.groups.front().sprites = {2};
        dat.items = {split, stackable};
        writeFile(m_dir.path() / "items.dat", assetgen::writeDat(dat, assetgen::DatLayout{}));
        assetgen::Pixels pixels = assetgen::solidSprite(32, 255, 0, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = &pixels[(y * 32 + x) * 4];
                if (y < 4) {
                    p[0] = 255, p[1] = 255, p[2] = 0;
                } else if (x >= 16) {
                    p[0] = 0, p[1] = 0, p[2] = 255;
                }
            }
        writeFile(m_dir.path() / "items.spr",
                  assetgen::writeSpr(0x1234, {assetgen::encodeSpriteRuns(pixels, false),
                                              assetgen::encodeSpriteRuns(assetgen::solidSprite(32, 0, 255, 0), false)},
                                     true));
        ASSERT_TRUE(g_things.loadDat("items.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("items"));
    }
};

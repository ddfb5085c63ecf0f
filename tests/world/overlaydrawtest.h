#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "common/files.h"
#include "features/gameconfig.h"
#include "graphics/coordsbuffer.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/image.h"
#include "graphics/texturemanager.h"
#include "world/textsources.h"
#include "worlddrawtest.h"

// One rectangle a pool replays, with its colour and whether it is textured.
struct Quad
{
    Rect rect;
    Color color;
    bool textured;
};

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
        fontfixtures::writeFonts(m_dir.path());
        ASSERT_TRUE(g_fonts.importFont("/cells"));
        std::filesystem::create_directories(m_dir.file("data"));
        std::string fonts = "font\n";
        for (const char* use : {"widget", "static-text", "animated-text", "creature-text", "item-count"})
            fonts += std::string("  ") + use + ": cells\n";
        ::writeFile(m_dir.file("data/setup.kzml"), fonts);
        g_gameConfig.init();
        g_gameConfig.loadFonts();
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

    // The quads the pool replays after `draw` recorded into it.
    static std::vector<Quad> record(DrawPoolType type, const std::function<void()>& draw)
    {
        for (int frame = 0; frame < 2; ++frame) {
            g_drawPool.preDraw(type, draw);
            g_drawPool.drawPool(type);
        }
        std::vector<Quad> quads;
        for (const DrawObject& object : g_drawPool.get(type)->getDrawObjects()) {
            if (!object.coords)
                continue;
            const VertexArray& vertices = object.coords->getVertexArray();
            const bool textured = object.state.texture || object.state.textureId != 0;
            for (size_t at = 0; at + 12 <= vertices.size(); at += 12) {
                const float* v = vertices.data() + at;
                quads.push_back({Rect::fromEdges(int(v[0]), int(v[1]), int(v[2]) - 1, int(v[5]) - 1),
                                 object.state.color, textured});
            }
        }
        return quads;
    }
    static std::vector<Quad> filled(const std::vector<Quad>& quads, const Color& color)
    {
        std::vector<Quad> result;
        for (const Quad& quad : quads) {
            if (!quad.textured && quad.color == color)
                result.push_back(quad);
        }
        return result;
    }
    static std::vector<Quad> textured(const std::vector<Quad>& quads)
    {
        std::vector<Quad> result;
        for (const Quad& quad : quads) {
            if (quad.textured)
                result.push_back(quad);
        }
        return result;
    }
    // The box around the textured quads (the glyphs) of one colour; null
    // when there are none.
    static Rect glyphBox(const std::vector<Quad>& quads, const Color& color)
    {
        Rect box;
        for (const Quad& quad : quads) {
            if (quad.textured && quad.color == color)
                box = box.isValid() ? box.united(quad.rect) : quad.rect;
        }
        return box;
    }
};

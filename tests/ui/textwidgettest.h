#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/tempdir.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "graphics/ttfloader.h"
#include "resources/resourcemanager.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

// A widget that keeps the text changes it was told of.
class TextWidget : public UIWidget
{
public:
    std::vector<std::pair<std::string, std::string>> changes;

protected:
    void onTextChange(const std::string& text, const std::string& oldText) override
    {
        changes.emplace_back(text, oldText);
        UIWidget::onTextChange(text, oldText);
    }
};

// Widgets with the test fonts: "fixed" (every glyph 4 wide, the space 2,
// 10 high) is the widgets' default font, "cells" the default font.
class TextWidgetTest : public StyleTest
{
protected:
    static void SetUpTestSuite()
    {
        StyleTest::SetUpTestSuite();
        g_lua.registerClass<TextWidget, UIWidget>();
    }

    void SetUp() override
    {
        fontfixtures::writeFonts(m_dir.path());
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        TTFLoader::init();
        ASSERT_TRUE(g_fonts.importFont("/cells"));
        ASSERT_TRUE(g_fonts.importFont("/fixed"));
    }
    void TearDown() override
    {
        StyleTest::TearDown();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }

    static std::shared_ptr<TextWidget> widgetAt(const Rect& rect)
    {
        auto widget = std::make_shared<TextWidget>();
        widget->setRect(rect);
        return widget;
    }

    TempDir m_dir{"kvn-text"};
};

/*
 * Compares what a QR code widget shows with symbols made directly by Image::fromQrCode. A code and
 * a border go in through setters or style keys, and the tests read back the texture, the widget's
 * size and, in one case, the drawn pixels. The symbol's side depends on its text, so expected
 * sizes come from symbolSide plus twice the border instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/logcapture.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "kzml/kzmldocument.h"
#include "ui/uiqrcode.h"
#include "uidrawtest.h"

namespace {

const std::string Code = "https://korvalin.example/download";

// The symbol's side in modules, without a border.
int symbolSide(const std::string& text) { return Image::fromQrCode(text, 0)->getSize().width(); }

KZMLNodePtr style(std::initializer_list<std::pair<const char*, std::string>> keys)
{
    return makeStyle("UIQrCode", keys);
}

class UIQrCodeTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        m_widget = addWidget<UIQrCode>();
    }

    std::shared_ptr<UIQrCode> m_widget;
};

TEST_F(UIQrCodeTest, TheWidgetShowsTheSymbolWithItsBorderModuleByModule)
{
    m_widget->move(10, 20);
    m_widget->setStyleFromNode(style({{"code", Code}}));
    // No border is given, so the default of one module on either side adds 2.
    const int side = symbolSide(Code) + 2;
    // Without a size of its own the widget takes the image's.
    EXPECT_EQ(m_widget->getSize(), Size(side, side));
    ASSERT_NE(m_widget->getImageTexture(), nullptr);
    EXPECT_EQ(m_widget->getImageTexture()->getSize(), Size(side, side));

    // Four pixels a module.
    constexpr int Scale = 4;
    m_widget->resize(side * Scale, side * Scale);
    drawFrame();
    const ImagePtr expected = Image::fromQrCode(Code, 1);
    const uint8_t* modules = expected->getPixelData();
    int dark = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Four bytes a pixel, row by row: the first channel is enough, as a module is either
            // black or white.
            const int value = modules[(y * side + x) * 4];
            dark += value == 0;
            // Samples inside the module, away from its edges: module (1, 1) is read at 10 + 4 + 2
            // = 16 and 20 + 4 + 2 = 26.
            const Rgba shown = pixel(10 + x * Scale + Scale / 2, 20 + y * Scale + Scale / 2);
            ASSERT_TRUE(rgbaNear(shown, {value, value, value, 255})) << "module " << x << ", " << y;
        }
    }
    // An all-light image would pass the comparison above, so this makes sure there was a symbol to
    // compare.
    EXPECT_GT(dark, side);
    // The quiet border is light; the finder pattern's corner just inside it is dark.
    EXPECT_TRUE(rgbaNear(pixel(10 + 1, 20 + 1), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(pixel(10 + Scale + 1, 20 + Scale + 1), {0, 0, 0, 255}));
}

TEST_F(UIQrCodeTest, TheBorderIsStoredOnlyByItsOwnSetterAndStyleKey)
{
    // "code-border" before "code": the code takes the stored border.
    m_widget->setStyleFromNode(style({{"code-border", "3"}, {"code", Code}}));
    EXPECT_EQ(m_widget->getCodeBorder(), 3);
    EXPECT_EQ(m_widget->getImageTexture()->getWidth(), symbolSide(Code) + 6);

    // The border passed here serves this one image: 2 × 4 = 8 modules are added, while the stored
    // border stays 3.
    m_widget->setCode("other", 4);
    EXPECT_EQ(m_widget->getCode(), "other");
    EXPECT_EQ(m_widget->getCodeBorder(), 3);
    EXPECT_EQ(m_widget->getImageTexture()->getWidth(), symbolSide("other") + 8);

    // Rebuilds the image of the current code at once, without another setCode.
    m_widget->setCodeBorder(0);
    EXPECT_EQ(m_widget->getImageTexture()->getWidth(), symbolSide("other"));
}

TEST_F(UIQrCodeTest, AWidgetWithASizeKeepsItUnlessImageAutoResizeIsOn)
{
    m_widget->setRect(Rect(0, 0, 100, 80));
    m_widget->setCode(Code, 1);
    EXPECT_EQ(m_widget->getSize(), Size(100, 80));
    // With the flag on, the next code replaces the 100 × 80 size by the image's own.
    m_widget->setImageAutoResize(true);
    m_widget->setCode("other", 1);
    const int side = symbolSide("other") + 2;
    EXPECT_EQ(m_widget->getSize(), Size(side, side));
}

TEST_F(UIQrCodeTest, WithoutASymbolTheImageGoesAndTheSizeStays)
{
    // A border without a code shows nothing.
    m_widget->setCodeBorder(2);
    EXPECT_EQ(m_widget->getImageTexture(), nullptr);
    EXPECT_FALSE(m_widget->getRect().isValid());

    m_widget->setCode(Code, 1);
    // Kept to show that neither an empty code nor a failed one shrinks the widget once its image
    // is gone.
    const Size size = m_widget->getSize();
    m_widget->setCode("", 1);
    EXPECT_EQ(m_widget->getImageTexture(), nullptr);
    EXPECT_EQ(m_widget->getCode(), "");
    EXPECT_EQ(m_widget->getSize(), size);

    // More than a symbol holds: logged, and no image.
    m_widget->setCode(Code, 1);
    LogCapture log;
    // Digits pack tightest in a QR code, yet the largest symbol holds 7089 of them, so 8000 cannot
    // fit.
    m_widget->setCode(std::string(8000, '7'), 1);
    EXPECT_NE(log.text().find("Failed to encode qr-code: '"), std::string::npos);
    EXPECT_EQ(m_widget->getImageTexture(), nullptr);
    EXPECT_EQ(m_widget->getSize(), size);
}

} // namespace

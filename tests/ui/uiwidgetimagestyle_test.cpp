/*
 * Feeds the image keys of widget styles through real style files: each case writes its keys to a
 * file in a temporary directory, parses it back through the resource search path and applies the
 * node to a fresh widget, whose getters are then compared. Going through a file matters because
 * relative image sources resolve against the path the style was read from. The fixture puts the
 * images and the search path in place before a test body and takes the global texture and resource
 * state down afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "graphics/pngfixtures.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "kzml/kzmldocument.h"
#include "resources/resourcemanager.h"
#include "stdext/base64.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

namespace
{

// Styles read from files under /skin of a search path holding a 12 × 8 and
// a 4 × 4 image.
class UIWidgetImageStyleTest : public StyleTest
{
protected:
    void SetUp() override
    {
        // The two images differ in width, 12 against 4, so the texture width alone tells which of
        // them a source resolved to.
        writeFile(m_dir.path() / "skin/frame.png", pngfixtures::PngWriter(12, 8)
                                                       .imageData(12, 8, pngfixtures::solid(12, 8, 0, 0, 255, 255))
                                                       .end());
        writeFile(m_dir.path() / "images/dot.png", pngfixtures::solidPng(4, 255, 0, 0));
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    }
    void TearDown() override
    {
        StyleTest::TearDown();
        // Later tests serve other temporary files under the same virtual paths, so no texture
        // loaded here may stay behind in the cache.
        g_textures.clearCache();
        g_resources.terminate();
    }

    // A widget styled by the keys, read as a file of /skin.
    UIWidgetPtr styled(const std::string& keys)
    {
        // The keys must come indented by two spaces and end in a newline, since they become the
        // children of the node S. Each call overwrites the same file, so the parse has to follow
        // the write.
        writeFile(m_dir.path() / "skin/style.kzui", "S\n" + keys);
        auto widget = std::make_shared<UIWidget>();
        widget->applyStyle(KZMLDocument::parse("/skin/style.kzui")->atIndex(0));
        return widget;
    }

    // Destroyed after TearDown has run, so the directory still exists while the resource manager
    // shuts down.
    TempDir m_dir;
};

// A widget that never had an image reads as one with the starting values,
// also after its source is cleared or a style without image keys applies.
TEST_F(UIWidgetImageStyleTest, AWidgetWithoutAnImageReadsTheStartingValues)
{
    const auto fresh = std::make_shared<UIWidget>();
    const auto cleared = std::make_shared<UIWidget>();
    cleared->setImageSource("");
    const UIWidgetPtr unstyled = styled("  color: red\n");
    for (const UIWidgetPtr& widget : {fresh, cleared, unstyled}) {
        EXPECT_EQ(widget->getImageSource(), "");
        EXPECT_FALSE(widget->getImageTexture());
        EXPECT_EQ(widget->getImageRect(), Rect());
        EXPECT_EQ(widget->getImageClip(), Rect());
        EXPECT_EQ(widget->getImageColor(), Color::white);
        for (Fw::Side side : {Fw::SideTop, Fw::SideRight, Fw::SideBottom, Fw::SideLeft})
            EXPECT_EQ(widget->getImageBorder(side), 0);
        EXPECT_EQ(widget->getImageTextureWidth(), 0);
        EXPECT_EQ(widget->getImageTextureHeight(), 0);
    }
}

TEST_F(UIWidgetImageStyleTest, SourcesResolveBesideTheStyleFileOrComeAsData)
{
    const struct
    {
        std::string keys;
        std::string source;
        int width;
    } cases[] = {
        {"  image-source: frame\n", "/skin/frame", 12},
        {"  image-source: /images/dot\n", "/images/dot", 4},
        // Inline data loads as it stands and leaves the stored source alone.
        {"  image-source: base64:" + stdext::base64_encode(pngfixtures::solidPng(3, 0, 255, 0)) + "\n", "", 3},
        // A colon not after "base64": what follows it is the path.
        {"  image-source: file:frame\n", "/skin/frame", 12},
        {"  image-source: frame\n  image-source: none\n", "", 0},
        {"  image-source: frame\n  image-source:\n", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Starts before the style applies, so anything logged while the image loads fails the case
        // even when the getters match.
        LogCapture log;
        const UIWidgetPtr widget = styled(c.keys);
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(widget->getImageSource(), c.source);
        EXPECT_EQ(widget->getImageTextureWidth(), c.width);
    }
}

TEST_F(UIWidgetImageStyleTest, GeometryColourAndBorderKeysApplyInOrder)
{
    const struct
    {
        const char* keys;
        std::function<void(const UIWidget&)> check;
    } cases[] = {
        {"  image-rect: 0 0 20 8\n  image-offset-x: 5\n", [](const UIWidget& w) {
             // The offset moves the left edge and leaves the right one at 20, so the width shrinks
             // from 20 to 15.
             EXPECT_EQ(w.getImageRect(), Rect(5, 0, 15, 8));
         }},
        {"  image-offset: 3 4\n  image-size: 10 6\n", [](const UIWidget& w) {
             EXPECT_EQ(w.getImageRect(), Rect(3, 4, 10, 6));
         }},
        {"  image-offset-y: 2\n  image-width: 7\n  image-height: 9\n", [](const UIWidget& w) {
             // Each key fills in its own part of a rectangle that starts out empty, which leaves x
             // at 0.
             EXPECT_EQ(w.getImageRect(), Rect(0, 2, 7, 9));
         }},
        {"  image-clip: 1 2 3 4\n  image-color: red\n", [](const UIWidget& w) {
             EXPECT_EQ(w.getImageClip(), Rect(1, 2, 3, 4));
             EXPECT_EQ(w.getImageColor(), Color::red);
         }},
        {"  image-border: 4\n  image-border-left: 2\n", [](const UIWidget& w) {
             EXPECT_TRUE(w.isImageBordered());
             // The side key after the shorthand replaces the left value only; the top keeps 4.
             EXPECT_EQ(w.getImageBorder(Fw::SideTop), 4);
             EXPECT_EQ(w.getImageBorder(Fw::SideLeft), 2);
         }},
        {"  image-border-bottom: 0\n", [](const UIWidget& w) { EXPECT_TRUE(w.isImageBordered()); }},
        {"  image-fixed-ratio: true\n  image-repeated: true\n  image-auto-resize: true\n"
         "  image-individual-animation: true\n",
         [](const UIWidget& w) {
             EXPECT_TRUE(w.isImageFixedRatio() && w.isImageRepeated() && w.isImageAutoResize() &&
                         w.isImageIndividualAnimation());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        c.check(*styled(c.keys));
    }
}

TEST_F(UIWidgetImageStyleTest, SmoothingIsKnownBeforeTheSourceLoadsAndLaterChangesLeaveTheTexture)
{
    // The smoothing key stands after the source, yet the texture comes out smooth: the flag is
    // read ahead of the load.
    const UIWidgetPtr widget = styled("  image-source: frame\n  image-smooth: true\n");
    ASSERT_TRUE(widget->getImageTexture());
    EXPECT_TRUE(widget->getImageTexture()->isSmooth());
    widget->setImageSmooth(false);
    EXPECT_TRUE(widget->getImageTexture()->isSmooth());
    EXPECT_FALSE(widget->isImageSmooth());
}

TEST_F(UIWidgetImageStyleTest, AValueThatDoesNotReadStopsTheImageKeysAndKeepsTheOnesBefore)
{
    LogCapture log;
    // The unreadable border sits between two good keys: the clip before it stays at 1 2 3 4, while
    // the colour after it is never reached and remains white.
    const UIWidgetPtr widget = styled("  image-clip: 1 2 3 4\n  image-border: thick\n  image-color: red\n");
    EXPECT_NE(log.text().find("failed to apply style to widget"), std::string::npos) << log.text();
    EXPECT_EQ(widget->getImageClip(), Rect(1, 2, 3, 4));
    EXPECT_EQ(widget->getImageColor(), Color::white);
}

} // namespace

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "common/logcapture.h"
#include "common/tempdir.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "resources/resourcemanager.h"
#include "kzml/kzmldocument.h"
#include "platform/platformwindow.h"
#include "ui/uigraph.h"
#include "uidrawtest.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<int> valuesOf(const UIGraph& graph, size_t index)
{
    const auto& values = graph.getGraphs().at(index - 1).values;
    return {values.begin(), values.end()};
}

TEST(UIGraphNumbers, LargeValuesShortenToThousandsAndMillions)
{
    const struct
    {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"}, {999, "999"}, {-999, "-999"}, {1000, "1K"}, {1500, "1.5K"}, {1234, "1.2K"}, {-2500, "-2.5K"},
        {999999, "1000.0K"}, {1000000, "1KK"}, {1500000, "1.5KK"}, {123456789, "123KK"},
        {-2147483647 - 1, "-2147KK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIGraph::formatNumber(c.value), c.text) << c.value;
}

TEST(UIGraphValues, IndicesOutsideTheGraphsAreWarnedAndChangeNothing)
{
    UIGraph graph;
    graph.setId("fps");
    {
        LogCapture log;
        graph.addValue(1, 5, false);
        graph.addValue(0, 5, false);
        EXPECT_THAT(log.text(), HasSubstr("[UIGraph::addValue (fps)] Graph of index 1 out of bounds. Use:\n"
                                          "    if graph:getGraphsCount() == 0 then\n"));
        EXPECT_THAT(log.text(), HasSubstr("[UIGraph::addValue (fps)] Graph of index 0 out of bounds."));
    }
    EXPECT_EQ(graph.createGraph(), 1u);
    EXPECT_EQ(graph.createGraph(), 2u);
    LogCapture log;
    graph.setLineWidth(3, 2);
    graph.setLineColor(0, Color::red);
    graph.setGraphVisible(3, false);
    EXPECT_THAT(log.text(), HasSubstr("[UIGraph::setLineWidth (fps)] Graph of index 3 out of bounds."));
    EXPECT_THAT(log.text(), HasSubstr("[UIGraph::setLineColor (fps)] Graph of index 0 out of bounds."));
    EXPECT_THAT(log.text(), HasSubstr("[UIGraph::setGraphVisible (fps)] Graph of index 3 out of bounds."));
    EXPECT_EQ(graph.getGraphs().at(0).lineWidth, 1);
}

TEST(UIGraphValues, AGraphKeepsItsCapacityAndThinsRunsOfSmallValues)
{
    UIGraph graph;
    graph.createGraph();
    graph.setCapacity(3);
    for (const int value : {1, 2, 3, 4})
        graph.addValue(1, value, false);
    EXPECT_THAT(valuesOf(graph, 1), ElementsAre(2, 3, 4));

    graph.clear();
    graph.createGraph();
    graph.setCapacity(100);
    graph.addValue(1, 1, true);
    // Ten small values after a small one are dropped, the eleventh kept.
    for (int i = 0; i < 11; ++i)
        graph.addValue(1, i % 3, true);
    EXPECT_THAT(valuesOf(graph, 1), ElementsAre(1, 10 % 3));
    // A value above 2 is always added and ends the run.
    graph.addValue(1, 3, true);
    graph.addValue(1, 0, true);
    graph.addValue(1, 0, true);
    EXPECT_THAT(valuesOf(graph, 1), ElementsAre(1, 1, 3, 0));
    // Without the switch nothing is dropped.
    graph.addValue(1, 0, false);
    EXPECT_EQ(valuesOf(graph, 1).size(), 5u);

    graph.setCapacity(0);
    graph.addValue(1, 7, false);
    EXPECT_TRUE(valuesOf(graph, 1).empty());
}

TEST(UIGraphValues, StyleKeysSetCapacityTitleAndSwitches)
{
    auto graph = std::make_shared<UIGraph>();
    graph->setStyleFromNode(makeStyle(
        "UIGraph", {{"capacity", "5"}, {"title", "Frames"}, {"show-info", "true"}, {"show-labels", "false"}}));
    EXPECT_EQ(graph->getCapacity(), 5);
    EXPECT_TRUE(graph->needsUpdate());
    EXPECT_EQ(graph->getTitle(), "Frames");
    EXPECT_TRUE(graph->isShowingInfo());
    EXPECT_FALSE(graph->isShowingLabels());
}

class UIGraphTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        m_graph = addWidget<UIGraph>();
    }

    // A graph of the values in a colour, three pixels wide.
    void addGraph(const std::vector<int>& values, const Color& color)
    {
        const size_t index = m_graph->createGraph();
        m_graph->setLineColor(index, color);
        m_graph->setLineWidth(index, 3);
        for (const int value : values)
            m_graph->addValue(index, value, false);
    }

    // The graph's drawing alone, recorded whether or not the widget lies
    // on the window (the tree does not draw a widget off it).
    void recordAlone()
    {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [this] { m_graph->drawSelf(DrawPoolType::FOREGROUND); });
    }

    std::shared_ptr<UIGraph> m_graph;
};

TEST_F(UIGraphTest, ValuesBecomePointsScaledToThePaddingRectangle)
{
    m_graph->setRect(Rect(10, 20, 101, 51));
    m_graph->setPaddingLeft(1);
    addGraph({0, 50, 100}, Color::red);
    addGraph({7, 7}, Color::blue);
    addGraph({}, Color::green);
    drawFrame();
    EXPECT_FALSE(m_graph->needsUpdate());
    // The padding rectangle: left 11, top 20, 100 × 51; step 50.
    EXPECT_THAT(m_graph->getGraphs()[0].points, ElementsAre(Point(11, 71), Point(61, 45), Point(111, 20)));
    // Equal values lie on the row below the rectangle.
    EXPECT_THAT(m_graph->getGraphs()[1].points, ElementsAre(Point(11, 71), Point(111, 71)));
    EXPECT_TRUE(m_graph->getGraphs()[2].points.empty());
    // Smallest and largest of the last graph with values, the first's average.
    EXPECT_EQ(m_graph->getMinValueText(), "7");
    EXPECT_EQ(m_graph->getMaxValueText(), "7");
    EXPECT_EQ(m_graph->getAverageValueText(), "50");

    m_graph->clear();
    drawFrame();
    EXPECT_EQ(m_graph->getMinValueText(), "0");
    EXPECT_EQ(m_graph->getMaxValueText(), "1");
    EXPECT_EQ(m_graph->getAverageValueText(), "0.5");
}

TEST_F(UIGraphTest, EachGraphDrawsItsLineInItsColour)
{
    m_graph->setRect(Rect(10, 10, 81, 41));
    // Up to the top row, then along it; down to the bottom, then along the
    // row below the rectangle; a single value draws nothing.
    addGraph({0, 10, 10}, Color::red);
    addGraph({10, 0, 0}, Color::blue);
    addGraph({5}, Color::green);
    drawFrame();
    EXPECT_TRUE(rgbaNear(pixel(70, 10), {255, 0, 0, 255}, 40));
    EXPECT_TRUE(rgbaNear(pixel(80, 10), {255, 0, 0, 255}, 40));
    EXPECT_TRUE(rgbaNear(pixel(70, 51), {0, 0, 255, 255}, 40));
    EXPECT_TRUE(rgbaNear(pixel(80, 51), {0, 0, 255, 255}, 40));
    // Away from the lines, and where the single point is, the window shows.
    EXPECT_TRUE(rgbaNear(pixel(70, 30), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(10, 30), {0, 0, 0, 255}));

    // A hidden graph draws no line.
    m_graph->setGraphVisible(1, false);
    drawFrame();
    EXPECT_TRUE(rgbaNear(pixel(75, 10), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(75, 51), {0, 0, 255, 255}, 40));
}

TEST_F(UIGraphTest, AHoveredGraphMarksItsValueWithADotInAWhiteFrame)
{
    m_graph->setRect(Rect(20, 20, 81, 41));
    addGraph({10, 0, 5}, Color::red);
    m_graph->setState(Fw::HoverState, true);
    drawFrame();
    const auto& graph = m_graph->getGraphs()[0];
    ASSERT_GE(graph.infoIndex, 0);
    const Point dot = graph.dotRect.topLeft();
    EXPECT_TRUE(rgbaNear(pixel(dot.x + 2, dot.y + 2), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(dot.x - 1, dot.y - 1), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(pixel(dot.x + 5, dot.y + 5), {255, 255, 255, 255}));

    // Without the info switch nothing marks the value.
    m_graph->setShowInfo(false);
    drawFrame();
    EXPECT_FALSE(rgbaNear(pixel(dot.x - 1, dot.y - 1), {255, 255, 255, 255}));
}

TEST_F(UIGraphTest, TheTitleAndTheTurnedLabelsAreWrittenInTheWidgetsFont)
{
    // "fixed" draws '5' and 'M' as solid blocks 4 wide and 10 high.
    TempDir fonts("kvn-graph-fonts");
    fontfixtures::writeFonts(fonts.path());
    g_resources.init("ui_tests");
    ASSERT_TRUE(g_resources.addSearchPath(fonts.path().string()));
    ASSERT_TRUE(g_fonts.importFont("/fixed"));
    m_graph->setFont("fixed");
    m_graph->setRect(Rect(40, 20, 101, 61));
    addGraph({5, 5}, Color::red);
    m_graph->setTitle("MM");

    const Rgba Label{192, 192, 192, 255};
    // The title at the top centre; each label "5" turned about a pivot 10
    // pixels left of the rectangle: the average's at half the height.
    drawFrame();
    EXPECT_TRUE(rgbaNear(pixel(90, 25), Label));
    EXPECT_TRUE(rgbaNear(pixel(30, 50), Label));
    // Turned, the label lies across: 10 wide, 4 high.
    EXPECT_TRUE(rgbaNear(pixel(26, 50), Label));
    EXPECT_FALSE(rgbaNear(pixel(30, 46), Label, 40));

    m_graph->setShowLabels(false);
    m_graph->setTitle("");
    drawFrame();
    EXPECT_TRUE(rgbaNear(pixel(90, 25), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(30, 50), {0, 0, 0, 255}));

    g_fonts.clearFonts();
    g_textures.clearCache();
    g_resources.terminate();
}

TEST_F(UIGraphTest, TheHoverInfoShowsTheValueUnderTheMouseAndKeepsBoxesApart)
{
    // The widget lies right of the mouse, so the info shows the first value.
    const int mouseX = g_window.getMousePosition().x;
    m_graph->setRect(Rect(mouseX + 50, 10, 101, 41));
    addGraph({10, 0, 5}, Color::red);
    addGraph({10, 3, 3}, Color::blue);
    m_graph->setState(Fw::HoverState, true);
    recordAlone();
    const int left = mouseX + 50;
    const auto& first = m_graph->getGraphs()[0];
    const auto& second = m_graph->getGraphs()[1];
    EXPECT_EQ(first.infoIndex, 0);
    EXPECT_EQ(first.infoLine[0], Point(left, 10));
    EXPECT_EQ(first.infoLine[1], Point(left, 50));
    EXPECT_EQ(first.infoValueText, "Value:  10");
    EXPECT_EQ(first.dotRect.topLeft(), Point(left - 3, 10 - 3));
    // Both values are the largest of their graphs: the boxes start at the
    // same place; there is no room above the first, so the second goes
    // below it with one empty row between.
    EXPECT_EQ(first.infoBoxOrigin, second.infoBoxOrigin);
    EXPECT_EQ(first.infoBox, first.infoBoxOrigin);
    EXPECT_EQ(second.infoBox.top(), first.infoBox.bottom() + 2);
    EXPECT_EQ(second.infoBox.height(), first.infoBox.height());

    // Left of the mouse, the info shows the last value.
    m_graph->setRect(Rect(mouseX - 200, 10, 101, 41));
    recordAlone();
    EXPECT_EQ(m_graph->getGraphs()[0].infoIndex, 2);
    EXPECT_EQ(m_graph->getGraphs()[0].infoValueText, "Value:  5");
}

} // namespace

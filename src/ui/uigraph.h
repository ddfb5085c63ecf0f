#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "stdext/color.h"
#include "stdext/geometry.h"
#include "ui/uiwidget.h"

// Line graphs of the most recent values of one or more series, each scaled
// to the height of the padding rectangle; while hovered, every graph shows
// the value nearest to the mouse with a line, a dot and an info box.
// Graphs are numbered from 1.
class UIGraph : public UIWidget
{
public:
    struct Graph
    {
        std::vector<Point> points;
        std::deque<int32_t> values;
        Point infoLine[2];
        Rect infoBoxOrigin;
        Rect infoTextRect;
        Rect infoBox;
        Rect infoLegendRect{0, 0, 10, 10};
        Rect dotRect{0, 0, 5, 5};
        Rect dotFrameRect{0, 0, 7, 7};
        std::string infoValueText;
        std::string infoText{"Value: "};
        Color infoLineColor{Color::white};
        Color textBackground{0, 0, 0, 100};
        Color lineColor{Color::white};
        int32_t lineWidth{1};
        int32_t infoIndex{-1};
        bool visible{true};
    };

    // "-", then 999, 1.5K, 2K, 1.5KK, 123KK.
    static std::string formatNumber(int value);

    void clear();
    // The new graph's index.
    size_t createGraph();
    size_t getGraphsCount() const { return m_graphs.size(); }
    void addValue(size_t index, int value, bool ignoreSmallValues = false);
    void setCapacity(int capacity);
    void setTitle(const std::string& title) { m_title = title; }
    void setShowLabels(bool show) { m_showLabels = show; }
    void setShowInfo(bool show) { m_showInfo = show; }
    void setLineWidth(size_t index, int width);
    void setLineColor(size_t index, const Color& color);
    void setInfoText(size_t index, const std::string& text);
    void setInfoLineColor(size_t index, const Color& color);
    void setTextBackground(size_t index, const Color& color);
    void setGraphVisible(size_t index, bool visible);

    const std::vector<Graph>& getGraphs() const { return m_graphs; }
    int64_t getCapacity() const { return m_capacity; }
    const std::string& getTitle() const { return m_title; }
    bool isShowingLabels() const { return m_showLabels; }
    bool isShowingInfo() const { return m_showInfo; }
    bool needsUpdate() const { return m_needsUpdate; }
    const std::string& getMinValueText() const { return m_minValueText; }
    const std::string& getMaxValueText() const { return m_maxValueText; }
    const std::string& getAverageValueText() const { return m_averageValueText; }

    // The user-interface pool only.
    void drawSelf(DrawPoolType drawPane) override;
    void onLayoutUpdate() override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onVisibilityChange(bool visible) override;

private:
    // The graph of a 1-based index; null (with the warning of `operation`)
    // for any other.
    Graph* graphAt(size_t index, const char* operation);
    void updateGraphs();
    // Whether the graph's info moved to another value.
    bool updateGraphInfo(Graph& graph);
    void updateInfoBoxes();
    void drawLines() const;
    void drawInfo();
    void drawTitleAndLabels() const;

    std::string m_minValueText;
    std::string m_maxValueText;
    std::string m_averageValueText;
    std::string m_title;
    bool m_showLabels{true};
    bool m_showInfo{true};
    bool m_needsUpdate{false};
    int64_t m_capacity{100};
    uint64_t m_ignoredSmallValues{0};
    std::vector<Graph> m_graphs;
};

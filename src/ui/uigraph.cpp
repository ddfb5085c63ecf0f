/*
 * Turns series of integers into line graphs scaled to the padding rectangle, and draws them with
 * hover info, a title and rotated labels. New values, a new capacity or new geometry only raise
 * m_needsUpdate; the next foreground drawSelf recomputes the points before it queues the lines.
 * Hover info follows a path of its own: each hovered draw looks for the value nearest to the
 * mouse, and only a changed index rebuilds a graph's box and then spreads overlapping boxes apart.
 * Callers pass 1-based indices through graphAt, and a bad one logs a warning and changes nothing.
 */
#include "ui/uigraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/logger.h"
#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "kzml/kzmlnode.h"
#include "platform/platformwindow.h"

namespace
{
    constexpr float TransparentBelow = 0.003f;
    const Color LabelColor{192, 192, 192, 255};

    // The padding rectangle as the graphs use it.
    struct Area
    {
        explicit Area(const Rect& padding)
            : left(padding.left()), top(padding.top()), right(padding.right()), bottom(padding.bottom()),
              width(padding.width()), height(padding.height())
        {
        }
        int left, top, right, bottom, width, height;
    };

    // The horizontal distance between two values of a graph of `count`.
    double stepOf(const Area& area, size_t count)
    {
        // Counting at least two values keeps the divisor from being 0 for a single one. Five
        // values over a width of 200 lie 50 apart, the last at left + width.
        return area.width / static_cast<double>(std::max<size_t>(count, 2) - 1);
    }

    struct Range
    {
        int32_t min;
        int32_t max;
        double span;
    };

    // The values must not be empty, as both iterators are dereferenced; callers check first. The
    // span is computed in double because the difference of two int32_t can overflow. Equal values
    // get a span of 1, which avoids a division by zero and puts the whole line at the bottom.
    Range rangeOf(const std::deque<int32_t>& values)
    {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const double span = static_cast<double>(*high) - *low;
        return {*low, *high, span == 0 ? 1.0 : span};
    }

    // Screen y of a value: the smallest on the row below the area, the
    // largest on its top row.
    double heightOf(const Area& area, const Range& range, int32_t value)
    {
        // With top 10, height 100 and a range of 0 to 50, the value 25 gives 10 + 100 - 0.5 * 100
        // = 60.
        return area.top + area.height - (static_cast<double>(value) - range.min) / range.span * area.height;
    }

    // The text and the legend square centred vertically in the box again.
    void centreInBox(UIGraph::Graph& graph)
    {
        const Rect& box = graph.infoBox;
        const auto centred = [&box](Rect& rect) {
            // Only the top changes; the horizontal place set by updateGraphInfo stays. In a box
            // from row 20 to 40, a rectangle 10 high moves to 20 + 10 - 4 = 26.
            rect.moveTo(rect.left(), box.top() + (box.bottom() - box.top()) / 2 - (rect.height() - 1) / 2);
        };
        centred(graph.infoTextRect);
        centred(graph.infoLegendRect);
    }

    // The box at a new top, keeping its height.
    void moveBoxTo(UIGraph::Graph& graph, int top)
    {
        // Text and legend hold screen coordinates of their own, so they have to be centred again
        // after each move of the box.
        graph.infoBox.moveTo(graph.infoBox.left(), top);
        centreInBox(graph);
    }
}

std::string UIGraph::formatNumber(int value)
{
    std::string text = value < 0 ? "-" : "";
    // Widened before the sign is dropped, since the magnitude of the smallest int does not fit an
    // int.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    // Whole results lose their decimal, so 2000 gives 2K and 1500 gives 1.5K. With wholeAbove100
    // the decimal is also cut from 100 up: 123456789 gives 123KK, while 123456 in thousands gives
    // 123.5K.
    const auto scaled = [&text](float c, const char* unit, bool wholeAbove100) {
        if ((wholeAbove100 && c >= 100) || c == std::floor(c))
            text += fmt::format("{}{}", static_cast<int64_t>(c), unit);
        else
            text += fmt::format("{:.1f}{}", c, unit);
    };
    if (magnitude < 1000)
        text += std::to_string(magnitude);
    else if (magnitude < 1000000)
        scaled(static_cast<float>(magnitude) / 1000.0f, "K", false);
    else
        scaled(static_cast<float>(magnitude) / 1000000.0f, "KK", true);
    return text;
}

// The pointer leads into the vector, so it must not be kept across createGraph or clear. Index 0
// is refused before the subtraction could wrap around.
UIGraph::Graph* UIGraph::graphAt(size_t index, const char* operation)
{
    if (index >= 1 && index <= m_graphs.size())
        return &m_graphs[index - 1];
    if (std::string_view(operation) == "addValue") {
        g_logger.warning("[UIGraph::addValue ({})] Graph of index {} out of bounds. Use:\n"
                         "    if graph:getGraphsCount() == 0 then\n"
                         "        graph:createGraph()\n"
                         "        graph:setLineWidth(1, 1)\n"
                         "        graph:setLineColor(1, \"#FF0000\")\n"
                         "    end\n"
                         "    graph:addValue(1,value)",
                         getId(), index);
    } else {
        g_logger.warning(fmt::format("[UIGraph::{} ({})] Graph of index {} out of bounds.", operation, getId(), index));
    }
    return nullptr;
}

void UIGraph::clear()
{
    m_graphs.clear();
    m_needsUpdate = true;
}

size_t UIGraph::createGraph()
{
    // The size after the insertion is the 1-based index of the new graph. Growing the vector may
    // move the graphs, which ends earlier references to them.
    m_graphs.emplace_back();
    return m_graphs.size();
}

void UIGraph::addValue(size_t index, int value, bool ignoreSmallValues)
{
    Graph* graph = graphAt(index, "addValue");
    if (!graph)
        return;
    // After a stored value of at most 2, the next ten such values return here while the counter
    // runs from 1 to 10; the eleventh raises it to 11, is stored and resets it. A larger value is
    // stored at once and resets it too. The counter belongs to the widget, so graphs fed with this
    // flag share it.
    if (ignoreSmallValues) {
        // A run of small values keeps one point in eleven.
        if (!graph->values.empty() && graph->values.back() <= 2 && value <= 2 && ++m_ignoredSmallValues <= 10)
            return;
        m_ignoredSmallValues = 0;
    }
    graph->values.push_back(value);
    // A loop rather than a single removal, because setCapacity trims nothing itself: a lowered
    // capacity takes effect here, on the next value stored, oldest values first. A negative
    // capacity turns into a huge unsigned number and so sets no practical limit.
    while (graph->values.size() > static_cast<uint64_t>(m_capacity))
        graph->values.pop_front();
    m_needsUpdate = true;
}

void UIGraph::setCapacity(int capacity)
{
    m_capacity = capacity;
    m_needsUpdate = true;
}

void UIGraph::setLineWidth(size_t index, int width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->lineWidth = width;
        m_needsUpdate = true;
    }
}

void UIGraph::setLineColor(size_t index, const Color& color)
{
    // Colours are read at each draw and do not enter the points, so no update is requested.
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(size_t index, const std::string& text)
{
    // The text becomes part of infoValueText when the info next moves to another value.
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoText = text;
}

void UIGraph::setInfoLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->infoLineColor = color;
}

void UIGraph::setTextBackground(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

void UIGraph::setGraphVisible(size_t index, bool visible)
{
    // Points are computed for hidden graphs as well, so showing one again needs no update.
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

void UIGraph::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "capacity")
            setCapacity(node->value<int>());
        else if (tag == "title")
            setTitle(std::string(node->value()));
        else if (tag == "show-labels")
            setShowLabels(node->value<bool>());
        else if (tag == "show-info")
            setShowInfo(node->value<bool>());
    }
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    // Points are absolute screen positions, so a mere move outdates them as much as a resize.
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(bool visible)
{
    UIWidget::onVisibilityChange(visible);
    // Hidden, a pending update waits for the widget to show again.
    m_needsUpdate = visible;
}

void UIGraph::updateGraphs()
{
    // Returns with m_needsUpdate still set, so the next draw tries again once the rectangle is
    // valid.
    if (!getRect().isValid())
        return;
    // Defaults for the labels, kept when no graph has values.
    m_minValueText = "0";
    m_maxValueText = "1";
    m_averageValueText = "0.5";
    const Area area(getPaddingRect());
    for (Graph& graph : m_graphs) {
        if (graph.values.empty())
            continue;
        graph.points.clear();
        const Range range = rangeOf(graph.values);
        const double step = stepOf(area, graph.values.size());
        for (size_t i = 0; i < graph.values.size(); ++i) {
            // The fractional step is multiplied by the index and cut to a pixel only at the end,
            // so rounding errors do not add up along the line.
            graph.points.emplace_back(static_cast<int>(i * step + area.left),
                                      static_cast<int>(heightOf(area, range, graph.values[i])));
        }
        // Each graph with values overwrites these two, so the labels show the range of the last
        // such graph, whereas the average below comes from the first graph.
        m_minValueText = formatNumber(range.min);
        m_maxValueText = formatNumber(range.max);
    }
    if (!m_graphs.empty() && !m_graphs.front().values.empty()) {
        const std::deque<int32_t>& values = m_graphs.front().values;
        double sum = 0;
        for (const int32_t value : values)
            sum += value;
        // The mean is cut to an integer before formatting: 1 and 2 average 1.5 and show as 1.
        m_averageValueText = formatNumber(static_cast<int>(sum / static_cast<double>(values.size())));
    }
    m_needsUpdate = false;
}

bool UIGraph::updateGraphInfo(Graph& graph)
{
    if (graph.values.empty())
        return false;
    const Area area(getPaddingRect());
    const size_t count = graph.values.size();
    const double step = stepOf(area, count);
    const int mouseX = g_window.getMousePosition().x;
    // Adding 0.5 before the cut picks the nearest value: with left 10, step 50 and the mouse at
    // 90, 80 / 50 + 0.5 = 2.1 gives index 2. The clamp keeps a mouse beyond either end on the
    // first or last value.
    const int index = std::clamp(static_cast<int>((mouseX - area.left) / step + 0.5), 0, static_cast<int>(count) - 1);
    // The info is rebuilt only for a new index; false also lets drawInfo leave the boxes where
    // they are.
    if (index == graph.infoIndex)
        return false;
    graph.infoIndex = index;
    const int32_t value = graph.values[static_cast<size_t>(index)];
    const double x = index * step + area.left;
    graph.infoLine[0] = Point(static_cast<int>(x), area.top);
    graph.infoLine[1] = Point(static_cast<int>(x), area.bottom);
    graph.infoValueText = fmt::format("{} {}", graph.infoText, formatNumber(value));

    const double y = heightOf(area, rangeOf(graph.values), value);
    const BitmapFontPtr& font = getBitmapFont();
    const Size text = font ? font->calculateTextRectSize(graph.infoValueText) : Size(0, 0);
    // The box is 8 rows higher than the text and centred on the value: text 14 high gives a box of
    // 22 that starts 11 above y.
    const int top = static_cast<int>(y - (text.height() + 8) / 2.0);
    int left = 0;
    int right = 0;
    // From the middle of the area rightwards the box goes to the left of the line, otherwise to
    // its right, 10 pixels away, so that it stays on the roomier side.
    if (x >= area.left + (area.right - area.left) / 2) {
        right = static_cast<int>(x - 10);
        left = right - text.width() - 23;
    } else {
        left = static_cast<int>(x + 10);
        right = left + text.width() + 23;
    }
    // The corners are inclusive. For text 60 wide and 14 high with left 100, right is 183, the
    // text spans 120 to 179 and the 10 pixel legend 106 to 115. The tops of 0 below are
    // placeholders until centreInBox sets them.
    graph.infoBox = Rect(Point(left, top), Point(right, top + text.height() + 7));
    const int textRight = right - 4;
    graph.infoTextRect = Rect(textRight - text.width() + 1, 0, text.width(), text.height());
    graph.infoLegendRect.moveTo(left + (text.height() - 2) / 2, 0);
    centreInBox(graph);
    graph.dotRect.moveTo(static_cast<int>(x - 3), static_cast<int>(y - 3));
    graph.dotFrameRect.moveTo(graph.dotRect.left() - 1, graph.dotRect.top() - 1);
    // The preferred place is remembered, so updateInfoBoxes starts from it instead of from an
    // earlier displacement.
    graph.infoBoxOrigin = graph.infoBox;
    return true;
}

// Lower graphs keep their place and later ones give way, which works because every box before i
// has already been settled. It has to run after updateGraphInfo has gone over the visible graphs,
// or boxes would be compared with outdated ones.
void UIGraph::updateInfoBoxes()
{
    const Area area(getPaddingRect());
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        graph.infoBox = graph.infoBoxOrigin;
        centreInBox(graph);
        const int height = graph.infoBox.height();
        for (size_t j = 0; j < i; ++j) {
            const Rect& placed = m_graphs[j].infoBox;
            if (!graph.infoBox.intersects(placed))
                continue;
            // Above is tried first, with one free row between. For a placed box on rows 40 to 61
            // and a height of 22, the new top is 17 and the last row 38. If the area starts at 20,
            // the box is held there, still overlaps, and goes below to 63; the last check keeps it
            // within the bottom edge.
            moveBoxTo(graph, placed.top() - 1 - height);
            if (graph.infoBox.top() < area.top)
                moveBoxTo(graph, area.top);
            if (graph.infoBox.intersects(placed))
                moveBoxTo(graph, placed.bottom() + 2);
            if (graph.infoBox.bottom() > area.bottom)
                moveBoxTo(graph, area.bottom - height + 1);
        }
    }
}

void UIGraph::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().a() > TransparentBelow)
        drawBackground(rect);
    drawImage(rect);
    // Has to come before drawLines, which copies the points into its actions.
    if (m_needsUpdate)
        updateGraphs();
    if (!m_graphs.empty()) {
        drawLines();
        drawInfo();
        drawTitleAndLabels();
    }
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

void UIGraph::drawLines() const
{
    for (const Graph& graph : m_graphs) {
        if (!graph.visible)
            continue;
        // The action runs later, when the pool is replayed, so it owns copies of the points, width
        // and colour and does not depend on the graph still existing.
        g_drawPool.addAction([points = graph.points, width = graph.lineWidth, color = graph.lineColor] {
            // One buffer for every run; the replay is the main thread's.
            static std::vector<float> vertices;
            // The points are flattened into x, y pairs; resizing the shared buffer reuses its
            // memory between lines.
            vertices.resize(points.size() * 2);
            for (size_t i = 0; i < points.size(); ++i) {
                vertices[2 * i] = static_cast<float>(points[i].x);
                vertices[2 * i + 1] = static_cast<float>(points[i].y);
            }
            g_painter.setColor(color);
            g_painter.drawLine(vertices.data(), static_cast<int>(points.size()), width);
        });
    }
}

void UIGraph::drawInfo()
{
    if (!m_showInfo || !hasState(Fw::HoverState))
        return;
    bool changed = false;
    // A graph that has never had values has no info to show.
    const auto shown = [](const Graph& graph) { return graph.visible && graph.infoIndex >= 0; };
    for (Graph& graph : m_graphs) {
        if (!graph.visible)
            continue;
        // The call stands left of the || on purpose: the other way round, the first change would
        // short-circuit it and the remaining graphs would keep old info.
        changed = updateGraphInfo(graph) || changed;
        if (graph.infoIndex < 0)
            continue;
        g_drawPool.addAction([line = std::array{graph.infoLine[0], graph.infoLine[1]}, color = graph.infoLineColor] {
            const float vertices[] = {static_cast<float>(line[0].x), static_cast<float>(line[0].y),
                                      static_cast<float>(line[1].x), static_cast<float>(line[1].y)};
            g_painter.setColor(color);
            g_painter.drawLine(vertices, 2, 1);
        });
    }
    // Waits until the loop above has given each visible graph its new box, since placing one
    // depends on the others.
    if (changed)
        updateInfoBoxes();
    const BitmapFontPtr& font = getBitmapFont();
    // Dots and boxes get loops of their own so that they are queued after the vertical lines, and
    // the boxes after the dots of every graph.
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.dotFrameRect, Color::white);
        g_drawPool.addFilledRect(graph.dotRect, graph.lineColor);
    }
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.infoBox, graph.textBackground);
        g_drawPool.addFilledRect(graph.infoLegendRect, graph.lineColor);
        if (font)
            font->drawText(graph.infoValueText, graph.infoTextRect, LabelColor, Fw::AlignLeftCenter);
    }
}

void UIGraph::drawTitleAndLabels() const
{
    const BitmapFontPtr& font = getBitmapFont();
    if (!font)
        return;
    const Rect padding = getPaddingRect();
    if (!m_title.empty())
        font->drawText(m_title, padding, LabelColor, Fw::AlignTopCenter);
    if (!m_showLabels)
        return;
    // The outline: four diagonal and four straight shadows, then the text.
    static const struct
    {
        Point offset;
        Color color;
    } Passes[] = {
        {{-1, -1}, {0, 0, 0, 200}}, {{1, -1}, {0, 0, 0, 200}}, {{-1, 1}, {0, 0, 0, 200}}, {{1, 1}, {0, 0, 0, 200}},
        {{0, -1}, {0, 0, 0, 150}},  {{0, 1}, {0, 0, 0, 150}},  {{-1, 0}, {0, 0, 0, 150}}, {{1, 0}, {0, 0, 0, 150}},
        {{0, 0}, LabelColor},
    };
    // Each label is drawn in a 100 by 16 rectangle centred on its pivot, 10 pixels left of the
    // padding, so the quarter turn spins it in place beside the top, bottom or middle of the
    // graph.
    const int pivotX = padding.left() - 10;
    const std::pair<const std::string&, int> labels[] = {
        {m_maxValueText, padding.top()},
        {m_minValueText, padding.bottom()},
        {m_averageValueText, padding.top() + (padding.bottom() - padding.top()) / 2},
    };
    DrawPool* pool = g_drawPool.getCurrentPool();
    for (const auto& [text, pivotY] : labels) {
        // Saved and restored per label, as otherwise each rotation would add to the one before and
        // reach whatever is drawn next.
        pool->pushTransformMatrix();
        pool->rotateAround(static_cast<float>(pivotX), static_cast<float>(pivotY), -1.5707964f);
        for (const auto& pass : Passes)
            font->drawText(text, Rect(pivotX - 50 + pass.offset.x, pivotY - 8 + pass.offset.y, 100, 16), pass.color,
                           Fw::AlignCenter);
        pool->popTransformMatrix();
    }
}

#pragma once

#include <cstdint>

#include "stdext/geometry.h"
#include "ui/uilayout.h"

// Puts the visible children in equal cells, row by row. The columns are
// fixed or follow the width ("flow"); the gap is fixed or spreads the
// leftover width ("auto-spacing"); the height can follow the rows.
class UIGridLayout : public UILayout
{
public:
    using UILayout::UILayout;

    // "cell-size", "cell-width", "cell-height", "cell-spacing",
    // "num-columns", "num-lines", "auto-spacing", "fit-children", "flow";
    // numbers are kept in the fields' widths.
    void applyStyle(const KZMLNodePtr& styleNode) override;
    // Once a turn, as the boxes.
    void addWidget(const UIWidgetPtr&) override { updateLater(); }
    void removeWidget(const UIWidgetPtr&) override { updateLater(); }
    bool isUIGridLayout() const override { return true; }

    void setCellSize(const Size& size) { store(m_cellSize, size); }
    void setCellWidth(int width) { store(m_cellSize, Size(width, m_cellSize.height())); }
    void setCellHeight(int height) { store(m_cellSize, Size(m_cellSize.width(), height)); }
    void setCellSpacing(uint8_t spacing) { store(m_cellSpacing, spacing); }
    void setNumColumns(uint8_t columns) { store(m_numColumns, columns); }
    // 0: as many rows as there are children.
    void setNumLines(uint16_t lines) { store(m_numLines, lines); }
    void setAutoSpacing(bool autoSpacing) { store(m_autoSpacing, autoSpacing); }
    void setFitChildren(bool fitChildren) { store(m_fitChildren, fitChildren); }
    void setFlow(bool flow) { store(m_flow, flow); }

    const Size& getCellSize() const { return m_cellSize; }
    uint8_t getCellSpacing() const { return m_cellSpacing; }
    uint8_t getNumColumns() const { return m_numColumns; }
    uint16_t getNumLines() const { return m_numLines; }
    bool isAutoSpacing() const { return m_autoSpacing; }
    bool isFitChildren() const { return m_fitChildren; }
    bool isFlow() const { return m_flow; }

protected:
    bool internalUpdate() override;

private:
    Size m_cellSize{16, 16};
    uint8_t m_cellSpacing{0};
    uint8_t m_numColumns{1};
    uint16_t m_numLines{0};
    bool m_autoSpacing{false};
    bool m_fitChildren{false};
    bool m_flow{false};
};

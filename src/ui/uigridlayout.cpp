/*
 * Walks the parent's explicitly visible children in order and gives each the next cell of a grid
 * inside the parent's padding rectangle, shifted by its virtual offset. Column count and gap are
 * settled first, because every cell position derives from them. In flow mode an update also
 * overwrites the stored column and line counts.
 */
#include "ui/uigridlayout.h"

#include <cmath>

#include "kzml/kzmlnode.h"
#include "ui/uiwidget.h"

void UIGridLayout::applyStyle(const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(static_cast<uint8_t>(node->value<int>()));
        else if (tag == "num-columns")
            setNumColumns(static_cast<uint8_t>(node->value<int>()));
        else if (tag == "num-lines")
            setNumLines(static_cast<uint16_t>(node->value<int>()));
        else if (tag == "auto-spacing")
            setAutoSpacing(node->value<bool>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
    }
}

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;

    const Rect area = parent->getPaddingRect();
    const Point offset = parent->getVirtualOffset();
    const int cellWidth = m_cellSize.width();
    const int cellHeight = m_cellSize.height();

    // Zero columns is read as one, since the loop divides by this number.
    int columns = m_numColumns == 0 ? 1 : m_numColumns;
    // One spacing is added to the width because the last cell needs none after it: width 110,
    // cells of 30 and spacing 5 give 115 / 35 = 3 columns.
    if (m_flow && cellWidth > 0) {
        // Hidden children count here, though they take no cell.
        const int fitting = (m_cellSpacing + area.width()) / (cellWidth + m_cellSpacing);
        if (fitting >= 1) {
            m_numColumns = static_cast<uint8_t>(fitting);
            // Rounded up so that a part-filled row counts: 7 children in 3 columns need 3 lines.
            m_numLines = static_cast<uint16_t>(std::ceil(static_cast<double>(parent->getChildCount()) / fitting));
            columns = fitting;
        } else {
            columns = 1;
        }
    }

    int gap = m_cellSpacing;
    // Three cells of 30 in a width of 110 leave 20 for two gaps, 10 each. The same gap also
    // separates the rows.
    if (m_autoSpacing && columns > 1)
        gap = (area.width() - columns * cellWidth) / (columns - 1);

    bool changed = false;
    int index = 0;
    int usedHeight = 0;
    // A copy: setRect may run code that changes the children.
    for (const UIWidgetPtr& child : parent->getChildrenList()) {
        if (!child->isExplicitlyVisible())
            continue;
        const int row = index / columns;
        const int column = index % columns;
        const int left = area.left() + column * (cellWidth + gap) - offset.x;
        const int top = area.top() + row * (cellHeight + gap) - offset.y;
        // Bottom of the current row, with no gap after it; the last child placed leaves the height
        // that fitParent gets.
        usedHeight = row * (cellHeight + gap) + cellHeight;

        // The edges are inclusive, hence the -1: a cell of 30 at 0 ends at 29. Margins shrink the
        // child inside its cell and do not move its neighbours.
        const Rect cell = Rect::fromEdges(left + child->getMarginLeft(), top + child->getMarginTop(),
                                          left + cellWidth - child->getMarginRight() - 1,
                                          top + cellHeight - child->getMarginBottom() - 1);
        if (child->setRect(cell))
            changed = true;

        ++index;
        if (m_numLines != 0 && index >= m_numLines * m_numColumns)
            break;
    }

    if (m_fitChildren)
        fitParent(parent, usedHeight + parent->getPaddingTop() + parent->getPaddingBottom(), true);
    return changed;
}

#pragma once

#include "ui/uianchorlayout.h"

// The layout of a `display: table` widget: its table passes size the
// columns, rows, row groups, captions and cells; the flow placement
// anchors them on its base, which places them. The box sizing of HTML
// widgets runs the passes where a table's inputs change.
class UITableLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;

    bool isUITableLayout() const override { return true; }

    // Through the table's own layout; nothing for a widget without one.
    // Sizes the columns and rows and every cell of `table` now.
    static void layOut(UIWidget& table);
    // Gives the cells the widths of their columns, from the table's inner
    // width, without sizing the rows.
    static void distributeColumns(UIWidget& table);

    void layOut();
    void distributeColumns();

private:
    // The most cells one row of the table holds.
    static int columnCount(const UIWidget& table);
};

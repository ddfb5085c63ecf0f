#pragma once

#include "ui/declarations.h"

// The table placement of a `display: table` widget's rows, row groups,
// captions and cells. The box sizing of HTML widgets runs it where a
// table's inputs change.
class UITableLayout
{
public:
    // Sizes the columns and rows and places every cell of `table` now.
    static void layOut(UIWidget& table);
    // Gives the cells the widths of their columns, from the table's inner
    // width, without placing the rows.
    static void distributeColumns(UIWidget& table);
};

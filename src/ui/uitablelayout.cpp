/*
 * Sizes the parts of an HTML table from what its cells ask for; positions are not set here.
 * layOut() collects rows, row groups and captions, places the cells on a grid that respects spans,
 * derives column widths and then row heights, and passes the sums up to the groups and the table.
 * The order matters, since later steps read sizes set by earlier ones. distributeColumns() is a
 * separate, simpler pass that splits the table's present width by the cells' CSS widths, pairing
 * cells with columns by index alone. The grid lives in local variables, and the results are
 * written to the widgets.
 */
#include "ui/uitablelayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "dom/htmlnode.h"
#include "stdext/string.h"
#include "ui/uihtmlbox.h"
#include "ui/uiwidget.h"

namespace
{
    // Limits how far one cell can lengthen the occupancy list of layOut(), which holds an entry
    // for every column.
    constexpr int64_t MaxSpan = 1000;

    // A cell's place on the grid and what it asks for. The width need includes padding and
    // margins, the height need only padding. The widget is borrowed from the tree, so no cell may
    // be removed while layOut() runs.
    struct TableCell
    {
        UIWidget* widget;
        int column;
        int colSpan;
        int rowSpan;
        int widthNeed;
        bool fixedWidth;
        int heightNeed;
    };

    // Resizes one axis and records the size as computed in this pass.
    void resizeWidth(UIWidget& widget, int width)
    {
        widget.setWidth(width);
        htmlbox::record(widget.cssWidth(), width);
    }

    void resizeHeight(UIWidget& widget, int height)
    {
        widget.setHeight(height);
        htmlbox::record(widget.cssHeight(), height);
    }

    // The current extent, else the computed one while there is no rectangle.
    int currentHeight(const UIWidget& widget)
    {
        const int height = widget.getHeight();
        return std::max(0, height < 0 ? widget.getCssHeight().computed : height);
    }

    // Rounds up for values of zero or more, so the shares together cover the whole: 100 over 3
    // gives (100 + 2) / 3 = 34.
    int ceilDiv(int value, int divisor)
    {
        return (value + divisor - 1) / divisor;
    }

    // The table's own rows and the rows of its row groups, in child order.
    template<typename Visit>
    void forEachDirectRow(const UIWidget& table, Visit visit)
    {
        for (const UIWidgetPtr& child : table.getChildren()) {
            if (child->getDisplay() == DisplayType::TableRow)
                visit(*child);
            else if (cssbox::isRowGroup(child->getDisplay()))
                for (const UIWidgetPtr& row : child->getChildren())
                    if (row->getDisplay() == DisplayType::TableRow)
                        visit(*row);
        }
    }

    // A span attribute's number, at most MaxSpan; 1 when absent, not
    // positive or unreadable.
    int readSpanAttribute(const HtmlNode* node, std::string_view name, std::string_view secondName = {})
    {
        if (!node)
            return 1;
        std::string text = node->getAttr(name);
        if (text.empty() && !secondName.empty())
            text = node->getAttr(secondName);
        if (text.empty())
            return 1;
        const int64_t number = stdext::to_number(text);
        if (number <= 0)
            return 1;
        // The cap is applied in 64 bits, before narrowing, so a huge number can't wrap to a wrong
        // int.
        return static_cast<int>(std::min<int64_t>(number, MaxSpan));
    }
}

namespace
{
    // The type check comes before the static_cast, and a widget with no layout or another kind
    // gives null. The static entry points then do nothing.
    UITableLayout* tableLayoutOf(const UIWidget& table)
    {
        const UILayoutPtr& layout = table.getLayout();
        return layout && layout->isUITableLayout() ? static_cast<UITableLayout*>(layout.get()) : nullptr;
    }
}

void UITableLayout::layOut(UIWidget& table)
{
    if (UITableLayout* layout = tableLayoutOf(table))
        layout->layOut();
}

void UITableLayout::distributeColumns(UIWidget& table)
{
    if (UITableLayout* layout = tableLayoutOf(table))
        layout->distributeColumns();
}

// Counts cells, not their spans: a row holding one cell with colspan 3 counts as one column. The
// grid in layOut() keeps its own count, which includes spans.
int UITableLayout::columnCount(const UIWidget& table)
{
    int count = 0;
    forEachDirectRow(table, [&](const UIWidget& row) {
        int cells = 0;
        for (const UIWidgetPtr& cell : row.getChildren())
            cells += cell->getDisplay() == DisplayType::TableCell ? 1 : 0;
        count = std::max(count, cells);
    });
    return count;
}

void UITableLayout::layOut()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent || parent->getDisplay() != DisplayType::Table)
        return;
    UIWidget& table = *parent;

    // Rows, row groups and captions; each row's group by its index.
    constexpr size_t NoGroup = SIZE_MAX;
    std::vector<UIWidget*> rows;
    std::vector<size_t> groupOfRow;
    std::vector<UIWidget*> groups;
    std::vector<UIWidget*> captions;
    // Only the table and row groups are put on the stack, so cells are not searched and a table
    // nested in one keeps its rows to itself. rows and groupOfRow grow together, so one index
    // serves both.
    std::vector<std::pair<UIWidget*, size_t>> stack{{&table, NoGroup}};
    while (!stack.empty()) {
        const auto [widget, group] = stack.back();
        stack.pop_back();
        for (const UIWidgetPtr& child : widget->getChildren()) {
            const DisplayType display = child->getDisplay();
            if (cssbox::isRowGroup(display)) {
                stack.emplace_back(child.get(), groups.size());
                groups.push_back(child.get());
            } else if (display == DisplayType::TableRow) {
                rows.push_back(child.get());
                groupOfRow.push_back(group);
            } else if (display == DisplayType::TableCaption && widget == &table) {
                captions.push_back(child.get());
            }
        }
    }
    if (rows.empty())
        return;

    const int width = table.getWidth();
    // A table without a usable width gets 0 here, which turns off both percentage needs and the
    // handing out of spare width below.
    const int innerWidth = width >= 1 ? std::max(0, width - table.getPaddingLeft() - table.getPaddingRight()) : 0;

    // The grid: each cell's first column, past cells spanning from above.
    std::vector<std::vector<TableCell>> cellsOfRow(rows.size());
    // For each column, how many rows, counting the current one, are still taken by a cell already
    // placed. A cell with rowspan 2 in column 0 of the first row writes 2 there; the end of that
    // row makes it 1, so the second row's first cell starts at column 1.
    std::vector<int> occupancy;
    int columnCount = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        int c = 0;
        for (const UIWidgetPtr& child : rows[r]->getChildren()) {
            if (child->getDisplay() != DisplayType::TableCell)
                continue;
            UIWidget& cell = *child;
            const auto occupied = [&](int column) { return column < static_cast<int>(occupancy.size()) && occupancy[static_cast<size_t>(column)] != 0; };
            while (occupied(c))
                ++c;
            const int colSpan = readSpanAttribute(cell.getHtmlNode().get(), "colspan");
            int rowSpan = readSpanAttribute(cell.getHtmlNode().get(), "rowspan", "colrows");
            // Looks for enough free columns side by side. After a collision the search resumes
            // past the last taken column: with colspan 2 at column 0 and column 1 taken, the next
            // try starts at column 2. The list is lengthened first so that each index in the span
            // exists.
            for (;;) {
                if (static_cast<int>(occupancy.size()) < c + colSpan)
                    occupancy.resize(static_cast<size_t>(c + colSpan), 0);
                int blocked = -1;
                for (int k = c; k < c + colSpan; ++k)
                    if (occupancy[static_cast<size_t>(k)] != 0)
                        blocked = k;
                if (blocked < 0)
                    break;
                c = blocked + 1;
                while (occupied(c))
                    ++c;
            }
            columnCount = std::max(columnCount, c + colSpan);
            // A span can't reach past the last collected row: rowspan 5 with two rows left becomes
            // 2.
            rowSpan = std::max(1, std::min(rowSpan, static_cast<int>(rows.size() - r)));

            const int horizontalBox =
                cell.getPaddingLeft() + cell.getPaddingRight() + cell.getMarginLeft() + cell.getMarginRight();
            // A negative width means there is no rectangle yet, so the computed size stands in for
            // it, or zero when that is missing too.
            int width = cell.getWidth();
            if (width < 0 && cell.cssWidth().computed >= 0)
                width = cell.cssWidth().computed;
            width = std::max(0, width);
            TableCell entry{&cell, c, colSpan, rowSpan, width + horizontalBox, false, 0};
            // A width given in CSS replaces the measured one and marks the cell's columns as
            // fixed. With an inner width of 400, 25 percent asks for 100 plus the cell's padding
            // and margins.
            if (cell.cssWidth().unit == SizeUnit::Px) {
                entry.widthNeed = cell.cssWidth().value + horizontalBox;
                entry.fixedWidth = true;
            } else if (cell.cssWidth().unit == SizeUnit::Percent && innerWidth > 0) {
                entry.widthNeed = htmlbox::toPixels(innerWidth * cell.cssWidth().value / 100.0) + horizontalBox;
                entry.fixedWidth = true;
            }
            int height = cell.getHeight();
            if (height < 0 && cell.cssHeight().computed >= 0)
                height = cell.cssHeight().computed;
            if (cell.cssHeight().unit == SizeUnit::Px)
                height = cell.cssHeight().value;
            entry.heightNeed = std::max(0, height) + cell.getPaddingBottom() + cell.getPaddingTop();

            cellsOfRow[r].push_back(entry);
            for (int k = c; k < c + colSpan; ++k)
                occupancy[static_cast<size_t>(k)] = std::max(occupancy[static_cast<size_t>(k)], rowSpan);
            c += colSpan;
        }
        // Runs once the row is complete, so that its own cells block each other and only those
        // spanning further stay in the way of the next row.
        for (int& rowsLeft : occupancy)
            if (rowsLeft != 0)
                --rowsLeft;
    }
    if (columnCount == 0)
        return;

    // Column widths from the cells' needs.
    std::vector<int> columnWidths(static_cast<size_t>(columnCount), 0);
    std::set<int> fixedColumns;
    for (const std::vector<TableCell>& cells : cellsOfRow)
        for (const TableCell& cell : cells) {
            const int span = std::min(cell.colSpan, columnCount - cell.column);
            // A spanning cell asks the same share of each column it covers, whatever those columns
            // already have. Each column ends up as wide as its largest share.
            const int share = span == 1 ? cell.widthNeed : ceilDiv(cell.widthNeed, span);
            for (int k = cell.column; k < cell.column + span; ++k) {
                columnWidths[static_cast<size_t>(k)] = std::max(columnWidths[static_cast<size_t>(k)], share);
                if (cell.fixedWidth)
                    fixedColumns.insert(k);
            }
        }

    int total = 0;
    for (int width : columnWidths)
        total += width;
    // Spare width goes to the columns without a fixed width. With 110 to spare and three
    // receivers, each gets 36 and the first two one more, so the sum meets the inner width
    // exactly. Columns that need more than the inner width are not shrunk.
    if (innerWidth > 0 && total < innerWidth) {
        std::vector<int> receivers;
        for (int k = 0; k < columnCount; ++k)
            if (!fixedColumns.contains(k))
                receivers.push_back(k);
        // When every column is fixed, all of them share the spare width.
        if (receivers.empty())
            for (int k = 0; k < columnCount; ++k)
                receivers.push_back(k);
        const int extra = innerWidth - total;
        const int count = static_cast<int>(receivers.size());
        for (int i = 0; i < count; ++i)
            columnWidths[static_cast<size_t>(receivers[static_cast<size_t>(i)])] += extra / count + (i < extra % count ? 1 : 0);
    }
    total = 0;
    for (int width : columnWidths)
        total += width;
    if (table.cssWidth().isAutoLike() && table.getPaddingLeft() + table.getPaddingRight() + total > 0)
        resizeWidth(table, total);

    // Row widths, cell widths and row heights.
    std::vector<int> rowHeights(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r]->cssWidth().isLayoutSized() && total > 0)
            resizeWidth(*rows[r], total);
        for (const TableCell& cell : cellsOfRow[r]) {
            UIWidget& widget = *cell.widget;
            int width = 0;
            for (int k = cell.column; k < std::min(columnCount, cell.column + cell.colSpan); ++k)
                width += columnWidths[static_cast<size_t>(k)];
            // Takes off the margins and padding that were added to the cell's need, so they aren't
            // counted twice. A cell over columns of 80 and 60 with 5 of padding on each side and
            // no margins gets 130.
            int inner = std::max(0, width - widget.getMarginLeft() - widget.getMarginRight());
            inner = std::max(0, inner - widget.getPaddingLeft() - widget.getPaddingRight());
            if (widget.cssWidth().isLayoutSized() && width > 0)
                resizeWidth(widget, inner);
            // A cell spanning rows spreads its need evenly, rounded up: 50 over two rows asks for
            // 25 in each.
            const int per = cell.rowSpan == 1 ? cell.heightNeed : ceilDiv(cell.heightNeed, cell.rowSpan);
            for (size_t k = r; k < r + static_cast<size_t>(cell.rowSpan) && k < rows.size(); ++k)
                rowHeights[k] = std::max(rowHeights[k], per);
        }
    }

    // Waits until all needs are in, because any cell of a row, or one spanning from above, can
    // raise its height. Cells with an automatic height are then stretched to the row: 50 with 4 of
    // padding above and below gives 42.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rowHeights[r] <= 0)
            continue;
        for (const TableCell& cell : cellsOfRow[r])
            if (cell.widget->cssHeight().isAutoLike())
                resizeHeight(*cell.widget, std::max(0, rowHeights[r] - cell.widget->getPaddingBottom() -
                                                           cell.widget->getPaddingTop()));
    }

    std::vector<int> groupHeights(groups.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        UIWidget& row = *rows[r];
        // A row that got no height from its cells counts with its present height, so an empty row
        // with a height of its own still adds to its group.
        int height = rowHeights[r];
        if (row.cssHeight().isAutoLike() && height > 0)
            resizeHeight(row, height);
        else if (height < 1)
            height = currentHeight(row);
        if (groupOfRow[r] != NoGroup)
            groupHeights[groupOfRow[r]] +=
                row.getPaddingBottom() + row.getPaddingTop() + row.getMarginBottom() + row.getMarginTop() + height;
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        UIWidget& group = *groups[g];
        if (group.cssWidth().isLayoutSized() && total > 0)
            resizeWidth(group, total);
        if (group.cssHeight().isAutoLike() && groupHeights[g] > 0)
            resizeHeight(group, groupHeights[g]);
    }
    // Captions take no part in the column widths; they only follow the result.
    if (total > 0)
        for (UIWidget* caption : captions)
            if (caption->cssWidth().isLayoutSized())
                resizeWidth(*caption, total);

    int tableHeight = 0;
    // Sums the children's current heights, so it has to follow the resizing of rows and groups.
    // The comparison relies on the order of the DisplayType values: whatever is declared from
    // Table to TableCaption counts.
    for (const UIWidgetPtr& child : table.getChildren())
        if (child->getDisplay() >= DisplayType::Table && child->getDisplay() <= DisplayType::TableCaption)
            tableHeight += currentHeight(*child) + child->getPaddingBottom() + child->getPaddingTop() +
                           child->getMarginBottom() + child->getMarginTop();
    if (table.cssHeight().isAutoLike() && tableHeight > 0)
        resizeHeight(table, tableHeight);
}

void UITableLayout::distributeColumns()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return;
    UIWidget& table = *parent;
    // A table without a rectangle, or one narrower than its padding, ends up below 1 and is left
    // alone.
    const int inner = table.getWidth() - table.getPaddingLeft() - table.getPaddingRight();
    if (inner < 1)
        return;
    const int n = columnCount(table);
    if (n <= 0)
        return;

    // In fixed, -1 marks a column with no pixel width; in percent and widths, 0 means nothing is
    // set yet.
    std::vector<int> fixed(static_cast<size_t>(n), -1);
    std::vector<int> percent(static_cast<size_t>(n), 0);
    std::vector<int> widths(static_cast<size_t>(n), 0);
    forEachDirectRow(table, [&](const UIWidget& row) {
        size_t k = 0;
        for (const UIWidgetPtr& cell : row.getChildren()) {
            if (cell->getDisplay() != DisplayType::TableCell)
                continue;
            if (k >= static_cast<size_t>(n))
                break;
            const CssSize& width = cell->getCssWidth();
            // The widest cell of a column decides. Pixel widths have the cell's padding added,
            // while percentages are kept as plain numbers until the table's width is applied.
            if (width.unit == SizeUnit::Px && width.value > 0)
                fixed[k] = std::max(fixed[k], width.value + cell->getPaddingLeft() + cell->getPaddingRight());
            else if (width.unit == SizeUnit::Percent && width.value > 0)
                percent[k] = std::max(percent[k], width.value);
            ++k;
        }
    });

    int remaining = inner;
    for (size_t k = 0; k < widths.size(); ++k)
        if (fixed[k] >= 0) {
            widths[k] = fixed[k];
            remaining -= fixed[k];
        }
    // A pixel width wins over a percentage in the same column, as only columns still at 0 are
    // filled. The product is taken in 64 bits so it can't overflow.
    for (size_t k = 0; k < widths.size(); ++k)
        if (percent[k] > 0 && widths[k] == 0) {
            widths[k] = static_cast<int>(std::clamp<int64_t>(int64_t{inner} * percent[k] / 100, 0, htmlbox::MaxLength));
            remaining -= widths[k];
        }
    // The columns still at 0 split what is left. With 401 inside, one column of 100 pixels and one
    // of 25 percent, 201 remain for two open columns, which get 101 and 100. When nothing is left
    // they stay at 0.
    const int open = static_cast<int>(std::count(widths.begin(), widths.end(), 0));
    if (open > 0) {
        const int each = std::max(0, remaining / open);
        int rest = std::max(0, remaining - each * open);
        for (int& width : widths)
            if (width == 0) {
                width = each + (rest > 0 ? 1 : 0);
                rest -= rest > 0 ? 1 : 0;
            }
    }

    int sum = 0;
    for (int width : widths)
        sum += width;
    // Too wide a sum is scaled down, with at least 1 for each column. Widths of 121, 50 and 29 in
    // 100 become 60, 25 and 14, which add up to 99.
    if (sum > inner && sum > 0) {
        const double scale = static_cast<double>(inner) / sum;
        for (int& width : widths)
            width = std::max(1, static_cast<int>(std::floor(width * scale)));
        sum = 0;
        for (int width : widths)
            sum += width;
        // Evens out the rounding by one unit a column from the left, so the 60 above becomes 61. A
        // negative difference comes from the minimum of 1, and with more columns than units the
        // sum can stay above the inner width.
        const int d = inner - sum;
        for (size_t k = 0; k < widths.size() && k < static_cast<size_t>(std::abs(d)); ++k)
            widths[k] = d > 0 ? widths[k] + 1 : std::max(1, widths[k] - 1);
    }

    // Visits cells by the same index as the gathering pass, so each gets the width its column was
    // given. The width is set without the htmlbox::record() call that resizeWidth() makes.
    forEachDirectRow(table, [&](const UIWidget& row) {
        size_t i = 0;
        for (const UIWidgetPtr& cell : row.getChildren()) {
            if (cell->getDisplay() != DisplayType::TableCell)
                continue;
            if (i >= widths.size())
                break;
            cell->setWidth(std::max(0, widths[i] - cell->getPaddingLeft() - cell->getPaddingRight()));
            ++i;
        }
    });
}

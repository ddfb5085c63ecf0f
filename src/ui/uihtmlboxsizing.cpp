/*
 * Resolves the CSS sizes of HTML boxes to pixels and places the absolute ones. updateHtmlLayout
 * leads: a text takes its parent's width, other boxes get stale sizes from a reference box,
 * absolute boxes are then placed by their insets, and last the children are measured or handed to
 * the flex or table layout. Measuring goes up from the children, while applyContainingSize passes
 * a changed size down to them. Both share the dirty flag, computed extent and generation of each
 * CssSize, which keep a size from being resolved again within one pass.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "dom/htmlnode.h"
#include "stdext/string.h"
#include "ui/uiflexlayout.h"
#include "ui/uihtmlbox.h"
#include "ui/uihtmlupdates.h"
#include "ui/uitablelayout.h"
#include "ui/uiwidget.h"

int htmlbox::readLength(std::string_view text)
{
    // Clamped before the narrowing, so a huge number cannot wrap: "5000000px" reads as 1000000.
    return static_cast<int>(std::clamp(stdext::to_number(text), -MaxLength, MaxLength));
}

int htmlbox::toPixels(double value)
{
    // Tested first, because a clamp lets NaN through and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double Limit = 1 << 30;
    return static_cast<int>(std::round(std::clamp(value, -Limit, Limit)));
}

bool htmlbox::isStale(const CssSize& size)
{
    // Pixel sizes are never stale. For the other units a matching generation means the size was
    // already computed in this pass, even if something has set the dirty flag again.
    return size.dirty &&
           (size.unit == SizeUnit::Auto || size.unit == SizeUnit::FitContent || size.unit == SizeUnit::Percent) &&
           size.generation != static_cast<int32_t>(htmlLayoutGeneration());
}

void htmlbox::record(CssSize& size, int extent)
{
    size.computed = extent;
    size.generation = static_cast<int32_t>(htmlLayoutGeneration());
    size.dirty = false;
}

void htmlbox::markDirty(CssSize& size)
{
    // The stamp goes too: with only the flag set, a size recorded earlier in this pass would keep
    // its generation and isStale would still answer false.
    size.dirty = true;
    size.generation = 0;
}

bool htmlbox::inheritsText(const UIWidget& widget)
{
    const auto& node = widget.getHtmlNode();
    return node && (node->getType() == HtmlNodeType::Text || node->getStyle("inherit-text") == "true");
}

bool htmlbox::sizedByContainer(const UIWidget& widget)
{
    const SizeUnit width = widget.getCssWidth().unit;
    return width == SizeUnit::Auto || width == SizeUnit::Percent || widget.getCssHeight().unit == SizeUnit::Percent;
}

bool htmlbox::placedByContainer(const UIWidget& widget)
{
    return widget.getPositionType() == PositionType::Absolute || inheritsText(widget);
}

namespace
{
    // Children that stack below each other in a block container.
    bool stacks(DisplayType display)
    {
        // A display missing from this list shares a line with its neighbours, so a new block-like
        // display must be added here to stack.
        switch (display) {
        case DisplayType::Block:
        case DisplayType::Flex:
        case DisplayType::Grid:
        case DisplayType::Table:
        case DisplayType::TableRowGroup:
        case DisplayType::TableHeaderGroup:
        case DisplayType::TableFooterGroup:
        case DisplayType::TableRow:
        case DisplayType::TableCaption:
        case DisplayType::ListItem:
            return true;
        default:
            return false;
        }
    }

    // Percentages are of the reference extent, so 25% of 200 is 50. An inset in another unit
    // counts as 0.
    int resolveInset(const Inset& inset, int reference)
    {
        if (inset.unit == SizeUnit::Px)
            return inset.value;
        if (inset.unit == SizeUnit::Percent)
            return htmlbox::toPixels(inset.value / 100.0 * reference);
        return 0;
    }
}

// For an absolute box this is the nearest ancestor whose position is not static, and null when
// there is none, so callers have to test the result.
UIWidgetPtr UIWidget::getContainingBlock() const
{
    UIWidgetPtr block = getParent();
    if (css().position != PositionType::Absolute)
        return block;
    while (block && block->css().position == PositionType::Static)
        block = block->getParent();
    return block;
}

// Adds up the children as lines and stacked boxes. The width is raised to the widest line but the
// height is added to, so callers pass both as 0. The results leave out this widget's own paddings,
// while its stale sizes are set here with them.
void UIWidget::measureHtmlContent(int& width, int& height)
{
    const bool flex = isFlexContainer();
    const bool rowFlex = flex && !cssbox::isColumnDirection(css().flexDirection);
    const bool columnFlex = flex && !rowFlex;
    const int columnGap = std::max(0, css().columnGap);
    const int rowGap = std::max(0, css().rowGap);

    int maxWidth = 0;
    int total = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    int measured = 0;
    // An empty line adds nothing, so this may be called before every stacked child whether or not
    // a line is open.
    const auto closeLine = [&] {
        if (lineWidth > 0 || lineHeight > 0) {
            total += lineHeight;
            maxWidth = std::max(maxWidth, lineWidth);
        }
        lineWidth = lineHeight = 0;
    };

    for (const UIWidgetPtr& child : m_children) {
        // Floats and absolute boxes add nothing to the content's extent.
        if (child->css().floating != FloatType::None || child->css().position == PositionType::Absolute)
            continue;
        // A text node is laid out first so that the extents read below are its current ones.
        if (child->m_htmlNode && child->m_htmlNode->getType() == HtmlNodeType::Text)
            child->updateHtmlLayout();

        // Known means that the size has an extent or a computed value and is not stale. A negative
        // computed value stands for none.
        const bool widthKnown = (child->getWidth() >= 1 || child->css().width.computed >= 0) && !htmlbox::isStale(child->css().width);
        const bool heightKnown = (child->getHeight() >= 1 || child->css().height.computed >= 0) && !htmlbox::isStale(child->css().height);
        const DisplayType display = child->css().display;
        int cw = 0;
        int ch = 0;
        // The last test relies on the order of the enumerators: moving or inserting one around
        // TableCaption changes which children skip the measure.
        if (widthKnown && heightKnown &&
            (display == DisplayType::None || display == DisplayType::Block || display > DisplayType::TableCaption)) {
            // Known size: the child's own extents below serve.
        } else if (!child->m_children.empty()) {
            // The unit is fit-content just for the nested measure, which makes inherited texts
            // take their own width instead of the child's. Putting the whole copy back also drops
            // any computed width, stamp or flag recorded meanwhile, though the widget keeps the
            // width it was given.
            const CssSize saved = child->css().width;
            child->editCss().width.unit = SizeUnit::FitContent;
            child->measureHtmlContent(cw, ch);
            child->editCss().width = saved;
            // Its texts took their own widths for the measure: a child that
            // does not fit its content gives them its width back.
            if (saved.unit != SizeUnit::FitContent)
                for (const UIWidgetPtr& text : child->m_children)
                    if (text->hasProp(PropTextHorizontalAutoResize) && htmlbox::inheritsText(*text))
                        text->layOutInheritedText(*child);
            // A flex child still in the middle of its own layout is not entered again.
            if (child->isFlexContainer() && !UIFlexLayout::isLayingOut(*child))
                UIFlexLayout::layOut(*child);
            cw = std::max(cw, child->getWidth());
            ch = std::max(ch, child->getHeight());
        } else {
            const Size text = child->getTextSize();
            cw = text.width();
            ch = text.height();
        }

        // The larger of extent and content wins, so a width of 50 with content of 80 counts as 80.
        // Without an extent the computed width serves, and the content only if that is negative.
        int usedWidth = child->getWidth();
        if (usedWidth >= 1)
            usedWidth = cw > usedWidth ? cw : usedWidth;
        else
            usedWidth = child->css().width.computed >= 0 ? child->css().width.computed : cw;
        int usedHeight = child->getHeight();
        if (usedHeight >= 1)
            usedHeight = ch > usedHeight ? ch : usedHeight;
        else
            usedHeight = child->css().height.computed >= 0 ? child->css().height.computed : ch;
        // Negative margins may outweigh the extent: 20 wide with margins of -30 counts as 0, not
        // -10.
        const int outerWidth = std::max(0, child->m_marginLeft + child->m_marginRight + usedWidth);
        const int outerHeight = std::max(0, child->m_marginTop + child->m_marginBottom + usedHeight);

        // In a flex container the direction alone decides and the child's display is ignored;
        // elsewhere the display decides.
        if (flex ? columnFlex : stacks(display)) {
            closeLine();
            // Gaps go between children only: three of height 10 with a gap of 5 make 40.
            if (columnFlex && measured > 0)
                total += rowGap;
            total += outerHeight;
            maxWidth = std::max(maxWidth, outerWidth);
        } else {
            if (rowFlex && measured > 0)
                lineWidth += columnGap;
            lineWidth += outerWidth;
            lineHeight = std::max(lineHeight, outerHeight);
        }
        ++measured;
    }
    // The last line is still open when the children end on one that does not stack.
    closeLine();
    width = std::max(width, maxWidth);
    height += total;

    // Only stale sizes are written, so one resolved earlier in the pass stands. The extent is read
    // back after setting, and the record holds what the widget really has.
    if (htmlbox::isStale(css().width)) {
        setWidth(std::max(0, m_paddingLeft + m_paddingRight + maxWidth));
        htmlbox::record(editCss().width, getWidth());
    }
    if (htmlbox::isStale(css().height)) {
        setHeight(std::max(0, m_paddingTop + m_paddingBottom + total));
        htmlbox::record(editCss().height, getHeight());
    }
}

// More than a query: the measure may lay out children and set stale sizes, this widget's included.
// The result is without paddings, which callers add.
int htmlbox::measureContentWidth(UIWidget& widget)
{
    int width = 0;
    int height = 0;
    widget.measureHtmlContent(width, height);
    return std::max(0, width);
}

int htmlbox::measureContentHeight(UIWidget& widget)
{
    int width = 0;
    int height = 0;
    widget.measureHtmlContent(width, height);
    return std::max(0, height);
}

// Resolves percentage and auto sizes against the space offered; a negative extent means that axis
// is not offered and stays as it is. Returns whether this widget's size changed, and only then
// goes on to the children.
bool UIWidget::applyContainingSize(int availableWidth, int availableHeight)
{
    const UIWidgetPtr parent = getParent();
    const bool inFlex = parent && parent->isFlexContainer() && css().position != PositionType::Absolute;
    const int32_t generation = static_cast<int32_t>(htmlLayoutGeneration());

    bool changed = false;
    // Half of an available 300 is 150. The size is recorded even if it did not change, so it is
    // not resolved twice in a pass.
    if (availableWidth >= 0 && css().width.unit == SizeUnit::Percent && htmlbox::isStale(css().width)) {
        changed = setWidth(htmlbox::toPixels(css().width.value / 100.0 * availableWidth)) || changed;
        htmlbox::record(editCss().width, getWidth());
    } else if (availableWidth >= 0 && !inFlex && css().width.unit == SizeUnit::Auto &&
               (cssbox::isBlockDisplay(css().display) || (css().width.dirty && css().width.generation != generation))) {
        changed = setWidth(availableWidth) || changed;
        htmlbox::record(editCss().width, getWidth());
    }
    // The setter stands left of the || so that it runs even when the width has already changed.
    if (availableHeight >= 0 && css().height.unit == SizeUnit::Percent && htmlbox::isStale(css().height)) {
        changed = setHeight(htmlbox::toPixels(css().height.value / 100.0 * availableHeight)) || changed;
        htmlbox::record(editCss().height, getHeight());
    }
    // Stopping at an unchanged box keeps the cascade to the branches that a resize reaches.
    if (!changed || isFlexContainer())
        return changed;

    // Children are offered the inside of the box, held at 0 when the paddings exceed it.
    const int innerWidth = std::max(0, getWidth() - m_paddingLeft - m_paddingRight);
    const int innerHeight = std::max(0, getHeight() - m_paddingTop - m_paddingBottom);
    for (const UIWidgetPtr& child : m_children) {
        if (htmlbox::sizedByContainer(*child)) {
            // The cascade stops at a flex container, and nothing else runs
            // the layout that places its items in the new width.
            if (child->applyContainingSize(innerWidth, innerHeight) && child->isFlexContainer())
                child->scheduleHtmlUpdate(PendingHtmlLayout);
        } else if (htmlbox::placedByContainer(*child)) {
            // These keep their own size units, but their text width or place is worked out from
            // another box, so their own layout has to run again.
            child->scheduleHtmlUpdate(PendingHtmlLayout);
        }
    }
    return true;
}

// The order matters: the box's size first, then an absolute box's place, then its children, since
// each step reads what the one before has set.
void UIWidget::updateHtmlLayout()
{
    const UIWidgetPtr parent = getParent();
    if (!m_htmlLayoutEnabled || !parent)
        return;

    // A text node, or an element that shows its node's text, takes its
    // parent's width (or its own text's, in a fit-content parent). Wrapped
    // to another height across the parent, the boxes that fit their
    // content measure it again.
    if (htmlbox::inheritsText(*this)) {
        if (layOutInheritedText(*parent) && parent->css().width.unit != SizeUnit::FitContent)
            refreshHtmlAutoSize(false);
        return;
    }

    const bool absolute = css().position == PositionType::Absolute;
    const bool inFlex = !absolute && parent->isFlexContainer();
    const bool inColumnFlex = inFlex && cssbox::isColumnDirection(parent->css().flexDirection);
    const bool parentBusy = UIFlexLayout::isLayingOut(*parent);
    const int32_t generation = static_cast<int32_t>(htmlLayoutGeneration());
    // Two cases need a width: an auto-like item whose flex container is being laid out and which
    // has no usable width yet, and an auto or percentage width not yet computed in this pass.
    const bool needWidth =
        (inFlex && parentBusy && css().width.isAutoLike() &&
         (css().width.dirty || css().width.computed < 0 || getWidth() < 1)) ||
        (css().width.dirty && (css().width.unit == SizeUnit::Auto || css().width.unit == SizeUnit::Percent) &&
         css().width.generation != generation);
    // As for the width, except that an auto-like height counts only in a column container;
    // otherwise just percentages depend on the reference.
    const bool needHeight =
        (inColumnFlex && parentBusy && css().height.isAutoLike() &&
         (css().height.dirty || css().height.computed < 0 || getHeight() < 1)) ||
        (css().height.dirty && css().height.unit == SizeUnit::Percent && css().height.generation != generation);

    if (needWidth || needHeight) {
        // Climbs as getContainingBlock does. If no ancestor is positioned the reference ends up
        // null and the sizing is skipped.
        UIWidgetPtr reference = parent;
        if (absolute)
            while (reference && reference->css().position == PositionType::Static)
                reference = reference->getParent();
        if (reference)
            sizeFromReference(*reference);
    }

    if (absolute) {
        const UIWidgetPtr block = getContainingBlock();
        if (!block)
            return;
        // Insets are resolved against the block's extents, so it is brought up to date first,
        // unless it is in its own flex layout, which may be what led here.
        if (!UIFlexLayout::isLayingOut(*block))
            block->updateHtmlLayout();
        placeAbsolutely(*block);
    }

    if (!m_children.empty()) {
        // Flex containers are left out, as their own layout runs just below.
        if (!isFlexContainer() &&
            ((css().width.dirty && css().width.unit == SizeUnit::FitContent && css().width.generation != generation) ||
             (css().height.dirty && css().height.unit == SizeUnit::FitContent && css().height.generation != generation))) {
            int width = 0;
            int height = 0;
            measureHtmlContent(width, height);
        }
        if (isFlexContainer()) {
            UIFlexLayout::layOut(*this);
        } else if (css().display == DisplayType::Table) {
            UITableLayout::layOut(*this);
            UITableLayout::distributeColumns(*this);
            return;
        } else if (cssbox::isTablePart(css().display)) {
            // A part's size depends on the whole table, so the nearest enclosing table is laid out
            // in its place.
            for (UIWidgetPtr table = parent; table; table = table->getParent())
                if (table->css().display == DisplayType::Table) {
                    UITableLayout::layOut(*table);
                    break;
                }
            return;
        } else {
            return;
        }
    }
    // Reached by flex containers and by boxes without children. The other branches return earlier
    // and leave both flags as they stand.
    editCss().width.dirty = false;
    editCss().height.dirty = false;
}

// In a fit-content parent the text sets its own width; otherwise it wraps across the parent's. The
// result tells whether updating the text changed the height, which the caller uses to refresh
// boxes that fit their content.
bool UIWidget::layOutInheritedText(const UIWidget& parent)
{
    setProp(PropTextVerticalAutoResize, true);
    const bool fit = parent.css().width.unit == SizeUnit::FitContent;
    setProp(PropTextHorizontalAutoResize, fit);
    const int width = fit ? getTextSize().width() : parent.getWidth();
    if (width != getWidth())
        setWidth(width);
    const int height = getHeight();
    updateText();
    return getHeight() != height;
}

// Auto-like sizes under a flex reference come from the box's own content; the rest come from the
// reference's extent through applyContainingSize. An axis settled by content keeps its available
// extent at -1, so that call leaves it alone.
void UIWidget::sizeFromReference(UIWidget& reference)
{
    const bool absolute = css().position == PositionType::Absolute;
    int availableWidth = -1;
    int availableHeight = -1;
    // The reference's extent, less its paddings for a box in its flow.
    const auto available = [absolute](int extent, int paddings) {
        // With paddings of 10 on both sides, an extent of 200 offers 180 to a box in flow and 200
        // to an absolute one. A negative extent passes unchanged.
        return extent >= 0 && !absolute ? extent - paddings : extent;
    };

    if (reference.isFlexContainer() && css().width.isAutoLike()) {
        const SizeUnit unit = css().width.unit;
        // Marked dirty and turned to fit-content so that the measure treats the width as stale and
        // sizes it by the content. settleMeasuredSize puts the saved unit back.
        htmlbox::markDirty(editCss().width);
        editCss().width.unit = SizeUnit::FitContent;
        settleMeasuredSize(true, unit, std::max(0, m_paddingLeft + m_paddingRight + htmlbox::measureContentWidth(*this)));
    } else {
        availableWidth = available(reference.getWidth(), reference.m_paddingLeft + reference.m_paddingRight);
    }

    if (reference.isFlexContainer() && cssbox::isColumnDirection(reference.css().flexDirection) && css().height.isAutoLike()) {
        const SizeUnit unit = css().height.unit;
        htmlbox::markDirty(editCss().height);
        editCss().height.unit = SizeUnit::FitContent;
        int height = 0;
        if (isFlexContainer()) {
            const bool column = cssbox::isColumnDirection(css().flexDirection);
            // Adding up the items is enough for a column, a row that does not wrap, or a box
            // without a width. The lines of a wrapping row depend on its width, so that case needs
            // the real layout.
            if (column || css().flexWrap == FlexWrap::NoWrap || getWidth() < 1) {
                int count = 0;
                for (const UIWidgetPtr& child : m_children) {
                    if (child->css().position == PositionType::Absolute || child->css().display == DisplayType::None)
                        continue;
                    const int outer = std::max(0, child->getHeight()) + child->m_marginTop + child->m_marginBottom;
                    // Items of 20 and 30 with a row gap of 5 make 55 in a column, gap added below,
                    // and 30 in a row.
                    height = column ? height + outer : std::max(height, outer);
                    ++count;
                }
                if (column && count > 1)
                    height += css().rowGap * (count - 1);
                height = std::max(0, height + m_paddingTop + m_paddingBottom);
            } else {
                UIFlexLayout::layOut(*this);
                height = getHeight();
            }
            // A measure that finds nothing does not collapse a box that already has a height.
            if (height < 1 && getHeight() > 0)
                height = getHeight();
        } else {
            height = std::max(0, m_paddingTop + m_paddingBottom + htmlbox::measureContentHeight(*this));
        }
        settleMeasuredSize(false, unit, height);
    } else {
        availableHeight = available(reference.getHeight(), reference.m_paddingTop + reference.m_paddingBottom);
    }

    if (availableWidth >= 0 || availableHeight >= 0)
        applyContainingSize(availableWidth, availableHeight);
}

// Ends a measurement made under a borrowed fit-content unit: applies the extent, restores the
// caller's unit and records the result. An extent below 1 falls back to the widget's own text plus
// paddings, if it has any.
void UIWidget::settleMeasuredSize(bool isWidth, SizeUnit unit, int extent)
{
    const int paddings = isWidth ? m_paddingLeft + m_paddingRight : m_paddingTop + m_paddingBottom;
    if (extent < 1 && !m_text.empty()) {
        const Size text = getTextSize();
        extent = std::max(0, (isWidth ? text.width() : text.height()) + paddings);
    }
    // A pixel of difference is left alone: no flicker between neighbours.
    if (std::abs(extent - (isWidth ? getWidth() : getHeight())) > 1) {
        if (isWidth)
            setWidth(extent);
        else
            setHeight(extent);
    }
    // Recorded from the widget, not from the argument: a measured 101 over a current 100 is left
    // alone and recorded as 100.
    CssSize& size = isWidth ? editCss().width : editCss().height;
    size.unit = unit;
    htmlbox::record(size, isWidth ? getWidth() : getHeight());
}

namespace
{
    // One axis of an absolute box: its size and the offsets from the
    // containing block's two edges.
    struct AbsoluteAxis
    {
        int blockSize;      // the containing block's extent, cw or ch
        int outerSize;      // the extent with its paddings, outerW or outerH
        int startPadding;   // pl or pt
        int endPadding;     // pr or pb
        Inset startInset;
        Inset endInset;
        int startMargin;
        int endMargin;
        // Either limit counts only from 1 up; lower values mean no limit.
        int minimum;
        int maximum;
    };

    // Offsets from the block's two edges, 0 on a side whose inset is not set.
    struct AxisResult
    {
        int start;
        int end;
    };

    // `size` is the current extent; `measure` gives the content's extent
    // and `setSize` applies (and records) a new one.
    template<typename Measure, typename SetSize>
    AxisResult solveAxis(const AbsoluteAxis& axis, bool sizeAuto, int& size, Measure measure, SetSize setSize)
    {
        const bool startSet = axis.startInset.isSet();
        const bool endSet = axis.endInset.isSet();
        // A side without an inset starts from the block's padding there.
        int start = startSet ? resolveInset(axis.startInset, axis.blockSize) : axis.startPadding;
        int end = endSet ? resolveInset(axis.endInset, axis.blockSize) : axis.endPadding;
        const int margins = axis.startMargin + axis.endMargin;

        if (startSet && endSet) {
            // With a block of 200, insets of 10 and 20 and margins of 5 each, an auto size becomes
            // 160. A fixed size of 100 keeps the start inset, and the end grows to 80.
            if (sizeAuto)
                size = setSize(std::max(0, axis.blockSize - end - start - margins));
            else
                end = axis.blockSize - size - start - margins;
        } else {
            // Without both insets nothing stretches the box, so an auto size comes from its
            // content.
            if (sizeAuto)
                size = setSize(std::max(0, measure()));
            if (!startSet && !endSet)
                end = axis.outerSize - size - margins - axis.startPadding;
            else if (startSet)
                end = axis.blockSize - start - size - margins;
            else
                start = axis.blockSize - end - size - margins;
        }

        if (axis.minimum >= 1 || axis.maximum > 0) {
            int clamped = size;
            if (axis.minimum >= 1)
                clamped = std::max(clamped, axis.minimum);
            if (axis.maximum > 0)
                clamped = std::min(clamped, axis.maximum);
            // A limited size no longer matches the offsets, so one is worked out again: insets of
            // 10 and 20 in a block of 200 give 170, and a maximum of 100 moves the end to 90 when
            // there are no margins.
            if (clamped != size) {
                size = setSize(clamped);
                const int reference = (startSet || endSet) ? axis.blockSize : axis.outerSize;
                if (!startSet)
                    start = reference - size - margins - end;
                else
                    end = reference - size - margins - start;
            }
        }
        // Only sides with an inset hand back an offset, and never a negative one.
        return {startSet ? std::max(0, start) : 0, endSet ? std::max(0, end) : 0};
    }
}

// Solves the horizontal axis before the vertical one, so the content measured for an auto height
// already lies in the final width.
void UIWidget::placeAbsolutely(UIWidget& block)
{
    const int cw = std::max(0, block.getWidth());
    const int ch = std::max(0, block.getHeight());
    const AbsoluteAxis horizontal{cw, std::max(0, cw + block.m_paddingLeft + block.m_paddingRight),
                                  block.m_paddingLeft, block.m_paddingRight, css().insetLeft, css().insetRight,
                                  m_marginLeft, m_marginRight, m_minSize.width(), m_maxSize.width()};
    const AbsoluteAxis vertical{ch, std::max(0, ch + block.m_paddingTop + block.m_paddingBottom),
                                block.m_paddingTop, block.m_paddingBottom, css().insetTop, css().insetBottom,
                                m_marginTop, m_marginBottom, m_minSize.height(), m_maxSize.height()};

    // A negative extent means the widget has none yet, so the computed one stands in.
    int width = getWidth() < 0 ? css().width.computed : getWidth();
    const AxisResult x = solveAxis(
        horizontal, css().width.isAutoLike(), width,
        [this] { return htmlbox::measureContentWidth(*this) + m_paddingLeft + m_paddingRight; },
        [this](int value) {
            // The extent is read back so that the solver goes on with what the widget holds, not
            // with what it asked for.
            setWidth(value);
            htmlbox::record(editCss().width, getWidth());
            return getWidth();
        });
    int height = getHeight() < 0 ? css().height.computed : getHeight();
    const AxisResult y = solveAxis(
        vertical, css().height.isAutoLike(), height,
        [this] { return htmlbox::measureContentHeight(*this) + m_paddingTop + m_paddingBottom; },
        [this](int value) {
            setHeight(value);
            htmlbox::record(editCss().height, getHeight());
            return getHeight();
        });
    // The offsets of the insets given; the CSS margins stay as they are,
    // so a second pass solves the same box. The anchors read them: new
    // ones (percentages of a resized block) move the box.
    const HtmlOffsets offsets{y.start, x.end, y.end, x.start};
    // The exchange stores the new offsets and returns the old ones. The parent's layout is updated
    // only if they differ, so a repeated pass over an unchanged box ends here.
    if (std::exchange(editCss().offsets, offsets) != offsets)
        updateParentLayout();
}

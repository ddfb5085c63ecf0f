/*
 * Computes the pixel offsets that the anchor layout applies to a hooked point when it places an
 * HTML widget. lineOf() looks first at the inline siblings after the widget, and its result feeds
 * topOffset() and horizontalCenterOffset(); the other edges need only the widget and what it
 * hooks. Left and top offsets are added to the point while right and bottom ones are subtracted,
 * so a positive value moves the edge inwards. Nothing is moved or stored here.
 */
#include "ui/uianchorhtml.h"

#include <algorithm>

#include "ui/uicss.h"
#include "ui/uiwidget.h"

namespace
{
    bool isInline(const UIWidget& w)
    {
        return w.getDisplay() == DisplayType::Inline || w.getDisplay() == DisplayType::InlineBlock;
    }

    bool isPositioned(const UIWidget& w)
    {
        return w.getPositionType() == PositionType::Absolute || w.getPositionType() == PositionType::Relative;
    }

    // The CSS inset of an edge; an unset one for the centre lines.
    const Inset& insetOf(const UIWidget& w, Fw::AnchorEdge edge)
    {
        // Static, because the function hands out a reference that must outlive the call.
        static constexpr Inset Unset{};
        switch (edge) {
            case Fw::AnchorTop: return w.getInsetTop();
            case Fw::AnchorBottom: return w.getInsetBottom();
            case Fw::AnchorLeft: return w.getInsetLeft();
            case Fw::AnchorRight: return w.getInsetRight();
            default: return Unset;
        }
    }

    // Adjoining margins of two blocks collapse into the larger.
    int collapseMargins(int own, int other)
    {
        // Margins of 10 and 6 leave a gap of 10. If either is zero or negative they are summed
        // instead, so 10 and -4 leave 6.
        return own > 0 && other > 0 ? std::max(own, other) : own + other;
    }

    // An inset as a number of pixels: an absolute box's offsets were
    // solved by its box sizing, a relative one's are the inset itself.
    int insetNumber(const UIWidget& w, Fw::AnchorEdge edge)
    {
        if (w.getPositionType() == PositionType::Absolute) {
            const HtmlOffsets& offsets = w.getHtmlOffsets();
            switch (edge) {
                case Fw::AnchorTop: return offsets.top;
                case Fw::AnchorBottom: return offsets.bottom;
                case Fw::AnchorLeft: return offsets.left;
                case Fw::AnchorRight: return offsets.right;
                default: return 0;
            }
        }
        return insetOf(w, edge).value;
    }

    int lineHeight(const UIWidget& w)
    {
        return std::max(0, w.getCssLineHeight().computed);
    }
}

anchorhtml::Line anchorhtml::lineOf(const UIWidget& widget, const UIWidget& parent)
{
    Line line;
    if (!isInline(widget))
        return line;
    const UIWidgetPtr prev = widget.getPrevWidget();
    // A line begins at the first child or right after a block.
    const bool startsLine = !prev || prev->getDisplay() == DisplayType::Block;
    if (startsLine && widget.getDisplay() == DisplayType::InlineBlock)
        line.top = widget.getMarginTop();
    // Only the first inline widget of a run is shifted for centring; those after it get no shift
    // of their own.
    const bool centred = (parent.getTextAlign() == Fw::AlignCenter ||
                          parent.getJustifyItems() == JustifyItemsType::Center) &&
                         (!prev || !isInline(*prev));
    // The shift gathers what the run holds besides the first widget's own width. With paddings of
    // 4 and 4 here and one follower of width 50 with left margin 6 and no padding, it is 4 + 56 =
    // 60, and horizontalCenterOffset() then moves the first widget 30 to the left, which makes
    // room for the follower.
    if (centred)
        line.shift = (widget.getPaddingLeft() + widget.getPaddingRight()) / 2;
    if (!startsLine && !centred)
        return line;

    // The rest of the line: the inline siblings that follow in the flow.
    for (UIWidgetPtr next = widget.getNextWidget();
         next && next->isHtmlLayoutEnabled() && next->getPositionType() != PositionType::Absolute && isInline(*next);
         next = next->getNextWidget()) {
        if (centred)
            line.shift += next->getPaddingLeft() + next->getPaddingRight() + next->getMarginLeft() + next->getWidth();
        // The inline blocks of a line share the largest top margin among them, so that they start
        // at the same height.
        if (startsLine && next->getDisplay() == DisplayType::InlineBlock)
            line.top = std::max(line.top, next->getMarginTop());
    }
    return line;
}

int anchorhtml::horizontalCenterOffset(const UIWidget& widget, const Line& line)
{
    if (line.shift > 0)
        return -(line.shift / 2);
    return widget.getMarginLeft() - widget.getMarginRight();
}

int anchorhtml::leftOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef, bool crossEdge)
{
    int offset = widget.getMarginLeft();
    // Side margins of inline neighbours add up and do not collapse: 4 and 3 leave 7.
    if (!hookedIsRef && isInline(hooked))
        offset += hooked.getMarginRight();
    if (isPositioned(widget)) {
        // Taking the hooked widget's padding off lets the inset count from outside it: a padding
        // of 8 and an inset of 20 give 12.
        if (widget.getInsetLeft().isSet())
            offset -= hooked.getPaddingLeft();
        offset += insetNumber(widget, Fw::AnchorLeft);
    }
    // Rectangles include their last pixel, so a left edge hooked to a right edge at 9 has to start
    // at 10.
    return crossEdge ? offset + 1 : offset;
}

int anchorhtml::rightOffset(const UIWidget& widget, const UIWidget& hooked)
{
    int offset = widget.getMarginRight();
    if (widget.getPositionType() == PositionType::Absolute) {
        // Its own offset, also beside a left one: the box between the two
        // keeps the width its box sizing gave it.
        if (widget.getInsetRight().isSet())
            offset -= hooked.getPaddingRight();
        offset += insetNumber(widget, Fw::AnchorRight);
    } else if (widget.getPositionType() == PositionType::Relative && !widget.getInsetLeft().isSet()) {
        // For a relative widget the left inset wins: the right one counts only when left is unset.
        offset += insetNumber(widget, Fw::AnchorRight);
    }
    return offset;
}

int anchorhtml::topOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef, bool crossEdge,
                          const Line& line)
{
    int offset = widget.getMarginTop();
    if (!hookedIsRef) {
        if (isInline(widget)) {
            // Inline widgets take the line's shared top instead of their own margin; floats and
            // blocks keep theirs and settle it against the sibling's.
            offset = line.top;
        } else if (widget.getFloat() != FloatType::None) {
            offset -= hooked.getMarginTop();
        } else if (hooked.getDisplay() == DisplayType::Block) {
            offset = collapseMargins(widget.getMarginTop(), hooked.getMarginBottom());
        }
        // A relatively moved sibling is followed as if it had not moved.
        if (hooked.getPositionType() == PositionType::Relative)
            offset -= insetNumber(hooked, Fw::AnchorTop);
    } else if (isInline(widget)) {
        offset = line.top;
    }
    // Neighbours of unequal line height are offset by the difference: 20 next to 14 goes 6 further
    // down.
    if (isInline(widget))
        offset += lineHeight(widget) - lineHeight(hooked);
    if (isPositioned(widget)) {
        if (widget.getInsetTop().isSet())
            offset -= hooked.getPaddingTop();
        offset += insetNumber(widget, Fw::AnchorTop);
    }
    return crossEdge ? offset + 1 : offset;
}

int anchorhtml::bottomOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef)
{
    int offset = widget.getMarginBottom();
    if (!hookedIsRef) {
        if (widget.getFloat() != FloatType::None) {
            offset -= hooked.getMarginBottom();
        } else if (widget.getDisplay() == DisplayType::Inline) {
            // A plain inline widget ignores its bottom margin beside a sibling; an inline block
            // keeps it.
            offset = 0;
        } else if (hooked.getDisplay() == DisplayType::Block) {
            offset = collapseMargins(offset, hooked.getMarginTop());
        }
        if (hooked.getPositionType() == PositionType::Relative)
            offset += insetNumber(hooked, Fw::AnchorBottom);
    }
    if (widget.getPositionType() == PositionType::Absolute) {
        if (widget.getInsetBottom().isSet())
            offset -= hooked.getPaddingBottom();
        offset += insetNumber(widget, Fw::AnchorBottom);
    } else if (widget.getPositionType() == PositionType::Relative && !widget.getInsetTop().isSet()) {
        // As on the horizontal axis, a relative widget's top inset takes precedence over the
        // bottom one.
        offset += insetNumber(widget, Fw::AnchorBottom);
    }
    return offset;
}

bool anchorhtml::usesContainingBlock(const UIWidget& widget, Fw::AnchorEdge edge)
{
    // Centre edges have no inset of their own, so they stay with the parent.
    return insetOf(widget, edge).isSet();
}

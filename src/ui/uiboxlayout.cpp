#include "ui/uiboxlayout.h"

#include <algorithm>

#include "kzml/kzmlnode.h"
#include "ui/uiwidget.h"

void UIBoxLayout::applyStyle(const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(static_cast<int8_t>(node->value<int>()));
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

namespace
{
    // One axis of a rectangle or of a widget's margins.
    struct Axis
    {
        bool vertical;

        int start(const Rect& r) const { return vertical ? r.top() : r.left(); }
        int end(const Rect& r) const { return vertical ? r.bottom() : r.right(); }
        int extent(const Rect& r) const { return vertical ? r.height() : r.width(); }
        int leadingMargin(const UIWidget& w) const { return vertical ? w.getMarginTop() : w.getMarginLeft(); }
        int trailingMargin(const UIWidget& w) const { return vertical ? w.getMarginBottom() : w.getMarginRight(); }
        Axis cross() const { return {!vertical}; }
    };

    // Where a fixed-size child starts on the cross axis: by its text
    // alignment, centred when that names neither start nor (for rows) end.
    int fixedCrossStart(const UIWidget& child, const Rect& area, Axis cross, int size)
    {
        const int m1 = cross.leadingMargin(child);
        const int m2 = cross.trailingMargin(child);
        const int align = child.getTextAlign();
        const int first = cross.start(area);
        // Columns (a vertical layout's cross axis is x) know left but not
        // right; rows know top and bottom.
        if (align & (cross.vertical ? Fw::AlignTop : Fw::AlignLeft))
            return first + m1;
        if (cross.vertical && (align & Fw::AlignBottom))
            return std::max(first, cross.end(area) - size - m2);
        return std::max(first, first + (cross.extent(area) - size - m1 - m2) / 2);
    }
}

bool UIBoxLayout::placeChildren(bool vertical, bool reverse)
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;

    const Axis main{vertical};
    const Axis cross = main.cross();
    const Rect area = parent->getPaddingRect();
    const Point offset = parent->getVirtualOffset();
    bool changed = false;
    int pen = reverse ? main.end(area) : main.start(area);
    // Margins, sizes and spacings of the visible children, all positive.
    int extent = 0;
    bool anyVisible = false;

    // A copy: setRect may run code that changes the children.
    UIWidgetList children = parent->getChildrenList();
    if (reverse)
        std::reverse(children.begin(), children.end());
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;

        const int leading = main.leadingMargin(*child);
        const int trailing = main.trailingMargin(*child);
        const int size = main.extent(child->getRect());
        pen += reverse ? -(trailing + size) : leading;
        const int mainStart = pen;

        int crossStart = 0;
        int crossSize = 0;
        const int m1 = cross.leadingMargin(*child);
        const int m2 = cross.trailingMargin(*child);
        if (child->isFixedSize()) {
            crossSize = cross.extent(child->getRect());
            crossStart = fixedCrossStart(*child, area, cross, crossSize);
        } else {
            // Shifted by half the margins' sum, not by the leading margin.
            crossSize = cross.extent(area) - m1 - m2;
            crossStart = cross.start(area) + (m1 + m2) / 2;
        }

        const Rect rect = vertical ? Rect(crossStart - offset.x, mainStart - offset.y, crossSize, size)
                                   : Rect(mainStart - offset.x, crossStart - offset.y, size, crossSize);
        if (child->setRect(rect))
            changed = true;

        const int placedSize = main.extent(child->getRect());
        pen += reverse ? -(leading + m_spacing) : trailing + placedSize + m_spacing;
        extent += leading + trailing + placedSize + m_spacing;
        anyVisible = true;
    }

    // One spacing too many, when there was any: an empty box fits its
    // paddings rather than less.
    if (anyVisible)
        extent -= m_spacing;
    extent += vertical ? parent->getPaddingTop() + parent->getPaddingBottom()
                       : parent->getPaddingLeft() + parent->getPaddingRight();
    if (m_fitChildren)
        fitParent(parent, extent, vertical);
    return changed;
}

void UIVerticalLayout::applyStyle(const KZMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const KZMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-bottom")
            setAlignBottom(node->value<bool>());
}

void UIHorizontalLayout::applyStyle(const KZMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const KZMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
}


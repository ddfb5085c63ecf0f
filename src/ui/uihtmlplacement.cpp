/*
 * Turns the CSS state of one widget into anchors on its parent's anchor layout.
 * UIWidget::updateHtmlPlacement hands the widget to UIAnchorLayout::placeInFlow, which drops the
 * old anchors, takes the first rule that fits (fixed placement, table cell, absolute position,
 * aligned container, float, parent display) and adds new anchors through the Anchors helper. Rules
 * that depend on earlier siblings read a FlowContext gathered beforehand. The layout pass that
 * follows either runs as placeInFlow returns or is noted in s_deferredPasses, where later
 * placements in the same layout merge with it. runDeferredHtmlPlacementPasses has to be called
 * after a round of placements, or the passes still noted stay undone.
 */
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "dom/htmlnode.h"
#include "stdext/string.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmlupdates.h"
#include "ui/uiwidget.h"

// Flow placement: which edges of a widget of a document are anchored to
// which edges of its parent or of a sibling, from the CSS display,
// position, float, clear and alignment values and the preceding siblings.
// The parent's anchor layout computes the places.

namespace
{
    // The anchor layouts whose pass placements left for later, each with
    // the last widget placed in it.
    struct DeferredPass
    {
        // Held by shared pointer, so the layout outlives the placement that noted it.
        UIAnchorLayoutPtr layout;
        // Used only to name a widget in the log when the pass throws.
        UIWidgetPtr widget;
    };
    // deferPass keeps one entry per layout; flushHtmlUpdates empties the list after each round.
    std::vector<DeferredPass> s_deferredPasses;

    // The exception stops here because the destructor of BatchedUpdate calls this, and an
    // exception leaving a destructor ends the program. In the loop of
    // runDeferredHtmlPlacementPasses it also lets the remaining layouts have their pass after one
    // has failed.
    void runPass(const DeferredPass& pass)
    {
        try {
            pass.layout->update();
        } catch (const std::exception& e) {
            g_logger.error("unable to place widget '{}': {}", pass.widget->getId(), e.what());
        }
    }

    bool hasDeferredPass(const UIAnchorLayoutPtr& layout)
    {
        return std::any_of(s_deferredPasses.begin(), s_deferredPasses.end(),
                           [&](const DeferredPass& pass) { return pass.layout == layout; });
    }

    // Takes the layout's pass out of those left for later: whether it was.
    bool takeDeferredPass(const UIAnchorLayoutPtr& layout)
    {
        const auto it = std::find_if(s_deferredPasses.begin(), s_deferredPasses.end(),
                                     [&](const DeferredPass& pass) { return pass.layout == layout; });
        if (it == s_deferredPasses.end())
            return false;
        s_deferredPasses.erase(it);
        return true;
    }

    // Brings the siblings' places up to date before a placement reads them. Without a noted pass
    // it does nothing. The widget given here, not the one stored in the entry, is named in the log
    // if the pass fails.
    void runDeferredPassOf(const UIAnchorLayoutPtr& layout, const UIWidgetPtr& widget)
    {
        if (takeDeferredPass(layout))
            runPass({layout, widget});
    }

    // Merges with an entry of the same layout: three blocks in a row leave a single entry that
    // holds the third widget, and so cost one pass.
    void deferPass(const UIAnchorLayoutPtr& layout, const UIWidgetPtr& widget)
    {
        for (DeferredPass& pass : s_deferredPasses)
            if (pass.layout == layout) {
                pass.widget = widget;
                return;
            }
        s_deferredPasses.push_back({layout, widget});
    }
}

// For a parent whose anchor layout is replaced while a pass is still noted: the entry then points
// at the new layout, so the pass is not spent on the previous one.
void handOverDeferredHtmlPlacementPass(const UIAnchorLayout& previous, const UIAnchorLayoutPtr& layout)
{
    for (DeferredPass& pass : s_deferredPasses)
        if (pass.layout.get() == &previous)
            pass.layout = layout;
}

void runDeferredHtmlPlacementPasses()
{
    // Checked afresh after each pass, so a pass that gets noted while another one runs is done in
    // this same call.
    while (!s_deferredPasses.empty()) {
        // Taken out of the list before it runs: update() may lead to further placements that add
        // or erase entries, which would invalidate a reference into the vector.
        const DeferredPass pass = std::move(s_deferredPasses.front());
        s_deferredPasses.erase(s_deferredPasses.begin());
        runPass(pass);
    }
}

namespace
{
    using Fw::AnchorBottom;
    using Fw::AnchorHorizontalCenter;
    using Fw::AnchorLeft;
    using Fw::AnchorRight;
    using Fw::AnchorTop;
    using Fw::AnchorVerticalCenter;

    // What the earlier siblings leave for the widget being placed: the box it follows, the floats
    // around it and the state of the current inline line. Pointers stay null and indexes -1 where
    // there is no such sibling.
    struct FlowContext
    {
        UIWidgetPtr prevFlow;
        // Position in the parent's child list, comparable with the float indexes below to tell
        // which came first.
        int prevFlowIndex{-1};
        UIWidgetPtr leftFloat;
        int leftFloatIndex{-1};
        UIWidgetPtr rightFloat;
        int rightFloatIndex{-1};
        // The last earlier float on the widget's own side; stays null for a widget that does not
        // float.
        UIWidgetPtr sameSideFloat;
        // The outer widths, padding and margins included, of the inline boxes on the last line so
        // far; 0 after a block.
        int lineWidth{0};
        // The highest inline box of that last line, the first one among equals. A block that
        // follows the line hangs below it.
        UIWidgetPtr tallest;
    };

    // inline-start counts as left, inline-end as right.
    FloatType floatSide(FloatType value)
    {
        if (value == FloatType::InlineStart)
            return FloatType::Left;
        if (value == FloatType::InlineEnd)
            return FloatType::Right;
        return value;
    }

    // Bounds the upward search of getTableStyle: it ends at the first ancestor outside the table,
    // so styles of the surrounding page are not picked up.
    bool isTableFamily(DisplayType display)
    {
        return display == DisplayType::Table || cssbox::isTablePart(display);
    }

    std::string nodeStyle(const UIWidget& widget, const std::string& property)
    {
        // A widget without a node gives the empty string, which callers treat like a property
        // without a value.
        const auto& node = widget.getHtmlNode();
        return node ? node->getStyle(property) : std::string();
    }

    // The widget's computed value, else that of the table parts around it.
    std::string getTableStyle(const UIWidget& widget, const std::string& property)
    {
        std::string value = nodeStyle(widget, property);
        // The nearest value wins: when neither the widget nor its cell has a "text-align" but the
        // row has "right", the result is "right".
        for (UIWidgetPtr parent = widget.getParent(); value.empty() && parent && isTableFamily(parent->getDisplay());
             parent = parent->getParent())
            value = nodeStyle(*parent, property);
        return value;
    }

    // The cell's edge a "text-align" value hangs the content on.
    Fw::AnchorEdge tableHorizontalEdge(const std::string& value)
    {
        // An empty or unknown value falls to the left edge.
        return value == "right" ? AnchorRight : value == "center" ? AnchorHorizontalCenter : AnchorLeft;
    }

    // The cell's edge a "vertical-align" value hangs the content on.
    Fw::AnchorEdge tableVerticalEdge(const std::string& value)
    {
        if (value == "middle" || value == "center")
            return AnchorVerticalCenter;
        // Whatever is neither centred nor "bottom", the empty value included, hangs at the top.
        return value == "bottom" ? AnchorBottom : AnchorTop;
    }

    // The flow box the context of `widget` would end with: the last earlier
    // sibling that is shown, laid out, in the flow and not floated.
    // `position` is its index, -2 when there is none and -1 when the
    // widget is not found in its parent's list.
    UIWidgetPtr previousFlowSibling(const UIWidget& widget, int& position)
    {
        const UIWidgetPtr parent = widget.getParent();
        const auto& children = parent->getChildren();
        const int index = widget.getChildIndex();
        position = -1;
        // The child index counts from 1, so the fourth child has index 4 and must sit at
        // children[3]. If the list does not confirm that, the answer is -1 and callers must not
        // take it as "no sibling before".
        if (index < 1 || static_cast<size_t>(index) > children.size() || children[static_cast<size_t>(index - 1)].get() != &widget)
            return nullptr;
        // Starts at the direct predecessor (children[2] for the fourth child) and usually ends
        // after a step or two, which spares a walk over the whole list.
        for (int i = index - 2; i >= 0; --i) {
            const UIWidgetPtr& sibling = children[static_cast<size_t>(i)];
            if (sibling->getDisplay() == DisplayType::None || !sibling->isHtmlLayoutEnabled() ||
                sibling->getPositionType() == PositionType::Absolute || floatSide(sibling->getFloat()) != FloatType::None)
                continue;
            position = i;
            return sibling;
        }
        position = -2;
        return nullptr;
    }

    // Has a short way for blocks and a full walk for the rest. The walk reads the Y and size that
    // siblings got from the last layout pass, so a pass noted for this layout has to run first;
    // placeInFlow sees to that. `side` is the widget's own float side, used to find sameSideFloat.
    FlowContext computeFlowContext(const UIWidget& widget, FloatType side)
    {
        FlowContext context;
        const UIWidgetPtr parent = widget.getParent();
        // A block after a block, no float around: the box before it is the
        // whole context, found without walking the flow from its start.
        if (!parent->hasProp(PropFloatedChildren) && !cssbox::isInlineLevel(widget.getDisplay())) {
            int position = -1;
            UIWidgetPtr before = previousFlowSibling(widget, position);
            // An inline box before the widget needs the full walk, since placeBlock then asks for
            // the tallest box of its line. So does -1, where the position in the list is not
            // known.
            if (position != -1 && (!before || !cssbox::isInlineLevel(before->getDisplay()))) {
                context.prevFlow = std::move(before);
                // Maps the -2 of "none before" to the -1 that the context uses for a missing box.
                context.prevFlowIndex = position < 0 ? -1 : position;
                return context;
            }
        }
        bool lineStarted = false;
        int lineTop = 0;
        int tallestHeight = -1;
        int index = 0;
        for (const UIWidgetPtr& sibling : parent->getChildren()) {
            if (sibling.get() == &widget)
                break;
            // Counted before the skips below, so hidden and absolute siblings take a number too
            // and the indexes match positions in the child list.
            const int position = index++;
            if (sibling->getDisplay() == DisplayType::None || !sibling->isHtmlLayoutEnabled() ||
                sibling->getPositionType() == PositionType::Absolute)
                continue;
            const FloatType siblingSide = floatSide(sibling->getFloat());
            if (siblingSide == FloatType::Left) {
                context.leftFloat = sibling;
                context.leftFloatIndex = position;
            } else if (siblingSide == FloatType::Right) {
                context.rightFloat = sibling;
                context.rightFloatIndex = position;
            }
            if (siblingSide != FloatType::None) {
                // A float never becomes prevFlow and adds nothing to the line width; it is only
                // remembered as a float.
                if (siblingSide == side)
                    context.sameSideFloat = sibling;
                continue;
            }

            context.prevFlow = sibling;
            context.prevFlowIndex = position;
            // A block ends the line: an inline box after it starts counting from 0 again.
            if (!cssbox::isInlineLevel(sibling->getDisplay())) {
                context.lineWidth = 0;
                context.tallest = nullptr;
                tallestHeight = -1;
                lineStarted = false;
                continue;
            }
            // Lines are told apart by the Y the layout gave: inline boxes at Y 10, 10 and 30 make
            // two lines, and the width and tallest box kept at the end are those of the third box
            // alone.
            if (!lineStarted || sibling->getY() > lineTop) {
                context.lineWidth = 0;
                context.tallest = nullptr;
                tallestHeight = -1;
                lineTop = sibling->getY();
                lineStarted = true;
            }
            // Summed in the same way as `outer` in placeInline, so the two can be added: width 40,
            // padding 2 + 2 and margins 3 + 3 count as 50.
            context.lineWidth += sibling->getWidth() + sibling->getPaddingLeft() + sibling->getPaddingRight() +
                                 sibling->getMarginLeft() + sibling->getMarginRight();
            const int outerHeight = sibling->getHeight() + sibling->getPaddingTop() + sibling->getPaddingBottom() +
                                    sibling->getMarginTop() + sibling->getMarginBottom();
            // Starting from -1 lets a box of height 0 become the tallest; the strict comparison
            // keeps the earlier of two equal ones.
            if (outerHeight > tallestHeight) {
                tallestHeight = outerHeight;
                context.tallest = sibling;
            }
        }
        return context;
    }

    // Anchoring with the hooked widget's name.
    struct Anchors
    {
        UIAnchorLayout& layout;
        const UIWidgetPtr& placed;
        UIWidget& widget;

        void toParent(Fw::AnchorEdge edge) { layout.addAnchor(placed, edge, "parent", edge); }
        void to(Fw::AnchorEdge edge, const UIWidgetPtr& hooked, Fw::AnchorEdge hookedEdge)
        {
            // Siblings are named by id, so the ids under one parent must differ.
            // UIWidget::assignHtmlId gives a duplicate its generated id for this reason.
            layout.addAnchor(placed, edge, hooked->getId(), hookedEdge);
        }
        void toNext(Fw::AnchorEdge edge, Fw::AnchorEdge hookedEdge)
        {
            layout.addAnchor(placed, edge, "next", hookedEdge);
        }
    };

    // Returns whether the top edge is now anchored. The placing functions take this as `cleared`
    // and then leave out their own top anchor. A "clear" with no float on the wanted side yields
    // false, and the normal top applies.
    bool applyClear(Anchors& anchors, const FlowContext& context, ClearType clear)
    {
        UIWidgetPtr target;
        if (clear == ClearType::Left || clear == ClearType::InlineStart) {
            target = context.leftFloat;
        } else if (clear == ClearType::Right || clear == ClearType::InlineEnd) {
            target = context.rightFloat;
        } else if (clear == ClearType::Both) {
            if (context.leftFloat && context.rightFloat)
                target = context.rightFloat->getRect().bottom() > context.leftFloat->getRect().bottom() ? context.rightFloat
                                                                                                         : context.leftFloat;
            else
                target = context.leftFloat ? context.leftFloat : context.rightFloat;
        }
        if (!target)
            return false;
        anchors.to(AnchorTop, target, AnchorBottom);
        return true;
    }

    // Floats of one side line up next to each other at the same top, growing inwards from the
    // parent's edge; only the first of a side touches the parent. No wrapping is done when the row
    // gets too wide.
    void placeFloat(Anchors& anchors, const FlowContext& context, bool cleared, FloatType side)
    {
        const bool left = side == FloatType::Left;
        if (const UIWidgetPtr& same = context.sameSideFloat) {
            if (left)
                anchors.to(AnchorLeft, same, AnchorRight);
            else
                anchors.to(AnchorRight, same, AnchorLeft);
            if (!cleared)
                anchors.to(AnchorTop, same, AnchorTop);
            return;
        }
        anchors.toParent(left ? AnchorLeft : AnchorRight);
        if (cleared)
            return;
        // For a left float at index 0, a block at 1 and this right float at 2, the block came
        // after the left float (1 > 0), so the right float starts level with the block instead of
        // at the parent's top.
        const bool afterFlow = !left && context.prevFlow && context.leftFloatIndex >= 0 &&
                               context.prevFlowIndex > context.leftFloatIndex &&
                               !cssbox::isInlineLevel(context.prevFlow->getDisplay());
        if (afterFlow)
            anchors.to(AnchorTop, context.prevFlow, AnchorTop);
        else
            anchors.toParent(AnchorTop);
    }

    // The first box of the flow: beside a left float (a block also reaching
    // the right edge), at the right edge before a right float, else at the
    // parent's corner.
    void placeFirstInFlow(Anchors& anchors, const FlowContext& context, bool cleared, bool block)
    {
        if (context.leftFloat) {
            anchors.to(AnchorLeft, context.leftFloat, AnchorRight);
            if (block)
                anchors.toParent(AnchorRight);
        } else if (context.rightFloat) {
            anchors.toParent(AnchorRight);
        } else {
            // `cleared` needs no look here: applyClear succeeds only with a float as its target,
            // and this branch has none.
            anchors.toParent(AnchorLeft);
            anchors.toParent(AnchorTop);
            return;
        }
        if (!cleared)
            anchors.toParent(AnchorTop);
    }

    // Stacks a block below the flow so far. With `cleared` the top is already set and only the
    // left edge is added.
    void placeBlock(Anchors& anchors, const FlowContext& context, bool cleared)
    {
        if (context.prevFlow) {
            anchors.toParent(AnchorLeft);
            if (cleared)
                return;
            // Below an inline line the tallest box counts, not the last: after boxes 20, 50 and 20
            // high the block hangs under the one of 50 and does not overlap it.
            if (cssbox::isInlineLevel(context.prevFlow->getDisplay()) && context.tallest)
                anchors.to(AnchorTop, context.tallest, AnchorBottom);
            else
                anchors.to(AnchorTop, context.prevFlow, AnchorBottom);
            return;
        }
        placeFirstInFlow(anchors, context, cleared, true);
    }

    // Continues the current line, or starts a new one when the box does not fit or follows a
    // block.
    void placeInline(Anchors& anchors, const FlowContext& context, bool cleared)
    {
        UIWidget& widget = anchors.widget;
        const UIWidgetPtr parent = widget.getParent();
        const int inner = std::max(0, parent->getWidth() - parent->getPaddingLeft() - parent->getPaddingRight());
        const int outer = widget.getPaddingLeft() + widget.getPaddingRight() + widget.getMarginLeft() +
                          widget.getMarginRight() + widget.getWidth();
        // With 300 inside the parent and 260 used, a box of 50 wraps (310 > 300), while one of 40
        // fills the line exactly and stays. An inner width of 0, as before the parent has a size,
        // turns wrapping off; otherwise each box would get a line of its own.
        if (inner > 0 && outer + context.lineWidth > inner) {
            anchors.toParent(AnchorLeft);
            if (!cleared) {
                if (context.prevFlow)
                    anchors.to(AnchorTop, context.prevFlow, AnchorBottom);
                else
                    anchors.toParent(AnchorTop);
            }
            return;
        }
        if (const UIWidgetPtr& prev = context.prevFlow) {
            const bool inlinePrev = cssbox::isInlineLevel(prev->getDisplay());
            if (inlinePrev)
                anchors.to(AnchorLeft, prev, AnchorRight);
            else
                anchors.toParent(AnchorLeft);
            // After an inline box both tops are level; after a block the new line begins under it.
            if (!cleared)
                anchors.to(AnchorTop, prev, inlinePrev ? AnchorTop : AnchorBottom);
            return;
        }
        placeFirstInFlow(anchors, context, cleared, false);
    }

    // One row without wrapping: the first box sits at the parent's corner, and each later one
    // hangs on the right edge of the box before it and shares its top.
    void placeSideBySide(Anchors& anchors, const FlowContext& context, bool cleared)
    {
        if (context.prevFlow) {
            anchors.to(AnchorLeft, context.prevFlow, AnchorRight);
            if (!cleared)
                anchors.to(AnchorTop, context.prevFlow, AnchorTop);
            return;
        }
        anchors.toParent(AnchorLeft);
        anchors.toParent(AnchorTop);
    }

    // Left and right to the parent, the top below the previous flow box.
    void placeAcross(Anchors& anchors, const FlowContext& context, bool cleared)
    {
        anchors.toParent(AnchorLeft);
        anchors.toParent(AnchorRight);
        if (context.prevFlow) {
            if (!cleared)
                anchors.to(AnchorTop, context.prevFlow, AnchorBottom);
        } else {
            anchors.toParent(AnchorTop);
        }
    }

    // Ties the matching edges of widget and parent: AlignBottomRight joins right to right and
    // bottom to bottom. A value outside the table adds no anchors, and since placeInFlow returns
    // right after this, the widget then stays without any.
    void applyPlacementAnchors(Anchors& anchors, int placement)
    {
        // The vertical edge, then the horizontal one.
        struct Pair
        {
            int placement;
            Fw::AnchorEdge vertical;
            Fw::AnchorEdge horizontal;
        };
        static constexpr Pair Pairs[] = {
            {Fw::AlignTopLeft, AnchorTop, AnchorLeft},
            {Fw::AlignTopRight, AnchorTop, AnchorRight},
            {Fw::AlignBottomLeft, AnchorBottom, AnchorLeft},
            {Fw::AlignBottomRight, AnchorBottom, AnchorRight},
            {Fw::AlignTopCenter, AnchorTop, AnchorHorizontalCenter},
            {Fw::AlignBottomCenter, AnchorBottom, AnchorHorizontalCenter},
            {Fw::AlignLeftCenter, AnchorVerticalCenter, AnchorLeft},
            {Fw::AlignRightCenter, AnchorVerticalCenter, AnchorRight},
            {Fw::AlignCenter, AnchorVerticalCenter, AnchorHorizontalCenter},
        };
        for (const Pair& pair : Pairs)
            if (pair.placement == placement) {
                anchors.toParent(pair.horizontal);
                anchors.toParent(pair.vertical);
            }
    }
}

// Reached from flushHtmlUpdates for a widget with a pending placement. It can be repeated at will,
// as placeInFlow removes the old anchors before it sets new ones.
void UIWidget::updateHtmlPlacement()
{
    if (!isOnHtml() || !m_htmlLayoutEnabled || isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->placeInFlow(static_self_cast());
}

// The order of the rules is their precedence: each one that applies returns, so moving a block
// changes which CSS value wins. All those returns leave through the destructor of BatchedUpdate,
// which settles the layout pass.
void UIAnchorLayout::placeInFlow(const UIWidgetPtr& placed)
{
    const UIWidgetPtr parent = getParentWidget();
    // The flow rules look at the siblings in this layout's parent, so a widget that has moved to
    // another parent is not placed here.
    if (!parent || placed->getParent() != parent)
        return;
    UIWidget& widget = *placed;
    const CssBox& css = widget.getCssBox();
    // Each anchor change would lay out all of the parent's children again:
    // they are laid out once, when the widget's anchors are all set. A
    // block that only follows the block before it reads no place of its
    // siblings and changes no size: its pass waits for the next placement
    // that reads places, or the end of the round, so a flow of blocks is
    // laid out in one pass, not in one per block.
    struct BatchedUpdate
    {
        UIAnchorLayoutPtr layout;
        const UIWidgetPtr& widget;
        // Relies on the member order: layout and widget are initialised first. It must also be
        // read before removeAnchors, or the old anchors would go unnoticed.
        bool hadAnchors = layout && layout->hasAnchors(widget);
        bool deferrable = false;
        BatchedUpdate(UIAnchorLayoutPtr anchored, const UIWidgetPtr& placed) : layout(std::move(anchored)), widget(placed)
        {
            if (layout)
                layout->disableUpdates();
        }
        ~BatchedUpdate()
        {
            if (!layout)
                return;
            layout->enableUpdates();
            // Without anchors before and after, nothing has changed for the layout. If anchors
            // were only removed, the pass is still due.
            if (!hadAnchors && !layout->hasAnchors(widget))
                return;
            if (deferrable) {
                deferPass(layout, widget);
            } else {
                // This pass does the one left for later too.
                takeDeferredPass(layout);
                runPass({layout, widget});
            }
        }
    };
    const UIAnchorLayoutPtr self = std::static_pointer_cast<UIAnchorLayout>(selfLayout());
    const DisplayType parentDisplay = parent->getDisplay();
    const bool inlineLevel = cssbox::isInlineLevel(css.display);
    FloatType side = floatSide(css.floating);
    // A range test on the enum: it depends on the order of DisplayType, and a value inserted
    // between Flex and TableRow is covered as well. Floating has no effect on the items of these
    // containers.
    if (parentDisplay >= DisplayType::Flex && parentDisplay <= DisplayType::TableRow)
        side = FloatType::None;
    // A placement that reads its siblings' places (inline lines, floats,
    // clearance) reads them after the pass left for later.
    if (hasDeferredPass(self)) {
        bool readsPlaces = inlineLevel || side != FloatType::None || css.clear != ClearType::None;
        // A plain block still reads places when the box before it is inline, because the tallest
        // box of that line is looked up, or when its position is unknown (-1) and
        // computeFlowContext walks all earlier siblings.
        if (!readsPlaces) {
            int position = -1;
            const UIWidgetPtr before = previousFlowSibling(widget, position);
            readsPlaces = position == -1 || (before && cssbox::isInlineLevel(before->getDisplay()));
        }
        if (readsPlaces)
            runDeferredPassOf(self, placed);
    }
    // Built after the deferred pass has run and before the anchors are removed, so the removal is
    // part of the batch.
    BatchedUpdate batched{self, placed};
    removeAnchors(placed);
    // A hidden widget keeps no anchors; if it had some, the pass still runs so that the layout
    // takes in their removal.
    if (css.display == DisplayType::None)
        return;
    Anchors anchors{*this, placed, widget};

    if (css.placement != 0) {
        applyPlacementAnchors(anchors, css.placement);
        return;
    }

    if (parentDisplay == DisplayType::TableCell) {
        anchors.toParent(tableHorizontalEdge(getTableStyle(widget, "text-align")));
        anchors.toParent(tableVerticalEdge(getTableStyle(widget, "vertical-align")));
        return;
    }

    if (css.position == PositionType::Absolute) {
        // The left edge is the default and gives way only when the right inset alone is set. With
        // both insets set both edges are anchored, and the box spans between them. Top and bottom
        // follow the same pattern.
        if (!css.insetRight.isSet() || css.insetLeft.isSet())
            anchors.toParent(AnchorLeft);
        if (css.insetRight.isSet())
            anchors.toParent(AnchorRight);
        if (!css.insetBottom.isSet() || css.insetTop.isSet())
            anchors.toParent(AnchorTop);
        if (css.insetBottom.isSet())
            anchors.toParent(AnchorBottom);
        return;
    }

    const FlowContext context = computeFlowContext(widget, side);

    // A text-aligned container.
    if (parentDisplay == DisplayType::Block || parentDisplay == DisplayType::InlineBlock) {
        // Turns false when neither "justify-items" nor the text alignment names an edge; the
        // widget then falls through to the clear, float and display rules below.
        bool horizontal = true;
        if (!inlineLevel) {
            switch (parent->getJustifyItems()) {
            case JustifyItemsType::Center:
                anchors.toParent(AnchorHorizontalCenter);
                break;
            case JustifyItemsType::Start:
                anchors.toParent(AnchorLeft);
                break;
            case JustifyItemsType::End:
                anchors.toParent(AnchorRight);
                break;
            default:
                horizontal = false;
                break;
            }
        } else {
            const bool sameLine = context.prevFlow && cssbox::isInlineLevel(context.prevFlow->getDisplay());
            const int align = parent->getTextAlign();
            if (align == Fw::AlignCenter || align == Fw::AlignLeft) {
                if (sameLine)
                    anchors.to(AnchorLeft, context.prevFlow, AnchorRight);
                else
                    anchors.toParent(align == Fw::AlignCenter ? AnchorHorizontalCenter : AnchorLeft);
            } else if (align == Fw::AlignRight) {
                if (sameLine)
                    anchors.toNext(AnchorRight, AnchorLeft);
                else
                    anchors.toParent(AnchorRight);
            } else {
                horizontal = false;
            }
        }

        // An inline-block parent is asked for its own "vertical-align", a block parent for
        // "align-items". Without a node the style is empty and the test fails.
        const bool centred = parentDisplay == DisplayType::InlineBlock ? nodeStyle(*parent, "vertical-align") == "middle"
                                                                        : nodeStyle(*parent, "align-items") == "center";
        if (centred) {
            anchors.toParent(AnchorVerticalCenter);
            return;
        }
        // An aligned widget is finished here, before clear and float are considered. Its top is
        // the parent's for the first box, level with the previous box when both are inline, and
        // below the previous box otherwise.
        if (horizontal) {
            if (!context.prevFlow)
                anchors.toParent(AnchorTop);
            else if (inlineLevel && cssbox::isInlineLevel(context.prevFlow->getDisplay()))
                anchors.to(AnchorTop, context.prevFlow, AnchorTop);
            else
                anchors.to(AnchorTop, context.prevFlow, AnchorBottom);
            return;
        }
    }

    // Comes before the placing functions because they need to know whether the top edge is already
    // taken.
    const bool cleared = applyClear(anchors, context, css.clear);
    if (side == FloatType::Left || side == FloatType::Right) {
        placeFloat(anchors, context, cleared, side);
        return;
    }
    switch (parentDisplay) {
    case DisplayType::Flex:
    case DisplayType::InlineFlex:
        // The flex pass places it; one that ran while its anchors held it
        // (its parent became a flex container) runs again.
        if (batched.hadAnchors)
            parent->scheduleHtmlUpdate(PendingHtmlLayout);
        return;
    case DisplayType::Grid:
    case DisplayType::InlineGrid:
    case DisplayType::TableColumnGroup:
    case DisplayType::TableColumn:
    case DisplayType::TableCaption:
        placeSideBySide(anchors, context, cleared);
        return;
    case DisplayType::Table:
        // A caption spans the width at the top, and columns run from top to bottom at the left
        // edge. Other children, such as row groups, are stacked across the full width.
        if (css.display == DisplayType::TableCaption) {
            anchors.toParent(AnchorLeft);
            anchors.toParent(AnchorRight);
            anchors.toParent(AnchorTop);
        } else if (css.display == DisplayType::TableColumnGroup || css.display == DisplayType::TableColumn) {
            anchors.toParent(AnchorLeft);
            anchors.toParent(AnchorTop);
            anchors.toParent(AnchorBottom);
        } else {
            placeAcross(anchors, context, cleared);
        }
        return;
    case DisplayType::TableRowGroup:
    case DisplayType::TableHeaderGroup:
    case DisplayType::TableFooterGroup:
        placeAcross(anchors, context, cleared);
        return;
    case DisplayType::TableRow:
        // Cells share the row's top, and each one starts where the cell before it ends.
        anchors.toParent(AnchorTop);
        if (context.prevFlow)
            anchors.to(AnchorLeft, context.prevFlow, AnchorRight);
        else
            anchors.toParent(AnchorLeft);
        return;
    default:
        if (inlineLevel) {
            placeInline(anchors, context, cleared);
        } else {
            // The only branch that may postpone its pass. `deferrable` starts as false, so each
            // earlier return lays out at once if anchors are or were set. Floats, clearance and
            // relative positions are left out; a static block such as the third in a plain column
            // merely joins the noted pass.
            placeBlock(anchors, context, cleared);
            // Beside a left float it reaches the right edge: a size.
            batched.deferrable = !cleared && !context.leftFloat && !context.rightFloat &&
                                 css.position == PositionType::Static && css.placement == 0;
        }
    }
}

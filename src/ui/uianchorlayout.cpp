/*
 * Places widgets by hooking their edges to points of the parent, a containing block or siblings.
 * Each widget has one group of anchors, and changing a group asks the layout for an update. In a
 * pass, internalUpdate() marks the groups stale, updateWidget() follows the hooks so that siblings
 * come first, and placeWidget() turns the anchors into a rectangle. The groups' two flags carry
 * the state of that pass: "updated" prevents placing twice, "placing" reveals cycles. For HTML
 * widgets the anchorhtml functions refine the offsets that otherwise are plain margins.
 */
#include "ui/uianchorlayout.h"

#include <algorithm>

#include "core/logger.h"
#include "ui/uianchorhtml.h"
#include "ui/uicss.h"
#include "ui/uihtmlupdates.h"
#include "ui/uiwidget.h"

// "parent", "next" and "prev" are reserved words and are tested before ids, so a child with such
// an id cannot be hooked by it. The `parent` passed in may be a containing block, in which case
// siblings are looked up among its children.
UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parent)
{
    if (!parent)
        return nullptr;
    if (m_hookedWidgetId == "parent")
        return parent;
    if (m_hookedWidgetId == "next")
        return parent->getChildAfter(widget);
    if (m_hookedWidgetId == "prev")
        return parent->getChildBefore(widget);
    return parent->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parent)
{
    // A parent is measured inside its padding and moved by its virtual offset, while a sibling
    // counts with its full rectangle and no offset.
    const bool isParent = hookedWidget == parent;
    const Rect r = isParent ? parent->getPaddingRect() : hookedWidget->getRect();
    const Point offset = isParent ? parent->getVirtualOffset() : Point(0, 0);
    switch (m_hookedEdge) {
        case Fw::AnchorTop: return r.top() - offset.y;
        case Fw::AnchorBottom: return r.bottom() - offset.y;
        case Fw::AnchorVerticalCenter: return r.top() + (r.bottom() - r.top()) / 2 - offset.y;
        case Fw::AnchorLeft: return r.left() - offset.x;
        case Fw::AnchorRight: return r.right() - offset.x;
        // Halving the distance between the edges rounds down: edges at 10 and 19 give 10 + 9 / 2 =
        // 14.
        case Fw::AnchorHorizontalCenter: return r.left() + (r.right() - r.left()) / 2 - offset.x;
        case Fw::AnchorNone: break;
    }
    return 0;
}

// Keeps at most one anchor per edge by rehooking the one that is there. The result tells whether
// anything changed, which lets the layout skip an update for a repeated call.
bool UIAnchorGroup::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    for (const UIAnchorPtr& anchor : m_anchors) {
        if (anchor->getAnchoredEdge() != anchoredEdge)
            continue;
        // "none" here keeps the anchor, hooked to a widget that never exists.
        if (anchor->getHookedWidgetId() == hookedWidgetId && anchor->getHookedEdge() == hookedEdge)
            return false;
        anchor->setHook(hookedWidgetId, hookedEdge);
        return true;
    }
    if (hookedWidgetId == "none")
        return false;
    m_anchors.push_back(std::make_shared<UIAnchor>(anchoredEdge, hookedWidgetId, hookedEdge));
    return true;
}

void UIAnchorGroup::addAnchor(const UIAnchorPtr& anchor)
{
    const auto same = std::find_if(m_anchors.begin(), m_anchors.end(), [&](const UIAnchorPtr& existing) {
        return existing->getAnchoredEdge() == anchor->getAnchoredEdge();
    });
    // Replacing in place keeps the anchor's position in the group. The order matters, because the
    // first anchor on an axis moves the widget and the next one stretches it.
    if (same != m_anchors.end())
        *same = anchor;
    else
        m_anchors.push_back(anchor);
}

// Takes the anchors and the layout state from another anchor layout, along with any HTML placement
// pass still waiting there, so that the pass runs on this layout.
void UIAnchorLayout::takeOver(UIAnchorLayout& previous)
{
    m_anchorGroups = std::move(previous.m_anchorGroups);
    // A moved-from map is valid but its contents are unspecified; clearing it makes sure that the
    // old layout holds no groups.
    previous.m_anchorGroups.clear();
    takeStateOf(previous);
    handOverDeferredHtmlPlacementPass(previous, std::static_pointer_cast<UIAnchorLayout>(selfLayout()));
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    m_anchorGroups.max_load_factor(1.0f);
    UIAnchorGroupPtr& group = m_anchorGroups[anchoredWidget];
    // The lookup above inserts an empty pointer for a new widget, so it has to be filled before
    // anything else reads the map.
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    if (group->addAnchor(anchoredEdge, hookedWidgetId, hookedEdge))
        update();
}

void UIAnchorLayout::addCustomAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor)
{
    if (!anchoredWidget)
        return;
    UIAnchorGroupPtr& group = m_anchorGroups[anchoredWidget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    group->addAnchor(anchor);
    // Unlike named anchors, a custom one is not compared with what it replaces, so every call asks
    // for an update.
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    if (m_anchorGroups.erase(anchoredWidget) > 0)
        update();
}

bool UIAnchorLayout::hasAnchors(const UIWidgetPtr& anchoredWidget) const
{
    return m_anchorGroups.contains(anchoredWidget);
}

UIAnchorGroupPtr UIAnchorLayout::getAnchorGroup(const UIWidgetPtr& anchoredWidget) const
{
    const auto it = m_anchorGroups.find(anchoredWidget);
    return it == m_anchorGroups.end() ? nullptr : it->second;
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    // Each axis gets two edges, so the widget takes its size as well as its position from the
    // hooked one, less the margins.
    for (const Fw::AnchorEdge edge : {Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom})
        addAnchor(anchoredWidget, edge, hookedWidgetId, edge);
}

bool UIAnchorLayout::internalUpdate()
{
    // All groups must be stale before the first is placed. Placing one can place others ahead of
    // their turn, and a flag left from an earlier pass would make a widget read a sibling's old
    // rectangle.
    for (const auto& [widget, group] : m_anchorGroups)
        group->setUpdated(false);

    // A copy: placing a widget may run code that changes the anchors.
    const std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> groups(m_anchorGroups.begin(), m_anchorGroups.end());
    bool changed = false;
    for (const auto& [widget, group] : groups)
        if (!group->isUpdated() && updateWidget(widget, group))
            changed = true;
    return changed;
}

namespace
{
    // The rectangle being placed and which of its axes an anchor has set.
    struct Placement
    {
        Rect rect;
        bool horizontalMoved{false};
        bool verticalMoved{false};

        // The first edge on an axis moves the rectangle; a second one
        // stretches it.
        void setEdge(Fw::AnchorEdge edge, int position)
        {
            const bool horizontal = edge == Fw::AnchorLeft || edge == Fw::AnchorRight;
            bool& moved = horizontal ? horizontalMoved : verticalMoved;
            // Measured before the edge is set, because setting a single edge changes the size.
            const int width = rect.width();
            const int height = rect.height();
            switch (edge) {
                case Fw::AnchorLeft: rect.setLeft(position); break;
                case Fw::AnchorRight: rect.setRight(position); break;
                case Fw::AnchorTop: rect.setTop(position); break;
                case Fw::AnchorBottom: rect.setBottom(position); break;
                default: return;
            }
            // Take a rectangle from 0 to 9, width 10. Left at 20 moves it to 20..29, and right at
            // 49 then stretches it to 20..49. Had right come first, left would have become 49 - 10
            // + 1 = 40, the 1 being there because both edges belong to the rectangle.
            if (!moved) {
                if (edge == Fw::AnchorLeft)
                    rect.setWidth(width);
                else if (edge == Fw::AnchorRight)
                    rect.setLeft(position - width + 1);
                else if (edge == Fw::AnchorTop)
                    rect.setHeight(height);
                else
                    rect.setTop(position - height + 1);
            }
            moved = true;
        }
    };
}

namespace
{
    UIWidgetPtr hookedWidgetOf(UIAnchor& anchor, const UIWidgetPtr& widget, const UIWidgetPtr& ref)
    {
        // An anchor hooked to no edge has no point to read, so it is treated as if its widget did
        // not exist.
        return anchor.getHookedEdge() == Fw::AnchorNone ? nullptr : anchor.getHookedWidget(widget, ref);
    }
}

// Where an absolute box of an HTML document hangs the edges whose insets it
// has: its containing block instead of the parent.
struct UIAnchorLayout::References
{
    // Declared before containingBlock, whose initialiser reads it.
    bool absolute{false};
    UIWidgetPtr containingBlock;

    explicit References(const UIWidget& widget) :
        absolute(widget.isOnHtml() && widget.getPositionType() == PositionType::Absolute),
        containingBlock(absolute ? widget.getContainingBlock() : nullptr)
    {
    }

    // The widget "parent" stands for on that edge.
    const UIWidgetPtr& of(const UIWidget& widget, Fw::AnchorEdge edge, const UIWidgetPtr& parent) const
    {
        // The choice is made per edge: a box with only a left inset hangs its left edge on the
        // containing block and the others on the parent. The result refers to a member or to the
        // argument, so both must outlive its use. A missing containing block leads to no hooked
        // widget, and the anchor is then skipped.
        return absolute && anchorhtml::usesContainingBlock(widget, edge) ? containingBlock : parent;
    }
};

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    const UIWidgetPtr parent = getParentWidget();
    // A group already being placed can be reached again from code that runs during a placement;
    // the outer call finishes it.
    if (!parent || group->isPlacing())
        return false;

    // Depth first, without recursion (a chain of siblings is as deep as it
    // is long): every hooked sibling is placed before the widget that reads
    // it. A sibling met again while its own placement waits closes a cycle:
    // it is reported, and the widget that hooked it reads its current
    // rectangle.
    struct Pending
    {
        UIWidgetPtr widget;
        UIAnchorGroupPtr group;
        References references;
        // Where to resume once the sibling pushed above this entry has been placed.
        size_t nextAnchor{0};
    };
    std::vector<Pending> pending;
    pending.push_back({widget, group, References(*widget)});
    group->setPlacing(true);
    bool changed = false;
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.nextAnchor < top.group->getAnchors().size()) {
            UIAnchor& anchor = *top.group->getAnchors()[top.nextAnchor++];
            // The parent (or a containing block) is never placed here.
            if (anchor.getHookedWidgetId() == "parent")
                continue;
            UIWidgetPtr hooked =
                hookedWidgetOf(anchor, top.widget, top.references.of(*top.widget, anchor.getAnchoredEdge(), parent));
            if (!hooked || hooked == parent)
                continue;
            UIAnchorGroupPtr hookedGroup = getAnchorGroup(hooked);
            // A sibling without anchors here, or one already placed in this pass, has its final
            // rectangle for the pass and can be read as it is.
            if (!hookedGroup || hookedGroup->isUpdated())
                continue;
            if (hookedGroup->isPlacing()) {
                g_logger.traceError(
                    "child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                    hooked->getId(), parent->getId());
                continue;
            }
            // Marked when pushed, not when placed, so that a cycle shows. If A hooks B and B hooks
            // A, B finds A waiting, is placed from A's current rectangle, and A is then placed
            // from B's new one.
            hookedGroup->setPlacing(true);
            // `top` is not used after this: the push may move it.
            References references(*hooked);
            pending.push_back({std::move(hooked), std::move(hookedGroup), std::move(references)});
            continue;
        }
        // Moved out before the pop, which would destroy the entry `top` refers to.
        const Pending done = std::move(top);
        pending.pop_back();
        const bool placed = placeWidget(done.widget, done.group, done.references, parent);
        if (done.widget == widget)
            changed = placed;
    }
    return changed;
}

bool UIAnchorLayout::placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group,
                                 const References& references, const UIWidgetPtr& parent)
{
    const bool html = widget->isOnHtml();
    const anchorhtml::Line line = html ? anchorhtml::lineOf(*widget, *parent) : anchorhtml::Line{};

    // Starts from the current rectangle, so an axis without anchors keeps its position and size.
    Placement placement{widget->getRect()};
    for (size_t i = 0; i < group->getAnchors().size(); ++i) {
        const UIAnchorPtr& anchor = group->getAnchors()[i];
        const Fw::AnchorEdge edge = anchor->getAnchoredEdge();
        // Looked up per edge, since two edges of one absolute box can have different references.
        const UIWidgetPtr& ref = references.of(*widget, edge, parent);
        const UIWidgetPtr hooked = hookedWidgetOf(*anchor, widget, ref);
        // A widget hooked to itself (reported while placing) would move on
        // every pass and never settle.
        if (!hooked || hooked == widget)
            continue;
        const int point = anchor->getHookedPoint(hooked, ref);
        const bool hookedIsRef = hooked == ref;
        const bool crossEdge = edge != anchor->getHookedEdge();
        Rect& rect = placement.rect;
        switch (edge) {
            case Fw::AnchorHorizontalCenter: {
                const int offset = html ? anchorhtml::horizontalCenterOffset(*widget, line)
                                        : widget->getMarginLeft() - widget->getMarginRight();
                // This is one less than the real width, and adding it back to the left edge keeps
                // the size. For 0..9 centred on 50 without margins, left becomes 50 - 9 / 2 = 46
                // and right 55.
                const int width = rect.right() - rect.left();
                rect.setLeft(point - width / 2 + offset);
                rect.setRight(rect.left() + width);
                // Marks the axis as set, so a left or right anchor later in the group stretches
                // the widget instead of moving it.
                placement.horizontalMoved = true;
                break;
            }
            case Fw::AnchorVerticalCenter: {
                const int height = rect.bottom() - rect.top();
                // Unequal margins push the widget off centre by their whole difference: 6 above
                // and 2 below move it 4 down.
                rect.setTop(point + widget->getMarginTop() - widget->getMarginBottom() - height / 2);
                rect.setBottom(rect.top() + height);
                placement.verticalMoved = true;
                break;
            }
            case Fw::AnchorLeft:
                placement.setEdge(edge, point + (html ? anchorhtml::leftOffset(*widget, *hooked, hookedIsRef, crossEdge)
                                                      : widget->getMarginLeft()));
                break;
            case Fw::AnchorRight:
                // Subtracted, so that a positive margin pulls the edge inwards from the hooked
                // point.
                placement.setEdge(edge, point - (html ? anchorhtml::rightOffset(*widget, *hooked)
                                                      : widget->getMarginRight()));
                break;
            case Fw::AnchorTop:
                placement.setEdge(edge, point + (html ? anchorhtml::topOffset(*widget, *hooked, hookedIsRef, crossEdge, line)
                                                      : widget->getMarginTop()));
                break;
            case Fw::AnchorBottom:
                placement.setEdge(edge, point - (html ? anchorhtml::bottomOffset(*widget, *hooked, hookedIsRef)
                                                      : widget->getMarginBottom()));
                break;
            case Fw::AnchorNone:
                break;
        }
    }

    // The flags are settled before setRect(), because placing can run code that enters the layout
    // again, and that code must find this group finished.
    group->setPlacing(false);
    group->setUpdated(true);
    return widget->setRect(placement.rect);
}

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "ui/uiflexitems.h"
#include "ui/uihtmlbox.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr double Tolerance = 0.1;

    struct InvalidationQueue
    {
        std::vector<UIWidgetPtr> list;
        std::unordered_set<UIWidget*> members;
    };

    thread_local int t_flexDepth = 0;
    thread_local std::array<InvalidationQueue, MaxFlexDepth> t_queues;

    InvalidationQueue* currentQueue()
    {
        if (t_flexDepth < 1 || t_flexDepth > MaxFlexDepth)
            return nullptr;
        return &t_queues[static_cast<size_t>(t_flexDepth - 1)];
    }

    // The automatic and percentage sizes below `widget` are computed again.
    void invalidateDescendantSizes(const UIWidget& widget)
    {
        for (const UIWidgetPtr& child : widget.getChildren()) {
            if (child->isDestroyed() || child->getDisplay() == DisplayType::None)
                continue;
            for (CssSize* size : {&child->cssWidth(), &child->cssHeight()})
                if (size->isLayoutSized())
                    htmlbox::markDirty(*size);
            invalidateDescendantSizes(*child);
        }
    }

    // An ancestor of `widget` is queued: its invalidation covers `widget`'s.
    bool hasQueuedAncestor(const InvalidationQueue& queue, const UIWidget& widget)
    {
        for (UIWidgetPtr parent = widget.getParent(); parent; parent = parent->getParent())
            if (queue.members.contains(parent.get()))
                return true;
        return false;
    }
}

AlignSelf toAlignSelf(AlignItems alignItems)
{
    switch (alignItems) {
    case AlignItems::FlexStart:
        return AlignSelf::FlexStart;
    case AlignItems::FlexEnd:
        return AlignSelf::FlexEnd;
    case AlignItems::Center:
        return AlignSelf::Center;
    case AlignItems::Baseline:
        return AlignSelf::Baseline;
    default:
        return AlignSelf::Stretch;
    }
}

void resolveFlexibleLengths(FlexLineItems& items, int autoMargins, double& freeSpace)
{
    if (autoMargins > 0 && freeSpace > 0) {
        const double share = freeSpace / autoMargins;
        for (FlexItem& item : items) {
            if (item.autoMarginMainStart)
                item.marginMainStart = share;
            if (item.autoMarginMainEnd)
                item.marginMainEnd = share;
        }
        freeSpace = 0;
        return;
    }
    if (freeSpace > 0)
        growFlexItems(items, freeSpace);
    else if (freeSpace < 0)
        shrinkFlexItems(items, freeSpace);
}

namespace
{
    // Hands `amount` out over the items by weight, in passes: a pass shares
    // what was left at its start; `apply` moves one item by its share and
    // tells whether it met its limit, lowering the share to what it took.
    // Another pass follows only when one froze. Returns what is left.
    template<typename Weight, typename Apply>
    double flexPasses(FlexLineItems& items, double amount, Weight weight, Apply apply)
    {
        std::vector<bool> frozen(items.size(), false);
        for (;;) {
            double weights = 0;
            for (size_t i = 0; i < items.size(); ++i)
                if (!frozen[i])
                    weights += weight(items[i].get());
            if (weights <= 0 || items.empty())
                return amount;
            const double available = amount;
            bool froze = false;
            for (size_t i = 0; i < items.size() && amount > Tolerance; ++i) {
                if (frozen[i])
                    continue;
                FlexItem& item = items[i];
                double share = weight(item) * available / weights;
                if (apply(item, share))
                    frozen[i] = froze = true;
                amount -= share;
            }
            if (!froze || amount <= Tolerance)
                return amount;
        }
    }
}

void growFlexItems(FlexLineItems& items, double& freeSpace)
{
    if (freeSpace <= Tolerance)
        return;
    freeSpace = flexPasses(
        items, freeSpace, [](const FlexItem& item) { return static_cast<double>(item.grow); },
        [](FlexItem& item, double& share) {
            const bool limited = item.mainSize + share > item.maxMain;
            if (limited)
                share = item.maxMain - item.mainSize;
            item.mainSize += share;
            return limited;
        });
    if (freeSpace < 0)
        freeSpace = 0;
}

void shrinkFlexItems(FlexLineItems& items, double& freeSpace)
{
    if (-freeSpace <= Tolerance)
        return;
    const double overflow = flexPasses(
        items, -freeSpace, [](const FlexItem& item) { return item.shrink * item.basisSize; },
        [](FlexItem& item, double& share) {
            const bool limited = item.mainSize - share < item.minMain;
            if (limited)
                share = item.mainSize - item.minMain;
            item.mainSize -= share;
            return limited;
        });
    freeSpace = std::fabs(overflow) < Tolerance ? 0 : -overflow;
}

int& flexDepth()
{
    return t_flexDepth;
}

void queueDescendantInvalidation(const UIWidgetPtr& widget)
{
    InvalidationQueue* queue = currentQueue();
    if (!queue || !widget || widget->isDestroyed())
        return;
    if (queue->members.contains(widget.get()) || hasQueuedAncestor(*queue, *widget))
        return;
    // Queued descendants stay: the flush passes over those an entry covers,
    // with one walk up each, where taking them out here would search the
    // whole list for every widget queued.
    queue->list.push_back(widget);
    queue->members.insert(widget.get());
}

void flushDescendantInvalidation()
{
    InvalidationQueue* queue = currentQueue();
    if (!queue)
        return;
    // Taken first: an invalidation never queues, but a flush stays whole.
    std::vector<UIWidgetPtr> list;
    list.swap(queue->list);
    for (const UIWidgetPtr& widget : list)
        if (!widget->isDestroyed() && !hasQueuedAncestor(*queue, *widget))
            invalidateDescendantSizes(*widget);
    queue->members.clear();
}

size_t queuedDescendantInvalidations()
{
    const InvalidationQueue* queue = currentQueue();
    if (!queue)
        return 0;
    return static_cast<size_t>(std::count_if(queue->list.begin(), queue->list.end(), [&](const UIWidgetPtr& widget) {
        return !hasQueuedAncestor(*queue, *widget);
    }));
}

#include "ui/uihtmlupdates.h"

#include <string>
#include <utility>
#include <vector>

#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "ui/uihtmlbox.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    // The widgets with a pending bit, each listed once and kept alive.
    std::vector<UIWidgetPtr> s_pendingHtmlUpdates;
    bool s_htmlUpdateScheduled = false;
    // Never 0: a CSS size with generation 0 is recomputed in any pass.
    uint32_t s_htmlLayoutGeneration = 1;
    uint32_t s_htmlIdCounter = 0;
}

uint32_t htmlLayoutGeneration()
{
    return s_htmlLayoutGeneration;
}

size_t pendingHtmlUpdateCount()
{
    return s_pendingHtmlUpdates.size();
}

void UIWidget::setHtmlNode(std::shared_ptr<HtmlNode> node)
{
    m_htmlNode = std::move(node);
    // A child that joins the document waits for no placement yet.
    if (const UIWidgetPtr parent = getParent())
        parent->setProp(PropChildrenPlacementPending, false);
}

void UIWidget::scheduleHtmlUpdate(uint64_t bit)
{
    if (!isOnHtml() || (bit != PendingHtmlLayout && bit != PendingHtmlPlacement))
        return;
    if (!hasProp(PendingHtmlLayout | PendingHtmlPlacement))
        s_pendingHtmlUpdates.push_back(static_self_cast());
    setProp(bit, true);
    if (!s_htmlUpdateScheduled) {
        s_htmlUpdateScheduled = true;
        g_dispatcher.deferEvent(flushHtmlUpdates);
    }
}

void flushHtmlUpdates()
{
    int processed = 0;
    bool exhausted = false;
    for (int rounds = 0; !s_pendingHtmlUpdates.empty() && rounds < MaxHtmlUpdateRounds && !exhausted; ++rounds) {
        std::vector<UIWidgetPtr> batch;
        batch.swap(s_pendingHtmlUpdates);
        for (size_t i = 0; i < batch.size(); ++i) {
            if (processed >= MaxHtmlUpdatesPerEvent) {
                // The untaken rest first, then what was scheduled meanwhile.
                std::vector<UIWidgetPtr> rest(std::make_move_iterator(batch.begin() + static_cast<ptrdiff_t>(i)),
                                              std::make_move_iterator(batch.end()));
                rest.insert(rest.end(), std::make_move_iterator(s_pendingHtmlUpdates.begin()),
                            std::make_move_iterator(s_pendingHtmlUpdates.end()));
                s_pendingHtmlUpdates = std::move(rest);
                exhausted = true;
                break;
            }
            const UIWidgetPtr& widget = batch[i];
            if (widget && !widget->isDestroyed()) {
                if (widget->hasProp(PendingHtmlLayout)) {
                    widget->updateHtmlLayout();
                    widget->setProp(PendingHtmlLayout, false);
                }
                if (widget->hasProp(PendingHtmlPlacement)) {
                    widget->updateHtmlPlacement();
                    widget->setProp(PendingHtmlPlacement, false);
                    if (const UIWidgetPtr parent = widget->getParent())
                        parent->setProp(PropChildrenPlacementPending, false);
                }
            }
            ++processed;
        }
        runDeferredHtmlPlacementPasses();
    }
    if (++s_htmlLayoutGeneration == 0)
        s_htmlLayoutGeneration = 1;

    if (s_pendingHtmlUpdates.empty()) {
        s_htmlUpdateScheduled = false;
        return;
    }
    // A plain event, not a deferred one: deferred events run until none is
    // left within the same poll, so the budget would never yield.
    g_dispatcher.addEvent(flushHtmlUpdates);
}

void UIWidget::scheduleParentFlexLayout()
{
    if (css().position == PositionType::Absolute)
        return;
    if (const UIWidgetPtr parent = getParent(); parent && parent->isFlexContainer())
        parent->scheduleHtmlUpdate(PendingHtmlLayout);
}

void UIWidget::refreshHtmlAutoSize(bool siblings)
{
    const UIWidgetPtr parent = getParent();
    if (!isOnHtml() || !parent)
        return;
    UIWidgetPtr fitWidth;
    UIWidgetPtr fitHeight;
    // Every box on the way that fits its content measures it again, not
    // only the highest: a nested one would keep its old size and hold the
    // content to it.
    for (UIWidgetPtr ancestor = parent; ancestor && ancestor->isOnHtml(); ancestor = ancestor->getParent()) {
        if (ancestor->css().width.unit == SizeUnit::FitContent) {
            htmlbox::markDirty(ancestor->editCss().width);
            fitWidth = ancestor;
        }
        if (ancestor->css().height.unit == SizeUnit::FitContent) {
            htmlbox::markDirty(ancestor->editCss().height);
            fitHeight = ancestor;
        }
    }
    if (fitWidth)
        fitWidth->setCssSize(true, SizeUnit::FitContent, fitWidth->css().width.value);
    if (fitHeight)
        fitHeight->setCssSize(false, SizeUnit::FitContent, fitHeight->css().height.value);

    if (!siblings || parent == g_ui.getRootWidget())
        return;
    // The others wait already when the last child to join scheduled them:
    // a page of many children is built in linear time.
    if (parent->hasProp(PropChildrenPlacementPending)) {
        scheduleHtmlUpdate(PendingHtmlPlacement);
        return;
    }
    for (const UIWidgetPtr& child : parent->getChildren())
        child->scheduleHtmlUpdate(PendingHtmlPlacement);
    parent->setProp(PropChildrenPlacementPending, true);
}

void UIWidget::scheduleContainedLayout()
{
    if (!isOnHtml())
        return;
    // Flex and table layouts size and place their items and cells.
    if (isFlexContainer() || css().display == DisplayType::Table) {
        scheduleHtmlUpdate(PendingHtmlLayout);
        return;
    }
    for (const UIWidgetPtr& child : m_children) {
        if (child->isDestroyed())
            continue;
        if (htmlbox::sizedByContainer(*child)) {
            // Sizes recorded in this pass are computed again.
            if (child->css().width.unit == SizeUnit::Auto || child->css().width.unit == SizeUnit::Percent)
                htmlbox::markDirty(child->editCss().width);
            if (child->css().height.unit == SizeUnit::Percent)
                htmlbox::markDirty(child->editCss().height);
        } else if (!htmlbox::placedByContainer(*child)) {
            continue;
        }
        child->scheduleHtmlUpdate(PendingHtmlLayout);
    }
}

void UIWidget::assignHtmlId()
{
    if (!m_htmlNode)
        return;
    m_htmlId = "html_" + std::to_string(++s_htmlIdCounter);
    const std::string id = m_htmlNode->getAttr("id");
    if (id.empty())
        return;
    // The document's own element of that id is another one: a duplicate
    // keeps the unique html id.
    const UIWidgetPtr parent = getParent();
    // So does a sibling of that id, as another document's element under
    // the same parent: the flow anchors siblings by id, and two of one id
    // would anchor a box to itself.
    if (const UIWidgetPtr sibling = parent ? parent->getChildById(id) : nullptr; sibling && sibling.get() != this) {
        setId(m_htmlId);
        return;
    }
    if (parent && parent->m_htmlNode) {
        const HtmlNodePtr owner = parent->m_htmlNode->getElementById(id);
        if (owner && owner != m_htmlNode) {
            setId(m_htmlId);
            return;
        }
    }
    setId(id);
}

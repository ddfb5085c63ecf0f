#include "ui/uilayout.h"

#include "events/eventdispatcher.h"
#include "ui/uiwidget.h"

UILayout::UILayout(const UIWidgetPtr& parentWidget) : m_parentWidget(parentWidget) {}

UILayout::~UILayout() = default;

void UILayout::update()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent || isUpdateDisabled())
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The parent's handlers may drop the last other owner of this layout.
    const UILayoutPtr self = selfLayout();
    m_updating = true;
    internalUpdate();
    parent->onLayoutUpdate();
    m_updating = false;
    if (!m_updateScheduled)
        m_chainedUpdates = 0;
}

void UILayout::updateLater()
{
    if (isUpdateDisabled() || m_updateScheduled || !getParentWidget())
        return;
    // Deferred events posted by deferred events run in the same poll: past
    // this many placements in a row the next one waits for the next poll.
    constexpr uint16_t MaxChainedUpdates = 64;
    if (m_updating && m_chainedUpdates < MaxChainedUpdates)
        ++m_chainedUpdates;
    auto run = [self = selfLayout()] {
        self->m_updateScheduled = false;
        self->update();
    };
    if (m_chainedUpdates < MaxChainedUpdates)
        g_dispatcher.deferEvent(std::move(run));
    else
        g_dispatcher.addEvent(std::move(run));
    m_updateScheduled = true;
}

void UILayout::enableUpdates()
{
    if (m_updateDisabled > 0)
        --m_updateDisabled;
}

void UILayout::takeStateOf(UILayout& previous)
{
    m_parentWidget = previous.m_parentWidget;
    m_updateDisabled = previous.m_updateDisabled;
    const bool scheduled = previous.m_updateScheduled;
    previous.setParent(nullptr);
    // Its queued update finds no parent now: this one runs instead.
    if (scheduled)
        updateLater();
}

void UILayout::fitParent(const UIWidgetPtr& parent, int extent, bool vertical)
{
    if (extent == (vertical ? parent->getHeight() : parent->getWidth()))
        return;
    g_dispatcher.deferEvent([parent, extent, vertical] {
        Rect rect = parent->getRect();
        if (vertical)
            rect.setHeight(extent);
        else
            rect.setWidth(extent);
        parent->setRect(rect);
    });
}

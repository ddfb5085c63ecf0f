#pragma once

#include "graphics/declarations.h"
#include "platform/inputevent.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"

// Owner of the widget tree under the root widget "root".
class UIManager
{
public:
    void init();
    void terminate();

    // Logic thread.
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);
    // Records the user interface; only the foreground pool holds it.
    void render(DrawPoolType type);

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }

    // A destroyed widget leaves the manager's bookkeeping.
    void onWidgetDestroy(const UIWidgetPtr& widget);

private:
    UIWidgetPtr m_rootWidget;
};

extern UIManager& g_ui;

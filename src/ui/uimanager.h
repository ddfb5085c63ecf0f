#pragma once

#include <string>
#include <unordered_map>
#include <deque>

#include "graphics/declarations.h"
#include "kzml/declarations.h"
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

    // The style store (uistyles.cpp): styles by name and by lower-case
    // name, each a copy of its base with the declaration merged in.
    // Declarations are top-level nodes "Name < Base" of kzui files; "#Name"
    // makes a style that later plain declarations leave alone.
    bool importStyle(const std::string& file, bool checkDeviceStyles = true);
    // Throws for a tag that is no declaration and for an unknown base.
    void importStyleFromKZML(const KZMLNodePtr& declaration);
    void importStylesFromNode(const KZMLNodePtr& node);
    // A never declared name beginning with "UI" makes the style of that widget class.
    KZMLNodePtr getStyle(const std::string& styleName);
    std::string getStyleClass(const std::string& styleName);
    std::string getStyleName(const std::string& styleName);
    void clearStyles() { m_styles.clear(); }

    // A destroyed widget leaves the manager's bookkeeping.
    void onWidgetDestroy(const UIWidgetPtr& widget);

    // Input routing (uimanager.cpp). The receivers are the root unless a
    // widget grabbed the mouse or the keyboard.
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }

    void changePressedWidget(const UIWidgetPtr& newWidget, const Point& clickPos, bool fireClicks);
    bool changeDraggingWidget(const UIWidgetPtr& newWidget, const Point& point);
    // Now, or once on the next dispatcher turn however often it is asked.
    void updateHoveredWidget(bool now = false);
    // A change of the tree under the mouse: the hover follows next turn.
    void updateHoverUnderMouse(const UIWidgetPtr& widget);

private:
    void mousePress(const InputEvent& event);
    void mouseRelease(const InputEvent& event);
    void mouseMove(const InputEvent& event);
    void mouseWheel(const InputEvent& event);

    UIWidgetPtr m_rootWidget;
    std::unordered_map<std::string, KZMLNodePtr> m_styles;

    // Input routing.
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_hoverUpdateScheduled{false};
    bool m_drawDebugBoxes{false};
};

extern UIManager& g_ui;

#pragma once

#include <string>
#include <unordered_map>
#include <deque>
#include <functional>
#include <memory>

#include "graphics/declarations.h"
#include "kzml/declarations.h"
#include "platform/inputevent.h"
#include "platform/platform.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"

class ScheduledEvent;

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

    // Widgets from kzui files (uiloader.cpp): the file's style declarations
    // are imported and its one main widget is created under the parent, or
    // the main widget of the device's or the system's variant file
    // ("name.device"). Failures are logged and give no widget.
    UIWidgetPtr loadUI(const std::string& file, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& file);
    UIWidgetPtr loadUIFromString(const std::string& data, const UIWidgetPtr& parent);
    // These throw: a missing file, a second main widget, an unknown style.
    KZMLNodePtr loadDeviceUI(const std::string& file, Platform::DeviceType deviceType);
    KZMLNodePtr loadOsUI(const std::string& file, Platform::OperatingSystem os);
    static KZMLNodePtr findMainWidgetNode(const KZMLDocumentPtr& document);
    // A widget of the style's Lua class, attached, styled, then its declared
    // children; "onCreate" before the style, "onSetup" after the children.
    UIWidgetPtr createWidget(const std::string& styleName, const UIWidgetPtr& parent);
    UIWidgetPtr createWidgetFromKZML(const KZMLNodePtr& widgetNode, const UIWidgetPtr& parent);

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
    // An HTML document's widgets are pressed and hovered as a chain, as CSS
    // does for ancestors: every widget under the pointer.
    void changePressedWidgets(const std::deque<UIWidgetPtr>& widgets, const Point& clickPos, bool fireClicks);
    bool changeDraggingWidget(const UIWidgetPtr& newWidget, const Point& point);
    // Now, or once on the next dispatcher turn however often it is asked.
    void updateHoveredWidget(bool now = false);
    // The text event under the pointer in the hovered widget, when it
    // listens for text hover.
    void updateHoveredText(bool now = false);
    // A change of the tree under the mouse: the hover follows next turn.
    void updateHoverUnderMouse(const UIWidgetPtr& widget);

private:
    // Imports the declarations in order and hands on the main widget's node;
    // a second one throws.
    void readTopLevelNodes(const KZMLDocumentPtr& document, const std::function<void(const KZMLNodePtr&)>& onMainWidget);
    KZMLNodePtr loadVariantUI(const std::string& file, const std::string& variant, const char* kind);
    void updateHoveredChain(const Point& point);
    // While modules reload live: destroyed widgets that something still
    // holds a second later are reported.
    void watchDestroyedWidget(const UIWidgetPtr& widget);
    static void checkDestroyedWidgets(const std::deque<UIWidgetPtr>& widgets);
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
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    std::shared_ptr<ScheduledEvent> m_destroyCheckEvent;
    std::deque<UIWidgetPtr> m_hoveredChain;
    std::deque<UIWidgetPtr> m_pressedChain;
    bool m_hoverUpdateScheduled{false};
    bool m_drawDebugBoxes{false};
    bool m_textHoverUpdateScheduled{false};
    std::string m_hoveredText;
};

extern UIManager& g_ui;

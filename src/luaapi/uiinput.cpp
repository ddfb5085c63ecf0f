/*
 * Adds interaction to the Lua interface of widgets: loading and creating them through g_ui, then
 * dragging, mouse and keyboard grabs, visibility, hover and press state, and event listeners on
 * the widget itself. Nothing is registered as a class here; the rows extend the g_ui table and the
 * UIWidget class that registerUiLuaApi sets up.
 */
#include "luaapi/arearegistrations.h"

#include "kzml/luakzmlcasts.h"
#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

void luaapi::registerUiInputLuaApi()
{
    // These rows answer for the interface as a whole, such as which widget is being dragged or
    // whether the mouse is grabbed at all. The grab itself is taken and released on a widget,
    // through grabMouse and ungrabMouse below.
    g_lua.bindSingletonFunctions("g_ui", &g_ui, {
        {"loadUI", &UIManager::loadUI},
        {"loadUIFromString", &UIManager::loadUIFromString},
        {"displayUI", &UIManager::displayUI},
        {"createWidget", &UIManager::createWidget},
        {"createWidgetFromKZML", &UIManager::createWidgetFromKZML},
        {"getDraggingWidget", &UIManager::getDraggingWidget},
        {"getPressedWidget", &UIManager::getPressedWidget},
        {"isMouseGrabbed", &UIManager::isMouseGrabbed},
        {"isKeyboardGrabbed", &UIManager::isKeyboardGrabbed},
    });
    // Binds more rows to UIWidget without registering it, so the class must already be known to
    // the binder. The rows reach derived widgets as well, since those name UIWidget as their base.
    g_lua.bindClassFunctions<UIWidget>({
        {"setDraggable", &UIWidget::setDraggable},
        {"isDraggable", &UIWidget::isDraggable},
        {"grabMouse", &UIWidget::grabMouse},
        {"ungrabMouse", &UIWidget::ungrabMouse},
        {"grabKeyboard", &UIWidget::grabKeyboard},
        {"ungrabKeyboard", &UIWidget::ungrabKeyboard},
        {"focusNextChild", &UIWidget::focusNextChild},
        {"show", &UIWidget::show},
        {"hide", &UIWidget::hide},
        {"showChildren", &UIWidget::showChildren},
        {"hideChildren", &UIWidget::hideChildren},
        {"enable", &UIWidget::enable},
        {"disable", &UIWidget::disable},
        {"setDisabled", &UIWidget::setDisabled},
        {"isDisabled", &UIWidget::isDisabled},
        {"isHidden", &UIWidget::isHidden},
        {"getHoveredChild", &UIWidget::getHoveredChild},
        {"isChildHovered", &UIWidget::isChildHovered},
        {"isHovered", &UIWidget::isHovered},
        {"isPressed", &UIWidget::isPressed},
        {"isDragging", &UIWidget::isDragging},
        {"setAutoRepeatDelay", &UIWidget::setAutoRepeatDelay},
        {"getAutoRepeatDelay", &UIWidget::getAutoRepeatDelay},
        {"getLastClickPosition", &UIWidget::getLastClickPosition},
        {"setEventListener", &UIWidget::setEventListener},
        {"removeEventListener", &UIWidget::removeEventListener},
        {"hasEventListener", &UIWidget::hasEventListener},
    });
}

/*
 * Sets up the core of the widget interface for Lua: the g_ui table with the root widget, a hook
 * that lets widgets pass style nodes to Lua, and the UIWidget class with its tree, focus, state
 * and style members. Other registration functions add to the same table and class, covering input,
 * layouts and HTML placement. UIWidget is also the base named by widget classes such as UIGraph
 * and UIParticles.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "luaapi/luacolorcasts.h"
#include "luaapi/luageometrycasts.h"
#include "luaapi/luakzmlcasts.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// UIWidget is registered here, whereas registerUiInputLuaApi, registerUiLayoutsLuaApi and
// registerUiHtmlLuaApi only bind further rows to it. Call this function ahead of them, and ahead
// of the classes derived from UIWidget.
void luaapi::registerUiLuaApi()
{
    // This is only part of g_ui: registerUiInputLuaApi binds the loading, creating and grab
    // queries under the same name and on the same object.
    g_lua.bindSingletonFunctions("g_ui", &g_ui, {
        {"getRootWidget", &UIManager::getRootWidget},
    });

    // Hands the widget code a function that puts a KZML node on the Lua stack, so UIWidget can
    // pass a style node to a script through the hook and leave the conversion to this side. The
    // setter is called on the class and not on a widget, so one call serves all widgets. It has to
    // run before the first widget needs to give a style node to Lua. The lambda passes on the
    // result of push_luavalue and captures nothing, so it stays usable after this function
    // returns.
    UIWidget::setStyleNodePusher([](const KZMLNodePtr& node) { return push_luavalue(node); });
    g_lua.registerClass<UIWidget>();
    // Row names match their members except for getChildren, which calls getChildrenList; search
    // for that name when tracing a script's call. Related members may be bound elsewhere:
    // focusPreviousChild is here but focusNextChild is with the input rows, and setEnabled and
    // setVisible are here while enable, disable, show and hide are there. Look through those lists
    // before adding a row, so that no name is bound twice on the class.
    g_lua.bindClassFunctions<UIWidget>({
        {"create", [] { return std::make_shared<UIWidget>(); }},
        {"addChild", &UIWidget::addChild},
        {"insertChild", &UIWidget::insertChild},
        {"removeChild", &UIWidget::removeChild},
        {"removeChildByIndex", &UIWidget::removeChildByIndex},
        {"removeChildren", &UIWidget::removeChildren},
        {"moveChildToIndex", &UIWidget::moveChildToIndex},
        {"reorderChildren", &UIWidget::reorderChildren},
        {"raise", &UIWidget::raise},
        {"lower", &UIWidget::lower},
        {"raiseChild", &UIWidget::raiseChild},
        {"lowerChild", &UIWidget::lowerChild},
        {"lock", &UIWidget::lock},
        {"unlock", &UIWidget::unlock},
        {"lockChild", &UIWidget::lockChild},
        {"unlockChild", &UIWidget::unlockChild},
        {"isChildLocked", &UIWidget::isChildLocked},
        {"hasChild", &UIWidget::hasChild},
        {"setParent", &UIWidget::setParent},
        {"getParent", &UIWidget::getParent},
        {"getRootParent", &UIWidget::getRootParent},
        {"destroy", &UIWidget::destroy},
        {"destroyChildren", &UIWidget::destroyChildren},
        {"focus", &UIWidget::focus},
        {"focusChild", &UIWidget::focusChild},
        {"focusPreviousChild", &UIWidget::focusPreviousChild},
        {"getChildIndex", &UIWidget::getChildIndex},
        {"getChildAfter", &UIWidget::getChildAfter},
        {"getChildBefore", &UIWidget::getChildBefore},
        {"getChildById", &UIWidget::getChildById},
        {"getChildByIndex", &UIWidget::getChildByIndex},
        {"getFirstChild", &UIWidget::getFirstChild},
        {"getLastChild", &UIWidget::getLastChild},
        {"getChildByPos", &UIWidget::getChildByPos},
        {"getChildByState", &UIWidget::getChildByState},
        {"getNearestChild", &UIWidget::getNearestChild},
        {"getNextWidget", &UIWidget::getNextWidget},
        {"getPrevWidget", &UIWidget::getPrevWidget},
        {"backwardsGetWidgetById", &UIWidget::backwardsGetWidgetById},
        {"recursiveGetChildById", &UIWidget::recursiveGetChildById},
        {"recursiveGetChildByPos", &UIWidget::recursiveGetChildByPos},
        {"recursiveGetChildByState", &UIWidget::recursiveGetChildByState},
        {"recursiveGetChildren", &UIWidget::recursiveGetChildren},
        {"recursiveGetChildrenByPos", &UIWidget::recursiveGetChildrenByPos},
        {"recursiveGetChildrenByState", &UIWidget::recursiveGetChildrenByState},
        {"getChildren", &UIWidget::getChildrenList},
        {"getChildCount", &UIWidget::getChildCount},
        {"getFocusedChild", &UIWidget::getFocusedChild},
        {"hasState", &UIWidget::hasState},
        {"getStates", &UIWidget::getStates},
        {"setId", &UIWidget::setId},
        {"getId", &UIWidget::getId},
        {"getSource", &UIWidget::getSource},
        {"setEnabled", &UIWidget::setEnabled},
        {"setVisible", &UIWidget::setVisible},
        {"setFocusable", &UIWidget::setFocusable},
        {"setPhantom", &UIWidget::setPhantom},
        {"setClipping", &UIWidget::setClipping},
        {"setAutoFocusPolicy", &UIWidget::setAutoFocusPolicy},
        {"getAutoFocusPolicy", &UIWidget::getAutoFocusPolicy},
        {"setLastFocusReason", &UIWidget::setLastFocusReason},
        {"getLastFocusReason", &UIWidget::getLastFocusReason},
        {"isDestroyed", &UIWidget::isDestroyed},
        {"isExplicitlyEnabled", &UIWidget::isExplicitlyEnabled},
        {"isExplicitlyVisible", &UIWidget::isExplicitlyVisible},
        {"isEnabled", &UIWidget::isEnabled},
        {"isVisible", &UIWidget::isVisible},
        {"isFocusable", &UIWidget::isFocusable},
        {"isFocused", &UIWidget::isFocused},
        {"isActive", &UIWidget::isActive},
        {"isPhantom", &UIWidget::isPhantom},
        {"isClipping", &UIWidget::isClipping},
        {"isFirstOnStyle", &UIWidget::isFirstOnStyle},
        {"setStyleFromNode", &UIWidget::setStyleFromNode},
        {"mergeStyle", &UIWidget::mergeStyle},
        {"applyStyle", &UIWidget::applyStyle},
        {"getStyle", &UIWidget::getStyle},
        {"getStyleName", &UIWidget::getStyleName},
        {"setChecked", &UIWidget::setChecked},
        {"setOn", &UIWidget::setOn},
        {"isChecked", &UIWidget::isChecked},
        {"isOn", &UIWidget::isOn},
        {"getColor", &UIWidget::getColor},
        {"getBackgroundColor", &UIWidget::getBackgroundColor},
        {"getOpacity", &UIWidget::getOpacity},
        {"setRect", &UIWidget::setRect},
        {"getRect", &UIWidget::getRect},
    });
}

/*
 * Brings the layout classes to Lua and adds the widget members that work with them. UILayout is
 * the root; box, grid and anchor layouts derive from it, vertical and horizontal layouts from the
 * box, flex and table layouts from the anchor layout. A script creates a concrete layout for a
 * parent widget, adjusts it through the class rows and attaches it with the widget's setLayout.
 * Shared members are bound once on the base.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "kzml/luakzmlcasts.h"
#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "ui/uianchorlayout.h"
#include "ui/uiboxlayout.h"
#include "ui/uiflexlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uitablelayout.h"
#include "ui/uiwidget.h"

// Classes are registered from the base downwards, each one after the base it names. Keep a new
// layout class below its base.
void luaapi::registerUiLayoutsLuaApi()
{
    g_lua.registerClass<UILayout>();
    // The isUI... rows let a script that holds some layout, for example from getLayout, find out
    // its kind before it calls members of that kind. There is no create row, as a bare UILayout is
    // not meant to be made from Lua.
    g_lua.bindClassFunctions<UILayout>({
        {"update", &UILayout::update},
        {"updateLater", &UILayout::updateLater},
        {"applyStyle", &UILayout::applyStyle},
        {"addWidget", &UILayout::addWidget},
        {"removeWidget", &UILayout::removeWidget},
        {"disableUpdates", &UILayout::disableUpdates},
        {"enableUpdates", &UILayout::enableUpdates},
        {"setParent", &UILayout::setParent},
        {"getParentWidget", &UILayout::getParentWidget},
        {"isUpdateDisabled", &UILayout::isUpdateDisabled},
        {"isUpdating", &UILayout::isUpdating},
        {"isUIAnchorLayout", &UILayout::isUIAnchorLayout},
        {"isUIBoxLayout", &UILayout::isUIBoxLayout},
        {"isUIHorizontalLayout", &UILayout::isUIHorizontalLayout},
        {"isUIVerticalLayout", &UILayout::isUIVerticalLayout},
        {"isUIGridLayout", &UILayout::isUIGridLayout},
        {"isUIFlexLayout", &UILayout::isUIFlexLayout},
        {"isUITableLayout", &UILayout::isUITableLayout},
    });

    // The box layout carries what vertical and horizontal layouts share, spacing and fitting to
    // the children. It has no create row; scripts make one of the two directions.
    g_lua.registerClass<UIBoxLayout, UILayout>();
    g_lua.bindClassFunctions<UIBoxLayout>({
        {"setSpacing", &UIBoxLayout::setSpacing},
        {"setFitChildren", &UIBoxLayout::setFitChildren},
    });

    g_lua.registerClass<UIVerticalLayout, UIBoxLayout>();
    // The argument of create is the parent widget and not a layout, so Lua calls it with a dot:
    // UIVerticalLayout.create(parent). The other layout classes with a create row follow the same
    // form.
    g_lua.bindClassFunctions<UIVerticalLayout>({
        {"create", [](const UIWidgetPtr& parent) { return std::make_shared<UIVerticalLayout>(parent); }},
        {"setAlignBottom", &UIVerticalLayout::setAlignBottom},
        {"isAlignBottom", &UIVerticalLayout::isAlignBottom},
    });

    // The horizontal twin of the class above: setAlignRight stands where the vertical layout has
    // setAlignBottom, and setSpacing and setFitChildren come from UIBoxLayout.
    g_lua.registerClass<UIHorizontalLayout, UIBoxLayout>();
    g_lua.bindClassFunctions<UIHorizontalLayout>({
        {"create", [](const UIWidgetPtr& parent) { return std::make_shared<UIHorizontalLayout>(parent); }},
        {"setAlignRight", &UIHorizontalLayout::setAlignRight},
    });

    g_lua.registerClass<UIGridLayout, UILayout>();
    // Cell size can be set whole through setCellSize or by one side through setCellWidth and
    // setCellHeight. The isUIGridLayout row repeats a name already bound on UILayout, here taken
    // from the grid class.
    g_lua.bindClassFunctions<UIGridLayout>({
        {"create", [](const UIWidgetPtr& parent) { return std::make_shared<UIGridLayout>(parent); }},
        {"setCellSize", &UIGridLayout::setCellSize},
        {"setCellWidth", &UIGridLayout::setCellWidth},
        {"setCellHeight", &UIGridLayout::setCellHeight},
        {"setCellSpacing", &UIGridLayout::setCellSpacing},
        {"setFlow", &UIGridLayout::setFlow},
        {"setNumColumns", &UIGridLayout::setNumColumns},
        {"setNumLines", &UIGridLayout::setNumLines},
        {"getNumColumns", &UIGridLayout::getNumColumns},
        {"getNumLines", &UIGridLayout::getNumLines},
        {"getCellSize", &UIGridLayout::getCellSize},
        {"getCellSpacing", &UIGridLayout::getCellSpacing},
        {"isUIGridLayout", &UIGridLayout::isUIGridLayout},
    });

    g_lua.registerClass<UIAnchorLayout, UILayout>();
    // The fill and centerIn rows here belong to the layout object. UIWidget has rows with the same
    // names further down, so which one runs depends on whether the script calls a layout or a
    // widget.
    g_lua.bindClassFunctions<UIAnchorLayout>({
        {"create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); }},
        {"removeAnchors", &UIAnchorLayout::removeAnchors},
        {"centerIn", &UIAnchorLayout::centerIn},
        {"fill", &UIAnchorLayout::fill},
    });
    // An HTML box's display picks them; Lua sees them as anchor layouts.
    g_lua.registerClass<UIFlexLayout, UIAnchorLayout>();
    // No rows and no create are bound for it, so a script that receives a table layout from
    // getLayout works with the members of UIAnchorLayout and UILayout.
    g_lua.registerClass<UITableLayout, UIAnchorLayout>();

    // The widget's side of layouts and anchors.
    g_lua.bindClassFunctions<UIWidget>({
        {"addAnchor", &UIWidget::addAnchor},
        {"removeAnchor", &UIWidget::removeAnchor},
        {"fill", &UIWidget::fill},
        {"centerIn", &UIWidget::centerIn},
        {"breakAnchors", &UIWidget::breakAnchors},
        {"updateParentLayout", &UIWidget::updateParentLayout},
        {"updateLayout", &UIWidget::updateLayout},
        {"disableUpdateTemporarily", &UIWidget::disableUpdateTemporarily},
        {"setLayout", &UIWidget::setLayout},
        {"getLayout", &UIWidget::getLayout},
        {"getAnchoredLayout", &UIWidget::getAnchoredLayout},
        {"hasAnchoredLayout", &UIWidget::hasAnchoredLayout},
        {"getAnchors", &UIWidget::getAnchors},
        {"getAnchorType", &UIWidget::getAnchorType},
        {"setFixedSize", &UIWidget::setFixedSize},
        {"isFixedSize", &UIWidget::isFixedSize},
        {"setVirtualOffset", &UIWidget::setVirtualOffset},
        {"getVirtualOffset", &UIWidget::getVirtualOffset},
        {"getChildrenRect", &UIWidget::getChildrenRect},
        {"intersects", &UIWidget::intersects},
        {"intersectsMargin", &UIWidget::intersectsMargin},
        {"intersectsPadding", &UIWidget::intersectsPadding},
    });
}

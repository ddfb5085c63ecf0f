/*
 * Exposes how a widget is painted: background, icon, border, image, opacity, rotation and shader,
 * plus the debug boxes switch of g_ui. Setters mostly go straight to UIWidget through member
 * pointers. Many getters have no pointer of their own here; they are short lambdas, wrapped by
 * objectMember, that take one part out of a rect, a point or a border side. The draw order setters
 * of the four layers all end in setDrawOrder, differing just in the layer constant they pass.
 */
#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "luaapi/objectmember.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    using Widget = const UIWidgetPtr&;
}

// Adds rows to UIWidget without registering the class, and the style, accessor and text
// registrations add their own rows to the same class, so look there too before choosing a new
// name. Widget, used in the lambdas, is a const reference to the shared pointer: calling one does
// not copy the pointer, and the const covers the pointer, not the widget, which is why setter
// lambdas can still change it. The lambdas dereference that pointer at once and so need a non-null
// widget.
void luaapi::registerUiWidgetDrawingLuaApi()
{
    // The style registration binds its own rows under this same g_ui name and object. The two
    // calls must keep using the same name and the same singleton, or scripts would find the style
    // functions and the debug switch on different objects.
    g_lua.bindSingletonFunctions("g_ui", &g_ui, {
        {"setDebugBoxesDrawing", &UIManager::setDebugBoxesDrawing},
        {"isDrawingDebugBoxes", &UIManager::isDrawingDebugBoxes},
    });

    // Background and image parts are read from their rects: a background rect at x 4, y 6, 20 wide
    // and 10 high gives offset (4, 6) and size (20, 10). Icons differ: offsets come from
    // getIconOffset but width, height and size from getIconRect. Icon alignment crosses as an int
    // in both directions, and the setter casts without a range check, so scripts must pass an
    // AlignmentFlag value. Border setters end in the side, as in setBorderWidthTop, while getters
    // put it in the middle, as in getBorderTopWidth. Both rotate and setRotation call setRotation
    // with the given value.
    g_lua.bindClassFunctions<UIWidget>({
        {"setColor", &UIWidget::setColor},
        {"setBackgroundColor", &UIWidget::setBackgroundColor},
        {"setBackgroundOffsetX", &UIWidget::setBackgroundOffsetX},
        {"setBackgroundOffsetY", &UIWidget::setBackgroundOffsetY},
        {"setBackgroundOffset", &UIWidget::setBackgroundOffset},
        {"setBackgroundWidth", &UIWidget::setBackgroundWidth},
        {"setBackgroundHeight", &UIWidget::setBackgroundHeight},
        {"setBackgroundSize", &UIWidget::setBackgroundSize},
        {"setBackgroundRect", &UIWidget::setBackgroundRect},
        {"getBackgroundRect", &UIWidget::getBackgroundRect},
        {"getBackgroundOffsetX", objectMember([](Widget w) { return w->getBackgroundRect().x(); })},
        {"getBackgroundOffsetY", objectMember([](Widget w) { return w->getBackgroundRect().y(); })},
        {"getBackgroundOffset", objectMember([](Widget w) { return w->getBackgroundRect().topLeft(); })},
        {"getBackgroundWidth", objectMember([](Widget w) { return w->getBackgroundRect().width(); })},
        {"getBackgroundHeight", objectMember([](Widget w) { return w->getBackgroundRect().height(); })},
        {"getBackgroundSize", objectMember([](Widget w) { return w->getBackgroundRect().size(); })},
        {"setBackgroundDrawOrder", objectMember([](Widget w, int order) { w->setDrawOrder(Fw::BackgroundLayer, order); })},

        {"setIcon", &UIWidget::setIcon},
        {"setIconColor", &UIWidget::setIconColor},
        {"setIconOffsetX", &UIWidget::setIconOffsetX},
        {"setIconOffsetY", &UIWidget::setIconOffsetY},
        {"setIconOffset", &UIWidget::setIconOffset},
        {"setIconWidth", &UIWidget::setIconWidth},
        {"setIconHeight", &UIWidget::setIconHeight},
        {"setIconSize", &UIWidget::setIconSize},
        {"setIconRect", &UIWidget::setIconRect},
        {"setIconClip", &UIWidget::setIconClip},
        {"setIconAlign", objectMember([](Widget w, int align) { w->setIconAlign(static_cast<Fw::AlignmentFlag>(align)); })},
        {"getIconColor", &UIWidget::getIconColor},
        {"getIconOffsetX", objectMember([](Widget w) { return w->getIconOffset().x; })},
        {"getIconOffsetY", objectMember([](Widget w) { return w->getIconOffset().y; })},
        {"getIconOffset", &UIWidget::getIconOffset},
        {"getIconWidth", objectMember([](Widget w) { return w->getIconRect().width(); })},
        {"getIconHeight", objectMember([](Widget w) { return w->getIconRect().height(); })},
        {"getIconSize", objectMember([](Widget w) { return w->getIconRect().size(); })},
        {"getIconRect", &UIWidget::getIconRect},
        {"getIconClip", &UIWidget::getIconClip},
        {"getIconAlign", objectMember([](Widget w) { return static_cast<int>(w->getIconAlign()); })},
        {"setIconDrawOrder", objectMember([](Widget w, int order) { w->setDrawOrder(Fw::IconLayer, order); })},

        {"setBorderWidth", &UIWidget::setBorderWidth},
        {"setBorderWidthTop", &UIWidget::setBorderWidthTop},
        {"setBorderWidthRight", &UIWidget::setBorderWidthRight},
        {"setBorderWidthBottom", &UIWidget::setBorderWidthBottom},
        {"setBorderWidthLeft", &UIWidget::setBorderWidthLeft},
        {"setBorderColor", &UIWidget::setBorderColor},
        {"setBorderColorTop", &UIWidget::setBorderColorTop},
        {"setBorderColorRight", &UIWidget::setBorderColorRight},
        {"setBorderColorBottom", &UIWidget::setBorderColorBottom},
        {"setBorderColorLeft", &UIWidget::setBorderColorLeft},
        {"getBorderTopColor", objectMember([](Widget w) { return w->getBorderColor(Fw::SideTop); })},
        {"getBorderRightColor", objectMember([](Widget w) { return w->getBorderColor(Fw::SideRight); })},
        {"getBorderBottomColor", objectMember([](Widget w) { return w->getBorderColor(Fw::SideBottom); })},
        {"getBorderLeftColor", objectMember([](Widget w) { return w->getBorderColor(Fw::SideLeft); })},
        {"getBorderTopWidth", objectMember([](Widget w) { return w->getBorderWidth(Fw::SideTop); })},
        {"getBorderRightWidth", objectMember([](Widget w) { return w->getBorderWidth(Fw::SideRight); })},
        {"getBorderBottomWidth", objectMember([](Widget w) { return w->getBorderWidth(Fw::SideBottom); })},
        {"getBorderLeftWidth", objectMember([](Widget w) { return w->getBorderWidth(Fw::SideLeft); })},
        {"setBorderDrawOrder", objectMember([](Widget w, int order) { w->setDrawOrder(Fw::BorderLayer, order); })},

        {"getImageSource", &UIWidget::getImageSource},
        {"setImageSource", &UIWidget::setImageSource},
        {"setImageClip", &UIWidget::setImageClip},
        {"setImageOffsetX", &UIWidget::setImageOffsetX},
        {"setImageOffsetY", &UIWidget::setImageOffsetY},
        {"setImageOffset", &UIWidget::setImageOffset},
        {"setImageWidth", &UIWidget::setImageWidth},
        {"setImageHeight", &UIWidget::setImageHeight},
        {"setImageSize", &UIWidget::setImageSize},
        {"setImageRect", &UIWidget::setImageRect},
        {"setImageColor", &UIWidget::setImageColor},
        {"setImageFixedRatio", &UIWidget::setImageFixedRatio},
        {"setImageRepeated", &UIWidget::setImageRepeated},
        {"setImageSmooth", &UIWidget::setImageSmooth},
        {"setImageAutoResize", &UIWidget::setImageAutoResize},
        {"setImageBorderTop", &UIWidget::setImageBorderTop},
        {"setImageBorderRight", &UIWidget::setImageBorderRight},
        {"setImageBorderBottom", &UIWidget::setImageBorderBottom},
        {"setImageBorderLeft", &UIWidget::setImageBorderLeft},
        {"setImageBorder", &UIWidget::setImageBorder},
        {"getImageClip", &UIWidget::getImageClip},
        {"getImageOffsetX", objectMember([](Widget w) { return w->getImageRect().x(); })},
        {"getImageOffsetY", objectMember([](Widget w) { return w->getImageRect().y(); })},
        {"getImageOffset", objectMember([](Widget w) { return w->getImageRect().topLeft(); })},
        {"getImageWidth", objectMember([](Widget w) { return w->getImageRect().width(); })},
        {"getImageHeight", objectMember([](Widget w) { return w->getImageRect().height(); })},
        {"getImageSize", objectMember([](Widget w) { return w->getImageRect().size(); })},
        {"getImageRect", &UIWidget::getImageRect},
        {"getImageColor", &UIWidget::getImageColor},
        {"isImageFixedRatio", &UIWidget::isImageFixedRatio},
        {"isImageSmooth", &UIWidget::isImageSmooth},
        {"isImageAutoResize", &UIWidget::isImageAutoResize},
        {"getImageBorderTop", objectMember([](Widget w) { return w->getImageBorder(Fw::SideTop); })},
        {"getImageBorderRight", objectMember([](Widget w) { return w->getImageBorder(Fw::SideRight); })},
        {"getImageBorderBottom", objectMember([](Widget w) { return w->getImageBorder(Fw::SideBottom); })},
        {"getImageBorderLeft", objectMember([](Widget w) { return w->getImageBorder(Fw::SideLeft); })},
        {"getImageTextureWidth", &UIWidget::getImageTextureWidth},
        {"getImageTextureHeight", &UIWidget::getImageTextureHeight},
        {"setImageDrawOrder", objectMember([](Widget w, int order) { w->setDrawOrder(Fw::ImageLayer, order); })},

        {"setOpacity", &UIWidget::setOpacity},
        {"setRotation", &UIWidget::setRotation},
        {"rotate", &UIWidget::setRotation},
        {"getRotation", &UIWidget::getRotation},
        {"setShader", &UIWidget::setShader},
        {"hasShader", &UIWidget::hasShader},
    });
}

/*
 * Binds the text side of UIWidget for scripts: content, alignment, wrapping, automatic resizing,
 * font, stroke and overflow. It registers no class and adds rows to UIWidget alone, each one a
 * direct member pointer with no adapter between Lua and the widget.
 */
#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "ui/uiwidget.h"

void luaapi::registerUIWidgetTextLuaApi()
{
    // The C++ signatures are what scripts see, so changing a parameter of one of these methods
    // changes the Lua call as well. Unlike the other layers' draw orders, which pass a layer to
    // setDrawOrder, setTextDrawOrder is a method of its own.
    g_lua.bindClassFunctions<UIWidget>({
        {"isTextWrap", &UIWidget::isTextWrap},
        {"resizeToText", &UIWidget::resizeToText},
        {"clearText", &UIWidget::clearText},
        {"setText", &UIWidget::setText},
        {"setColoredText", &UIWidget::setColoredText},
        {"setTextAlign", &UIWidget::setTextAlign},
        {"setTextOffset", &UIWidget::setTextOffset},
        {"setTextWrap", &UIWidget::setTextWrap},
        {"setTextAutoResize", &UIWidget::setTextAutoResize},
        {"setTextVerticalAutoResize", &UIWidget::setTextVerticalAutoResize},
        {"setTextHorizontalAutoResize", &UIWidget::setTextHorizontalAutoResize},
        {"setFont", &UIWidget::setFont},
        {"setFontScale", &UIWidget::setFontScale},
        {"setTTFFont", &UIWidget::setTTFFont},
        {"setStroke", &UIWidget::setStroke},
        {"getText", &UIWidget::getText},
        {"getDrawText", &UIWidget::getDrawText},
        {"getTextAlign", &UIWidget::getTextAlign},
        {"getTextOffset", &UIWidget::getTextOffset},
        {"getFont", &UIWidget::getFont},
        {"getTextSize", &UIWidget::getTextSize},
        {"setTextDrawOrder", &UIWidget::setTextDrawOrder},
        {"getTextByPos", &UIWidget::getTextByPos},
        {"setTextOverflowLength", &UIWidget::setTextOverflowLength},
        {"setTextOverflowCharacter", &UIWidget::setTextOverflowCharacter},
    });
}

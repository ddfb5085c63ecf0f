#include "luaapi/arearegistrations.h"

#include "html/htmlmanager.h"
#include "lua/luabinder.h"
#include "ui/uiwidget.h"

void luaapi::registerHtmlDocumentsLuaApi()
{
    g_lua.bindSingletonFunctions("g_html", &g_html, {
        {"load", &HtmlManager::load},
        {"destroy", &HtmlManager::destroy},
        {"addGlobalStyle", &HtmlManager::addGlobalStyle},
        {"getRootWidget", &HtmlManager::getRootWidget},
        {"createWidgetFromHTML", &HtmlManager::createWidgetFromHTML},
    });

    g_lua.bindClassFunctions<UIWidget>({
        {"append", &UIWidget::append},
        {"insert", &UIWidget::insert},
        {"prepend", &UIWidget::prepend},
        {"html", &UIWidget::html},
        {"remove", &UIWidget::remove},
        {"querySelector", &UIWidget::querySelector},
        {"querySelectorAll", &UIWidget::querySelectorAll},
    });
}

/*
 * Lets scripts load and style HTML documents through g_html, and adds HTML editing and selector
 * queries to every UIWidget.
 */
#include "luaapi/arearegistrations.h"

#include "html/htmlmanager.h"
#include "lua/luabinder.h"
#include "luaapi/objectmember.h"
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

    // UIWidget is only extended here, so its class must already be registered. The wrapped rows
    // hand the widget to g_html as the first argument, while remove and the two queries are the
    // widget's own members.
    g_lua.bindClassFunctions<UIWidget>({
        {"append", objectMember([](const UIWidgetPtr& w, const std::string& html) { return g_html.append(w, html); })},
        {"insert", objectMember([](const UIWidgetPtr& w, int32_t index, const std::string& html) {
             return g_html.insert(w, index, html);
         })},
        {"prepend", objectMember([](const UIWidgetPtr& w, const std::string& html) { return g_html.prepend(w, html); })},
        {"html", objectMember([](const UIWidgetPtr& w, const std::string& html) { return g_html.html(w, html); })},
        {"remove", &UIWidget::remove},
        {"querySelector", &UIWidget::querySelector},
        {"querySelectorAll", &UIWidget::querySelectorAll},
    });
}

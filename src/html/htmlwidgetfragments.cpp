// Fragments of HTML added under a widget of a document.

#include "html/htmlmanager.h"
#include "ui/uiwidget.h"

HtmlManager::WidgetPtr HtmlManager::append(const WidgetPtr& widget, const std::string& html)
{
    if (!widget || !widget->getHtmlNode())
        return nullptr;
    return createWidgetFromHTML(html, widget, widget->getHtmlDocumentId());
}

HtmlManager::WidgetPtr HtmlManager::insert(const WidgetPtr& widget, int32_t index, const std::string& html)
{
    if (!widget || !widget->getHtmlNode())
        return nullptr;
    widget->setInsertIndex(index);
    const WidgetPtr created = append(widget, html);
    // A fragment that built nothing leaves no position for a later child.
    widget->setInsertIndex(-1);
    return created;
}

HtmlManager::WidgetPtr HtmlManager::html(const WidgetPtr& widget, const std::string& html)
{
    if (!widget)
        return nullptr;
    widget->destroyChildren();
    return append(widget, html);
}

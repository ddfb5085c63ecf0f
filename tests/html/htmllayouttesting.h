#pragma once

// Widget trees built from small HTML snippets, the way a document's
// elements become widgets: one widget per element, linked to its node, with
// the tag's display, "width: auto" and "height: auto" first and the
// element's "style" declarations after them, applied as style keys once the
// widget is in the tree.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dom/cssparser.h"
#include "dom/htmlnode.h"
#include "dom/htmlparser.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uihtmlupdates.h"
#include "ui/uiwidget.h"

namespace htmllayouttest {

inline std::string defaultDisplay(const std::string& tag)
{
    if (tag == "span" || tag == "b" || tag == "img")
        return "inline";
    if (tag == "table")
        return "table";
    if (tag == "tr")
        return "table-row";
    if (tag == "td" || tag == "th")
        return "table-cell";
    if (tag == "tbody")
        return "table-row-group";
    if (tag == "thead")
        return "table-header-group";
    if (tag == "caption")
        return "table-caption";
    return "block";
}

struct Document
{
    HtmlNodePtr root;
    // The widget the top-level elements are children of.
    UIWidgetPtr body;
    // Every element's widget in document order.
    std::vector<UIWidgetPtr> widgets;

    UIWidgetPtr operator[](const std::string& id) const { return body->recursiveGetChildById(id); }
};

inline void buildChildren(Document& document, const HtmlNodePtr& node, const UIWidgetPtr& parent)
{
    for (const HtmlNodePtr& child : node->getChildren()) {
        // A text node with text is a widget that shows it.
        if (child->getType() == HtmlNodeType::Text && !stdext::trimmed(child->getText()).empty()) {
            auto text = std::make_shared<UIWidget>();
            text->setHtmlNode(child);
            parent->addChild(text);
            text->setText(stdext::trimmed(child->getText()));
            document.widgets.push_back(text);
            continue;
        }
        if (!child->isElement())
            continue;
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(child);
        parent->addChild(widget);
        document.widgets.push_back(widget);

        // The tag's own values first, as a user-agent sheet gives them.
        const KZMLNodePtr defaults = KZMLNode::create(child->getTag());
        if (!child->getAttr("id").empty())
            defaults->addChild(KZMLNode::create("id", child->getAttr("id")));
        defaults->addChild(KZMLNode::create("display", defaultDisplay(child->getTag())));
        defaults->addChild(KZMLNode::create("width", "auto"));
        defaults->addChild(KZMLNode::create("height", "auto"));
        widget->applyStyle(defaults);

        const KZMLNodePtr declared = KZMLNode::create(child->getTag());
        for (const css::Declaration& declaration : css::parseDeclarations(child->getAttr("style"))) {
            child->getInlineStyle()[declaration.property] = declaration.value;
            declared->addChild(KZMLNode::create(declaration.property, declaration.value));
        }
        widget->applyStyle(declared);
        buildChildren(document, child, widget);
    }
}

// Runs the dispatcher until the update queue is empty.
inline void flush()
{
    for (int polls = 0; polls < 64; ++polls) {
        g_dispatcher.poll();
        if (pendingHtmlUpdateCount() == 0)
            return;
    }
    ADD_FAILURE() << "the HTML update queue did not drain";
}

// The tree of `html` in a body of the given size at (0, 0), as the HTML
// layer builds it, before its first layout.
inline Document buildWithoutLayout(std::string_view html, Size bodySize = Size(800, 600))
{
    Document document;
    document.root = html::parse(html);
    document.body = std::make_shared<UIWidget>();
    document.body->setRect(Rect(0, 0, bodySize.width(), bodySize.height()));
    buildChildren(document, document.root, document.body);
    return document;
}

// Lays the whole tree out in document order.
inline void layOut(const Document& document)
{
    for (const UIWidgetPtr& widget : document.widgets)
        widget->scheduleHtmlUpdate(PendingHtmlLayout);
    flush();
}

inline Document build(std::string_view html, Size bodySize = Size(800, 600))
{
    Document document = buildWithoutLayout(html, bodySize);
    layOut(document);
    return document;
}

}

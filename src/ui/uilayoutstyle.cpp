#include <string>
#include <string_view>
#include <vector>

#include "kzml/kzmlexception.h"
#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uianchorlayout.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr std::string_view AnchorPrefix = "anchors.";

    UILayoutPtr createLayout(const std::string& type, const UIWidgetPtr& widget, const KZMLNodePtr& node)
    {
        if (type == "horizontalBox")
            return std::make_shared<UIHorizontalLayout>(widget);
        if (type == "verticalBox")
            return std::make_shared<UIVerticalLayout>(widget);
        if (type == "grid")
            return std::make_shared<UIGridLayout>(widget);
        if (type == "anchor")
            return std::make_shared<UIAnchorLayout>(widget);
        throw KZMLException(node, "cannot determine layout type");
    }

    // "layout": the type as the value or as the child "type"; the other
    // children are the layout's own keys.
    void applyLayoutStyle(UIWidget& widget, const KZMLNodePtr& node)
    {
        // Each style with a type makes a fresh layout, even of the same kind.
        std::string type(node->value());
        if (type.empty())
            if (const KZMLNodePtr typeNode = node->get("type"))
                type = typeNode->value();
        if (!type.empty())
            widget.setLayout(createLayout(type, widget.static_self_cast(), node));
        // Without a type and a layout nothing reads the keys.
        if (node->hasChildren() && widget.getLayout())
            widget.getLayout()->applyStyle(node);
    }

    // "anchors.<edge>: <id>.<edge>" or "none", "anchors.fill: <id>",
    // "anchors.centerIn: <id>".
    void applyAnchorStyle(UIWidget& widget, const KZMLNodePtr& node)
    {
        const std::string_view name = std::string_view(node->tag()).substr(AnchorPrefix.size());
        if (!widget.getParent()) {
            // Later styles of a widget out of the tree leave its anchors alone.
            if (widget.isFirstOnStyle())
                throw KZMLException(node, "cannot create anchor, there is no parent widget!");
            return;
        }
        if (!widget.getAnchoredLayout())
            throw KZMLException(node, "cannot create anchor, the parent widget doesn't use anchor layout!");

        if (name == "fill") {
            widget.fill(std::string(node->value()));
            return;
        }
        if (name == "centerIn") {
            widget.centerIn(std::string(node->value()));
            return;
        }

        const Fw::AnchorEdge anchoredEdge = Fw::translateAnchorEdge(name);
        if (node->value() == "none") {
            widget.removeAnchor(anchoredEdge);
            return;
        }
        const std::vector<std::string> parts = stdext::split(node->value(), ".");
        if (parts.size() != 2)
            throw KZMLException(node, "invalid anchor description");
        if (anchoredEdge == Fw::AnchorNone)
            throw KZMLException(node, "invalid anchor edge");
        const Fw::AnchorEdge hookedEdge = Fw::translateAnchorEdge(parts[1]);
        if (hookedEdge == Fw::AnchorNone)
            throw KZMLException(node, "invalid anchor target edge");
        widget.addAnchor(anchoredEdge, parts[0], hookedEdge);
    }
}

void uistylekeys::registerLayoutStyleKeys(UIStyleKeyRegistry& registry)
{
    registry.add(UIStyleParser::Base, "layout", applyLayoutStyle);
    registry.addPrefix(UIStyleParser::Base, AnchorPrefix, applyAnchorStyle);
}

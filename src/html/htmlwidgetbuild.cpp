// Widgets made for the nodes of a document, and the attributes of each
// element handed to its widget: class styles, a "layout" block, radio
// groups, and everything else to the widget's Lua hook.

#include <array>
#include <string_view>
#include <utility>

#include "core/logger.h"
#include "dom/cssinline.h"
#include "dom/htmlnode.h"
#include "graphics/alignment.h"
#include "html/htmlmanager.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/string.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    // Attribute names of "img" that name the widget's image keys.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 20> ImageAttributes{{
        {"offset-x", "image-offset-x"},
        {"offset-y", "image-offset-y"},
        {"offset", "image-offset"},
        {"width", "image-width"},
        {"height", "image-height"},
        {"size", "image-size"},
        {"rect", "image-rect"},
        {"clip", "image-clip"},
        {"fixed-ratio", "image-fixed-ratio"},
        {"repeated", "image-repeated"},
        {"smooth", "image-smooth"},
        {"color", "image-color"},
        {"border-top", "image-border-top"},
        {"border-right", "image-border-right"},
        {"border-bottom", "image-border-bottom"},
        {"border-left", "image-border-left"},
        {"border", "image-border"},
        {"auto-resize", "image-auto-resize"},
        {"individual-animation", "image-individual-animation"},
        {"src", "image-source"},
    }};

    std::map<std::string, std::string> orderedAttributes(const HtmlNode& node)
    {
        // Sorting by name fixes the order in which attributes are applied, and the copy stays
        // valid if a Lua hook changes the node's attributes meanwhile.
        return {node.getAttributes().begin(), node.getAttributes().end()};
    }
}

std::string HtmlManager::styleNameForTag(const std::string& tag, const HtmlNode& node)
{
    if (tag == "hr")
        return "HorizontalSeparator";
    if (tag == "input") {
        // Without a type, or with one such as "number", the input becomes a text field.
        const std::string& type = node.getAttr("type");
        return type == "checkbox" || type == "radio" ? "QtCheckBox" : "TextEdit";
    }
    if (tag == "select")
        return "QtComboBox";
    if (tag == "textarea")
        return "MultilineTextEdit";
    // Other tags serve as style names themselves; buildWidget falls back to "UIHTML" when no such
    // style is known.
    return tag;
}

void HtmlManager::normalizeAttributeName(const std::string& styleName, const std::string& tag, std::string& name)
{
    // The leading star is kept through renaming, so starred and plain attributes remain distinct
    // names for the Lua hook.
    if (name == "*style")
        name = "*mergeStyle";
    else if (name == "*if")
        name = "*condition-if";
    if (styleName != "CheckBox" && styleName != "ComboBox") {
        if (name == "*value")
            name = "*text";
        else if (name == "value")
            name = "text";
    }
    // Runs after the renames above and for img only: "src" becomes "image-source", while "width"
    // on another tag stays "width".
    if (tag == "img")
        for (const auto& [attribute, used] : ImageAttributes)
            if (name == attribute) {
                name = used;
                break;
            }
}

bool HtmlManager::shouldBuildWidget(const NodePtr& node, const WidgetPtr& parent, const std::string& moduleName)
{
    // Under a parent that was not built from HTML there is no template or select handling, so the
    // node is simply built.
    if (!parent || !parent->getHtmlNode())
        return true;
    if (const std::string templateFor = node->getAttr("*for"); !templateFor.empty()) {
        // Removed before the markup is taken, or building from that markup would meet the same
        // attribute and land here again. The value was copied above because removal ends the
        // stored one.
        node->removeAttr("*for");
        // The number of children already present tells the hook where in the parent the template
        // stood.
        const int count = parent->getChildCount();
        parent->callLuaField("__childFor", moduleName, templateFor, node->outerHTML(), count);
        return false;
    }
    // Children of a select become options through its Lua method, from their text and value, and
    // get no widget of their own.
    if (parent->getHtmlNode()->getTag() == "select") {
        parent->callLuaField("addOptionFromHtml", node->textContent(), node->getAttr("value"));
        return false;
    }
    return true;
}

HtmlManager::WidgetPtr HtmlManager::buildWidget(const NodePtr& node, const WidgetPtr& parent,
                                                std::vector<WidgetPtr>& created, uint32_t id,
                                                const std::string& moduleName, size_t depth)
{
    // Depth 1024 is still built and 1025 is not.
    if (depth > MaxWidgetDepth) {
        // Left out of the document too: every widget's hooks get its node's
        // markup, which would otherwise hold the whole unbuilt depth.
        node->remove();
        // Counts once for each subtree cut off; the descendants of the removed node are not
        // visited or added.
        ++m_tooDeepNodes;
        return nullptr;
    }
    if (!shouldBuildWidget(node, parent, moduleName))
        return nullptr;
    if (node->getType() == HtmlNodeType::Comment || node->getType() == HtmlNodeType::Declaration)
        return nullptr;

    std::string styleName = g_ui.getStyleName(styleNameForTag(node->getTag(), *node));
    if (styleName.empty())
        styleName = "UIHTML";
    const WidgetPtr widget = g_ui.createWidget(styleName, parent);
    // Recorded before the recursion below, which is what puts parents ahead of their children in
    // the list.
    created.push_back(widget);
    // Node and widget must be linked before the children are built, since shouldBuildWidget looks
    // at the parent widget's node.
    node->setWidget(widget);
    widget->setHtmlNode(node);
    widget->setHtmlDocumentId(id);
    widget->assignHtmlId();
    // A difference between the wanted id and the one now held shows that the widget was given
    // another.
    if (const std::string& wanted = node->getAttr("id"); !wanted.empty() && widget->getId() != wanted)
        g_logger.warning("[{}] Duplicate id '{}' detected. Widget id reassigned to '{}'.", moduleName, wanted,
                         widget->getHtmlId());
    // A destroyed widget takes its node out of the tree, which also ends
    // the pair's hold on each other.
    widget->addOnDestroyCallback("htmlNode", [weakNode = std::weak_ptr<HtmlNode>(node)] {
        // The callback holds the node weakly, so it does not keep it alive and does nothing if the
        // node is already gone. The locked pointer keeps the node valid while remove takes it from
        // its parent.
        if (const NodePtr destroyed = weakNode.lock()) {
            destroyed->remove();
            destroyed->setWidget(nullptr);
        }
    });

    if (node->getType() == HtmlNodeType::Text) {
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setFocusable(false);
        widget->setPhantom(true);
    }
    // Stored as an attribute so that applyNodeAttributes later passes the expression to the Lua
    // hook like any other starred attribute.
    if (node->isExpression())
        node->setAttr("*text", node->getText());

    // A copy, because a child that lies too deep removes itself from this list and hooks may
    // change it as well.
    const HtmlNode::NodeList children = node->getChildren();
    for (const NodePtr& child : children)
        buildWidget(child, widget, created, id, moduleName, depth + 1);
    return widget;
}

void HtmlManager::joinRadioGroup(const NodePtr& node, RadioGroups& radioGroups)
{
    const std::string& name = node->getAttr("name");
    if (name.empty())
        return;
    WidgetPtr group;
    // Radio inputs with the same name share one group within the map passed in, which belongs to
    // the document or to a single fragment build.
    if (const auto it = radioGroups.find(name); it != radioGroups.end()) {
        group = it->second;
    } else {
        group = g_lua.callGlobalField<WidgetPtr>("UIRadioGroup", "create");
        // A failed creation is not stored, so the next input with this name tries again.
        if (!group)
            return;
        radioGroups[name] = group;
    }
    group->callLuaField("addWidget", node->getWidget());
}

void HtmlManager::applyNodeAttributes(const WidgetPtr& widget, const NodePtr& node, const std::string& moduleName)
{
    const std::string styleName = widget->getStyleName();
    // Names come in sorted order, and a star sorts before letters, so "*text" is handled before
    // "class".
    for (const auto& [attribute, value] : orderedAttributes(*node)) {
        std::string name = attribute;
        normalizeAttributeName(styleName, node->getTag(), name);
        // Skips every name that begins with "on", along with template attributes, anchor and id;
        // style was already read by applyNode. The test uses the renamed form, which is why
        // "*style" gets through as "*mergeStyle".
        if (name.starts_with("on") || name.starts_with("*for") || name == "anchor" || name == "style" ||
            name == "id")
            continue;
        // The value is read like an inline style and wrapped in a "layout" block, so its
        // properties reach the widget's layout block and not the widget itself.
        if (name == "layout") {
            std::map<std::string, std::string> properties;
            css::parseInlineStyle(value, properties);
            const KZMLNodePtr layout = KZMLNode::create("layout");
            for (const auto& [property, propertyValue] : properties)
                layout->addChild(KZMLNode::create(property, propertyValue));
            const KZMLNodePtr style = KZMLNode::create();
            style->addChild(layout);
            widget->mergeStyle(style);
        } else if (name == "class") {
            // Class styles are merged in the order written. Repeated spaces give empty pieces,
            // which are skipped, as are classes for which the UI has no style.
            for (const std::string& className : stdext::split(value, " \t\n\r\f"))
                if (!className.empty())
                    if (const KZMLNodePtr style = g_ui.getStyle(className))
                        widget->mergeStyle(style);
        } else {
            // The hook gets the renamed attribute, but the markup beside it still shows the name
            // as the document wrote it.
            widget->callLuaField("__applyOrBindHtmlAttribute", name, value, css::isInheritedProperty(name),
                                 moduleName, node->outerHTML());
        }
    }
}

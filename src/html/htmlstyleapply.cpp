// Which CSS values each node of a document ends up with: the sheets rule by
// rule, the node's "style" attribute last, inherited values copied down;
// the result merged into the node's widget as a style.

#include "dom/cssinline.h"
#include "dom/cssparser.h"
#include "dom/htmlnode.h"
#include "html/htmlmanager.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "stdext/string.h"
#include "ui/uiwidget.h"

namespace
{
    constexpr const char* PlainGroup = "styles";

    std::string stateGroupName(const css::StateCondition& state)
    {
        // A state named hover gives "$hover", and its negation gives "$!hover".
        return std::string(state.negated ? "$!" : "$").append(state.name);
    }
}

void HtmlManager::applyStyleSheet(const NodePtr& root, const css::StyleSheet& sheet)
{
    for (const css::Rule& rule : sheet.rules) {
        std::string selectors;
        // Joined into one list so that a single query returns a node once even if several of the
        // rule's selectors match it.
        for (size_t i = 0; i < rule.selectors.size(); ++i)
            selectors.append(i ? "," : "").append(rule.selectors[i]);
        // True only for a rule whose whole selector is "*"; "*,p" does not count. Such a rule sets
        // the value on the nodes it matches directly, so it is not copied down as inherited.
        const bool universal = selectors == "*";
        std::vector<std::string> groups;
        for (const auto& states : rule.states)
            for (const css::StateCondition& state : states)
                groups.push_back(stateGroupName(state));
        if (groups.empty())
            groups.push_back(PlainGroup);

        for (const NodePtr& node : root->querySelectorAll(selectors)) {
            // Processed nodes have already handed their styles to their widgets. Skipping them
            // means that building a fragment styles just the new nodes, though the query covers
            // the whole document.
            if (!node->getWidget() || node->isProcessed())
                continue;
            for (const std::string& group : groups) {
                for (const css::Declaration& declaration : rule.declarations) {
                    StyleEntry& entry = node->getStyles()[group][declaration.property];
                    // An important value stays once set, even against a later important one.
                    // Otherwise the later declaration wins: order decides here, with no weighing
                    // of selectors.
                    if (entry.important)
                        continue;
                    entry = StyleEntry{declaration.value, {}, declaration.important};
                    if (!universal && css::isInheritedProperty(declaration.property))
                        propagateInherited(node->getWidget()->getHtmlId(), node, group, declaration.property,
                                           declaration.value);
                }
            }
        }
    }
}

void HtmlManager::propagateInherited(const std::string& source, const NodePtr& node, const std::string& group,
                                     const std::string& property, const std::string& value)
{
    // A stack, not recursion: documents may nest deeply.
    std::vector<NodePtr> pending{node};
    while (!pending.empty()) {
        const NodePtr current = std::move(pending.back());
        pending.pop_back();
        // Records what this element hands down, which inheritFromParent later reads for fragments
        // added under it.
        if (current->isElement())
            current->getInheritedStyles()[group][property] = value;
        const HtmlNode::NodeList& children = current->getChildren();
        // Pushed in reverse so that the first child is popped first and the walk follows document
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const NodePtr& child = *it;
            StyleEntry& entry = child->getStyles()[group][property];
            // An important value on a child stops the walk there: the child is not pushed, so its
            // descendants keep their values too.
            if (entry.important)
                continue;
            entry = StyleEntry{value, source, false};
            pending.push_back(child);
        }
    }
}

void HtmlManager::applyNode(const WidgetPtr& widget, const NodePtr& node, RadioGroups& radioGroups,
                            const std::string& moduleName)
{
    std::map<std::string, std::string>& inlineStyle = node->getInlineStyle();
    if (const std::string& style = node->getAttr("style"); !style.empty()) {
        css::parseInlineStyle(style, inlineStyle);
        // Descendants in the same build are applied after this node, so they still pick up these
        // values before merging their own styles.
        for (const auto& [property, value] : inlineStyle)
            if (css::isInheritedProperty(property))
                propagateInherited(widget->getHtmlId(), node, PlainGroup, property, value);
    }

    if (!node->getText().empty())
        widget->setText(node->getText());

    const KZMLNodePtr styleNode = KZMLNode::create();
    // A copy, so that the inline values added below do not enter the node's stored styles. The
    // state groups are only pointed to, which holds because those styles are not changed before
    // the pointers are used.
    HtmlNode::StyleGroup plain;
    std::map<std::string, const HtmlNode::StyleGroup*> stateGroups;
    for (const auto& [group, properties] : node->getStyles()) {
        if (group == PlainGroup)
            plain = properties;
        else
            stateGroups.emplace(group, &properties);
    }
    for (const auto& [group, properties] : stateGroups) {
        const KZMLNodePtr groupNode = KZMLNode::create(group);
        for (const auto& [property, entry] : *properties)
            groupNode->addChild(KZMLNode::create(property, entry.value));
        styleNode->addChild(groupNode);
    }
    // Inline values come last and replace even important sheet values. Their empty source also
    // removes the property from the inherited sources reported below.
    for (const auto& [property, value] : inlineStyle)
        plain[property] = StyleEntry{value, {}, false};
    for (const auto& [property, entry] : plain)
        styleNode->addChild(KZMLNode::create(property, entry.value));
    widget->mergeStyle(styleNode);

    if (node->getTag() == "input" && node->getAttr("type") == "radio")
        joinRadioGroup(node, radioGroups);
    // Follows the merge above, so class and layout attributes are merged on top of the sheet and
    // inline styles.
    applyNodeAttributes(widget, node, moduleName);

    std::map<std::string, std::string> inheritedSources;
    // Maps each inherited property to the HTML id of the widget it came from; a color taken from a
    // parent with id "box" gives color and "box".
    for (const auto& [property, entry] : plain)
        if (css::isInheritedProperty(property) && !entry.source.empty())
            inheritedSources[property] = entry.source;
    widget->callLuaField("__onHtmlProcessFinished", inheritedSources);
    // Set last, because from here on applyStyleSheet passes this node by.
    node->setProcessed(true);
}

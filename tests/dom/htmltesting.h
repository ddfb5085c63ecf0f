#pragma once

// A readable, order-independent picture of a node tree for the tests:
//   element   tag{name=value,...}.class.class(children)
//   text      "text"      expression  {{text}}
//   comment   <!--text--> declaration <!text>
// Attributes are sorted; siblings are separated by a space; an element's
// own text follows its children as ="text".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dom/htmlnode.h"

namespace htmltest {

// Names parameterised cases after the `name` of their row.
struct CaseName
{
    template<typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

inline std::string describe(const HtmlNode& node)
{
    switch (node.getType()) {
    case HtmlNodeType::Text:
        return node.isExpression() ? "{{" + node.getText() + "}}" : "\"" + node.getText() + "\"";
    case HtmlNodeType::Comment:
        return "<!--" + node.getText() + "-->";
    case HtmlNodeType::Declaration:
        return "<!" + node.getText() + ">";
    case HtmlNodeType::Element:
        break;
    }
    std::string out = node.getTag();
    std::vector<std::pair<std::string, std::string>> attributes(node.getAttributes().begin(), node.getAttributes().end());
    std::sort(attributes.begin(), attributes.end());
    if (!attributes.empty()) {
        out += '{';
        for (size_t i = 0; i < attributes.size(); ++i)
            out += (i ? "," : "") + attributes[i].first + "=" + attributes[i].second;
        out += '}';
    }
    for (const std::string& name : node.getClasses())
        out += "." + name;
    if (!node.getChildren().empty()) {
        out += '(';
        for (size_t i = 0; i < node.getChildren().size(); ++i)
            out += (i ? " " : "") + describe(*node.getChildren()[i]);
        out += ')';
    }
    if (!node.getText().empty())
        out += "=\"" + node.getText() + "\"";
    return out;
}

// The top-level nodes of a parsed root.
inline std::string describeChildren(const HtmlNode& root)
{
    std::string out;
    for (const HtmlNodePtr& child : root.getChildren())
        out += (out.empty() ? "" : " ") + describe(*child);
    return out;
}

// The "id" attributes of the nodes (text nodes as their text), in order.
inline std::string ids(const HtmlNode::NodeList& nodes)
{
    std::string out;
    for (const HtmlNodePtr& node : nodes) {
        if (!out.empty())
            out += ' ';
        out += node->isElement() ? node->getAttr("id") : "\"" + node->getText() + "\"";
    }
    return out;
}

// Asserts sibling and parent links against each child list of the subtree.
inline bool linksConsistent(const HtmlNodePtr& top)
{
    std::vector<HtmlNodePtr> stack{top};
    while (!stack.empty()) {
        const HtmlNodePtr node = stack.back();
        stack.pop_back();
        const HtmlNode::NodeList& children = node->getChildren();
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i]->getParent() != node)
                return false;
            if (children[i]->getPrevSibling() != (i > 0 ? children[i - 1] : nullptr))
                return false;
            if (children[i]->getNextSibling() != (i + 1 < children.size() ? children[i + 1] : nullptr))
                return false;
            stack.push_back(children[i]);
        }
    }
    return true;
}

}

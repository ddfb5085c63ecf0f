// Text extraction, serialisation and copying of node trees. Every walk uses
// an explicit stack, so a deep tree never deepens the call stack.

#include "dom/htmlnode.h"

namespace {

struct WriteFrame
{
    const HtmlNode* node;
    size_t next;
    bool deep;
};

void writeStartTag(const HtmlNode& node, std::string& out)
{
    out += '<';
    out += node.getTag();
    for (const auto& [name, value] : node.getAttributes()) {
        out += ' ';
        out += name;
        if (!value.empty()) {
            out += "=\"";
            out += value;
            out += '"';
        }
    }
}

// Writes `top`; returns nothing, appends to `out`. Nothing is escaped.
void writeNode(const HtmlNode& top, bool deep, std::string& out)
{
    std::vector<WriteFrame> stack;
    // Writes what stands before a node's children; true when it has a body
    // whose children and closing still follow.
    const auto open = [&](const HtmlNode& node, bool nodeDeep) {
        switch (node.getType()) {
        case HtmlNodeType::Text:
            if (node.isExpression()) {
                out += "{{";
                out += node.getText();
                out += "}}";
            } else {
                out += node.getText();
            }
            return;
        case HtmlNodeType::Comment:
            out += "<!--";
            out += node.getText();
            out += "-->";
            return;
        case HtmlNodeType::Declaration:
            out += "<!";
            out += node.getText();
            out += '>';
            return;
        case HtmlNodeType::Element:
            break;
        default:
            return;
        }
        if (node.getTag() == "root") {
            // The synthetic root writes its children whatever the flag is.
            stack.push_back({&node, 0, nodeDeep});
            return;
        }
        writeStartTag(node, out);
        if (node.getChildren().empty() && node.getText().empty()) {
            out += " />";
            return;
        }
        out += '>';
        stack.push_back({&node, nodeDeep ? 0 : node.getChildren().size(), true});
    };

    open(top, deep);
    while (!stack.empty()) {
        WriteFrame& frame = stack.back();
        const HtmlNode::NodeList& children = frame.node->getChildren();
        if (frame.next < children.size()) {
            const HtmlNode& child = *children[frame.next++];
            open(child, frame.deep);
            continue;
        }
        const HtmlNode& node = *frame.node;
        stack.pop_back();
        if (node.getTag() != "root") {
            out += node.getText();
            out += "</";
            out += node.getTag();
            out += '>';
        }
    }
}

} // namespace

std::string HtmlNode::textContent() const
{
    std::string out;
    std::vector<const HtmlNode*> stack{this};
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->m_type == HtmlNodeType::Text) {
            out += node->m_text;
        } else if (node->m_type == HtmlNodeType::Element) {
            out += node->m_text;
            for (auto child = node->m_children.rbegin(); child != node->m_children.rend(); ++child)
                stack.push_back(child->get());
        }
    }
    return out;
}

std::string HtmlNode::toString(bool deep) const
{
    std::string out;
    writeNode(*this, deep, out);
    return out;
}

std::string HtmlNode::innerHTML() const
{
    if (m_type != HtmlNodeType::Element)
        return toString(true);
    std::string out;
    for (const HtmlNodePtr& child : m_children)
        writeNode(*child, true, out);
    out += m_text;
    return out;
}

HtmlNodePtr HtmlNode::clone(bool deep) const
{
    const auto copyOf = [](const HtmlNode& source) {
        HtmlNodePtr copy = create(source.m_type, source.m_tag);
        copy->m_attributes = source.m_attributes;
        copy->m_classes = source.m_classes;
        copy->m_text = source.m_text;
        copy->m_styles = source.m_styles;
        copy->m_hovered = source.m_hovered;
        copy->m_focused = source.m_focused;
        copy->m_active = source.m_active;
        copy->m_expression = source.m_expression;
        return copy;
    };

    const HtmlNodePtr top = copyOf(*this);
    if (deep) {
        std::vector<std::pair<const HtmlNode*, HtmlNode*>> stack{{this, top.get()}};
        while (!stack.empty()) {
            const auto [source, copy] = stack.back();
            stack.pop_back();
            copy->m_children.reserve(source->m_children.size());
            for (const HtmlNodePtr& child : source->m_children) {
                HtmlNodePtr childCopy = copyOf(*child);
                childCopy->m_parent = copy->weak_from_this();
                if (!copy->m_children.empty())
                    linkSiblings(copy->m_children.back(), childCopy);
                stack.emplace_back(child.get(), childCopy.get());
                copy->m_children.push_back(std::move(childCopy));
            }
        }
    }
    // Only the copy's top node indexes the subtree: the indexes of nodes
    // below a top node are never read, and filling them all would cost the
    // depth of the tree times its size.
    top->rebuildIndex();
    return top;
}

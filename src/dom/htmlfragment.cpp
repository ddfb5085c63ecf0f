// Replacing a node's content or the node itself with parsed markup.

#include "dom/htmlelements.h"
#include "dom/htmlnode.h"
#include "dom/htmlparser.h"

namespace {

// Deep copies of the children of the first `tag` element of the parsed
// fragment, which the fragment was wrapped in.
HtmlNode::NodeList parseFragment(const std::string& html, const std::string& tag)
{
    const HtmlNodePtr document = html::parse("<" + tag + ">" + html + "</" + tag + ">");
    HtmlNode::NodeList copies;
    if (const HtmlNodePtr wrapper = document->querySelector(tag)) {
        for (const HtmlNodePtr& child : wrapper->getChildren())
            copies.push_back(child->clone(true));
    }
    return copies;
}

} // namespace

void HtmlNode::setInnerHTML(const std::string& html)
{
    if (m_type != HtmlNodeType::Element)
        return;
    if (html::isRawTextElement(m_tag)) {
        clear();
        m_text = html;
        return;
    }
    // Script and style elements of the fragment went to the parse root and
    // are dropped with it.
    const NodeList copies = parseFragment(html, "html");
    clear();
    m_text.clear();
    for (const HtmlNodePtr& copy : copies)
        append(copy);
}

void HtmlNode::setOuterHTML(const std::string& html)
{
    const HtmlNodePtr parent = getParent();
    if (!parent) {
        setInnerHTML(html);
        return;
    }
    const NodeList copies = parseFragment(html, "div");
    const int64_t position = indexInParent();
    if (position < 0)
        return;
    parent->removeChild(self());
    size_t at = static_cast<size_t>(position);
    for (const HtmlNodePtr& copy : copies)
        parent->insertChild(copy, at++);
}

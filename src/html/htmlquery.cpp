// Queries: the candidates come from the top node's indexes where the
// subject compound allows, else from a scan; every candidate is then tested
// against the whole selector. Results are in candidate order, not in
// document order.

#include <unordered_set>

#include "html/cssmatch.h"
#include "html/htmlnode.h"

namespace {

// Preorder from `top` with the children of every node taken last first.
template<typename Keep>
void scan(const HtmlNodePtr& top, Keep&& keep, HtmlNode::NodeList& out)
{
    // An explicit stack copes with deep nesting. Children are pushed in order and popped from the
    // end: a top node with children A and B yields top, B with its descendants, then A. The raw
    // pointers hold because the tree does not change during the scan.
    std::vector<HtmlNode*> stack{top.get()};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (keep(*node))
            out.push_back(node->shared_from_this());
        for (const HtmlNodePtr& child : node->getChildren())
            stack.push_back(child.get());
    }
}

bool withinScope(const HtmlNode& node)
{
    // With no scope node set, every node counts as inside.
    return !css::scopeNode || HtmlNode::isWithin(node, *css::scopeNode);
}

// A scan from the scope itself yields nodes within it only.
bool scanWithinScope(const HtmlNodePtr& top, const HtmlNode& node)
{
    return css::scopeNode == top.get() || withinScope(node);
}

// Runs `visit` on each candidate of each selector of the list until it
// answers false.
template<typename Visit>
void runQuery(const HtmlNodePtr& scope, const std::string& selectors, Visit&& visit)
{
    const std::vector<std::string> pieces = css::splitSelectorArguments(selectors);
    if (pieces.empty())
        return;
    const css::ScopeGuard guard(scope.get());
    HtmlNode::NodeList candidates;
    for (const std::string& piece : pieces) {
        const css::Selector& selector = css::compileSelector(piece);
        if (selector.empty())
            continue;
        candidates.clear();
        HtmlNode::collectCandidates(scope, selector, candidates);
        for (const HtmlNodePtr& candidate : candidates) {
            // The scope itself may turn up as a candidate but is not a result. Matching starts at
            // compound 0, which is the subject, as selectors are stored from right to left.
            if (candidate == scope || !css::matchSelector(candidate.get(), selector, 0))
                continue;
            // A false answer ends the whole query, including the selectors still to come.
            if (!visit(candidate))
                return;
        }
    }
}

} // namespace

bool HtmlNode::isWithin(const HtmlNode& node, const HtmlNode& scope)
{
    // A node counts as within itself.
    if (&node == &scope)
        return true;
    for (HtmlNodePtr parent = node.getParent(); parent; parent = parent->getParent()) {
        if (parent.get() == &scope)
            return true;
    }
    return false;
}

bool HtmlNode::isElementNode(const HtmlNodePtr& node)
{
    return node && node->isElement();
}

void HtmlNode::collectCandidates(const HtmlNodePtr& scope, const css::Selector& selector, NodeList& out)
{
    if (selector.empty())
        return;
    const css::Compound& subject = selector.front();
    // The one case that also offers text nodes; the paths below keep elements only.
    if (css::selectsAllNodes(subject)) {
        scan(scope, [&](const HtmlNode& node) {
            return (node.isElement() || node.getType() == HtmlNodeType::Text) && scanWithinScope(scope, node);
        }, out);
        return;
    }
    const HtmlNodePtr root = scope->getRoot();
    const bool hasTag = !subject.tag.empty() && subject.tag != "*";
    if (!subject.id.empty()) {
        // The index covers the whole tree, so the node found may lie outside the scope and must be
        // checked. An unknown id ends here with no candidates and no scan.
        const HtmlNodePtr found = root->getElementById(subject.id);
        if (isElementNode(found) && withinScope(*found))
            out.push_back(found);
        return;
    }
    const auto keepFrom = [&](const HtmlNode::NodeList& entries) {
        for (const HtmlNodePtr& node : entries) {
            if (isElementNode(node) && withinScope(*node))
                out.push_back(node);
        }
    };
    if (!subject.classes.empty()) {
        // Only the first class narrows the search; the others are left to the full match. An empty
        // answer falls through to the tag and then to the scan. The emptiness test relies on the
        // caller passing an empty list, which runQuery ensures by clearing it for each selector.
        keepFrom(root->getElementsByClassName(subject.classes.front()));
        if (!out.empty()) {
            if (hasTag)
                std::erase_if(out, [&](const HtmlNodePtr& node) { return node->getTag() != subject.tag; });
            return;
        }
    }
    if (hasTag) {
        keepFrom(root->getElementsByTagName(subject.tag));
        if (!out.empty())
            return;
    }
    // Starting at the scope makes a separate scope check needless here.
    scan(scope, [](const HtmlNode& node) { return node.isElement(); }, out);
}

HtmlNodePtr HtmlNode::querySelector(const std::string& selectors)
{
    const HtmlNodePtr me = self();
    HtmlNodePtr result;
    // Selectors are tried in list order, so for "b, i" a matching b is returned even where an i
    // stands before it in the document.
    runQuery(me, selectors, [&](const HtmlNodePtr& node) {
        result = node;
        return false;
    });
    return result;
}

HtmlNode::NodeList HtmlNode::querySelectorAll(const std::string& selectors)
{
    const HtmlNodePtr me = self();
    NodeList result;
    std::unordered_set<const HtmlNode*> seen;
    runQuery(me, selectors, [&](const HtmlNodePtr& node) {
        // A node that matches several selectors of the list, as a p of class x does for "p, .x",
        // is kept once, at its first place.
        if (seen.insert(node.get()).second)
            result.push_back(node);
        return true;
    });
    return result;
}

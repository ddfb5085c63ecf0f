// Queries: the candidates come from the top node's indexes where the
// subject compound allows, else from a scan; every candidate is then tested
// against the whole selector. Results are in candidate order, not in
// document order.

#include <absl/container/flat_hash_set.h>

#include "dom/cssmatch.h"
#include "dom/htmlnode.h"

namespace {

// Candidates stay plain pointers while they are tested: every one lies in
// the queried tree, which owns it, and only matches become references.
using Candidates = std::vector<HtmlNode*>;

bool withinScope(const HtmlNode& node)
{
    return !css::scopeNode || HtmlNode::isWithin(node, *css::scopeNode);
}

// Preorder from `top` with the children of every node taken last first.
// Nodes below the queried node need no scope walk.
template<typename Keep>
void scan(HtmlNode& top, Keep&& keep, Candidates& out)
{
    const bool inScope = css::scopeNode == &top;
    std::vector<HtmlNode*> stack{&top};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (keep(*node) && (inScope || withinScope(*node)))
            out.push_back(node);
        for (const HtmlNodePtr& child : node->getChildren())
            stack.push_back(child.get());
    }
}

// The elements of an index list that lie in the scope.
void keepFrom(const HtmlNode::NodeList& entries, Candidates& out)
{
    for (const HtmlNodePtr& node : entries) {
        if (HtmlNode::isElementNode(node) && withinScope(*node))
            out.push_back(node.get());
    }
}

void gather(HtmlNode& scope, const css::Selector& selector, Candidates& out)
{
    if (selector.empty())
        return;
    const css::Compound& subject = selector.front();
    if (css::selectsAllNodes(subject)) {
        scan(scope, [](const HtmlNode& node) { return node.isElement() || node.getType() == HtmlNodeType::Text; }, out);
        return;
    }
    const HtmlNodePtr root = scope.getRoot();
    const bool hasTag = !subject.tag.empty() && subject.tag != "*";
    if (!subject.id.empty()) {
        const HtmlNodePtr found = root->getElementById(subject.id);
        if (HtmlNode::isElementNode(found) && withinScope(*found))
            out.push_back(found.get());
        return;
    }
    if (!subject.classes.empty()) {
        keepFrom(root->getElementsByClassName(subject.classes.front()), out);
        if (!out.empty()) {
            if (hasTag)
                std::erase_if(out, [&](const HtmlNode* node) { return node->getTag() != subject.tag; });
            return;
        }
    }
    if (hasTag) {
        keepFrom(root->getElementsByTagName(subject.tag), out);
        if (!out.empty())
            return;
    }
    scan(scope, [](const HtmlNode& node) { return node.isElement(); }, out);
}

// Runs `visit` on each match of each selector of the list until it
// answers false.
template<typename Visit>
void runQuery(HtmlNode& scope, const std::string& selectors, Visit&& visit)
{
    const std::vector<std::string> pieces = css::splitSelectorArguments(selectors);
    if (pieces.empty())
        return;
    const css::ScopeGuard guard(&scope);
    Candidates candidates;
    for (const std::string& piece : pieces) {
        const css::Selector& selector = css::compileSelector(piece);
        candidates.clear();
        gather(scope, selector, candidates);
        for (HtmlNode* candidate : candidates) {
            if (candidate != &scope && css::matchSelector(candidate, selector, 0) && !visit(*candidate))
                return;
        }
    }
}

} // namespace

bool HtmlNode::isWithin(const HtmlNode& node, const HtmlNode& scope)
{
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
    Candidates candidates;
    gather(*scope, selector, candidates);
    for (HtmlNode* candidate : candidates)
        out.push_back(candidate->shared_from_this());
}

HtmlNodePtr HtmlNode::querySelector(const std::string& selectors)
{
    const HtmlNodePtr me = self();
    HtmlNodePtr result;
    runQuery(*me, selectors, [&](HtmlNode& node) {
        result = node.shared_from_this();
        return false;
    });
    return result;
}

HtmlNode::NodeList HtmlNode::querySelectorAll(const std::string& selectors)
{
    const HtmlNodePtr me = self();
    NodeList result;
    absl::flat_hash_set<const HtmlNode*> seen;
    runQuery(*me, selectors, [&](HtmlNode& node) {
        if (seen.insert(&node).second)
            result.push_back(node.shared_from_this());
        return true;
    });
    return result;
}

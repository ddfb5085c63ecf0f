#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dom/cssselector.h"

class HtmlNode;

// Tests compiled selectors against nodes, from the subject leftwards.
namespace css {

// The node a running query started from, for ":scope"; empty outside
// queries. Per thread.
extern thread_local const HtmlNode* scopeNode;

// Sets scopeNode for one query and clears it on every way out.
class ScopeGuard
{
public:
    explicit ScopeGuard(const HtmlNode* node) : m_previous(scopeNode) { scopeNode = node; }
    ~ScopeGuard() { scopeNode = m_previous; }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    const HtmlNode* m_previous;
};

// Whether the selector from its compound k on matches at the node. Long
// chains of combinators cost at most a walk per chain link, never an
// exponential search.
bool matchSelector(const HtmlNode* node, const Selector& selector, size_t k = 0);
bool matchCompound(const HtmlNode& node, const Compound& compound);
bool matchAttributeValue(const std::string& value, const AttributeTest& test);
// An unknown pseudo-class matches every node.
bool matchPseudoClass(const HtmlNode& node, std::string_view text);
// Whether the position (counted from 1) fits an "an+b", "odd" or "even"
// argument; a malformed argument fits none.
bool matchNth(int64_t position, std::string_view argument);
// A compound that reaches text nodes: ":node-all", ":all-node" or ":nodes".
bool selectsAllNodes(const Compound& compound);

}

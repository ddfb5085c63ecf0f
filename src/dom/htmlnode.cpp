/*
 * Edits node trees and answers id, class and tag lookups from indexes held by the top node of a
 * tree. The inserting calls end in insertChild, which takes the child out of its old tree, links
 * it in and indexes its subtree under the new top node. Leaving works in the reverse order: the
 * index is reached by climbing parent links, so a subtree is unindexed before it is unlinked.
 * Lookups climb the same way and pass over entries whose node has died. Sibling positions are
 * cached in the nodes, with -1 for unknown, and reset when the child list changes.
 */
#include "dom/htmlnode.h"

#include <algorithm>
#include <unordered_set>

#include "stdext/string.h"

namespace {

// getAttr returns this by reference for a missing attribute, so it has to outlive the call.
const std::string EmptyText;

// The tag "root" gets no tag list, so a tag lookup for it finds nothing; the id and classes of
// such an element are still indexed.
bool isIndexedTag(const std::string& tag)
{
    return !tag.empty() && tag != "root";
}

// Depth first with an explicit stack: a node before its descendants, the
// subtrees of later siblings before those of earlier ones.
template<typename Visit>
void walkSubtree(HtmlNode& top, Visit&& visit)
{
    // The tree keeps the nodes alive, not this stack, so `visit` must not free them. A top with
    // children a and b is visited as top, b, a.
    std::vector<HtmlNode*> stack{&top};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        visit(*node);
        for (const HtmlNodePtr& child : node->getChildren())
            stack.push_back(child.get());
    }
}

} // namespace

HtmlNode::~HtmlNode()
{
    // The index's weak references go first, so each node's memory is freed
    // as soon as the node goes, in one pass.
    m_indexes.clear();
    // Children that only this node holds are emptied before they go, so
    // dropping a deep tree never recurses.
    NodeList pending = std::move(m_children);
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        // A count of one means `node` is the last reference: it dies at the end of this round,
        // already childless, so its own destructor has nothing left to walk. A node held elsewhere
        // keeps its children and becomes the top of its own tree.
        if (node.use_count() == 1) {
            for (HtmlNodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

HtmlNodePtr HtmlNode::create(HtmlNodeType type, std::string tag)
{
    // Shared ownership from the start is what lets self() and weak_from_this() work on the node.
    auto node = std::make_shared<HtmlNode>();
    node->m_type = type;
    node->m_tag = std::move(tag);
    return node;
}

void HtmlNode::append(const HtmlNodePtr& child)
{
    if (child)
        insertChild(child, m_children.size());
}

void HtmlNode::insert(const HtmlNodePtr& child, uint32_t index)
{
    // An index past the end appends: 9 with three children becomes 3.
    if (child)
        insertChild(child, std::min<size_t>(index, m_children.size()));
}

void HtmlNode::prepend(const HtmlNodePtr& child)
{
    if (child)
        insertChild(child, 0);
}

// Moves as well as inserts: a child that already has a parent leaves it first. A request that
// would put a node below itself returns before anything has changed.
void HtmlNode::insertChild(const HtmlNodePtr& given, size_t index)
{
    if (!given)
        return;
    // A copy: the reference may point into the child list it leaves.
    const HtmlNodePtr child = given;
    // Throws when this node is not a shared object, before either tree is touched.
    const HtmlNodePtr me = self();
    // A node cannot go below itself: that would make a cycle.
    for (HtmlNodePtr node = me; node; node = node->getParent()) {
        if (node == child)
            return;
    }
    if (const HtmlNodePtr oldParent = child->getParent()) {
        // Must precede the detach, because the old top node is found through the child's parent
        // link.
        unindexSubtree(child);
        const int64_t position = child->indexInParent();
        // A member-wise copy of a node keeps the parent link without standing in that parent's
        // list; then there is only the link to drop.
        if (position >= 0)
            oldParent->detach(static_cast<size_t>(position));
        else
            child->m_parent.reset();
    }
    // Moving within this node counts the index among the other children.
    index = std::min(index, m_children.size());
    // Moving a to index 2 in [a, b, c] first leaves [b, c], so the result is [b, c, a]. The links
    // are set before the insertion, while index - 1 and index still name the future neighbours.
    if (index > 0)
        linkSiblings(m_children[index - 1], child);
    if (index < m_children.size())
        linkSiblings(child, m_children[index]);
    child->m_parent = me;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), child);
    indexSubtree(child);
    // The new child and those after it have a new count of preceding siblings.
    resetPositions(index);
}

void HtmlNode::removeChild(const HtmlNodePtr& given)
{
    if (!given)
        return;
    // Keeps the child alive through the detach, and stays valid if the caller passed an element of
    // the list that is about to be erased.
    const HtmlNodePtr child = given;
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end())
        return;
    unindexSubtree(child);
    detach(static_cast<size_t>(found - m_children.begin()));
}

void HtmlNode::remove()
{
    // The parent may hold the last other reference, so this one keeps the node alive until the
    // call returns.
    const HtmlNodePtr me = self();
    if (const HtmlNodePtr parent = getParent())
        parent->removeChild(me);
}

void HtmlNode::clear()
{
    if (m_children.empty())
        return;
    // Runs while the list still holds the children, since their subtrees supply the index keys to
    // clean up.
    getRoot()->removeFromIndex(m_children);
    // Children held elsewhere outlive the list, so they are left as top nodes without links or
    // cached positions.
    for (const HtmlNodePtr& child : m_children) {
        child->m_parent.reset();
        child->m_prevSibling.reset();
        child->m_nextSibling.reset();
        child->m_elementIndex = child->m_typeIndex = -1;
    }
    m_children.clear();
}

// Costs one step per level; a node without a parent is its own root.
HtmlNodePtr HtmlNode::getRoot()
{
    HtmlNodePtr current = self();
    while (HtmlNodePtr parent = current->getParent())
        current = std::move(parent);
    return current;
}

// A linear search of the parent's list. The result is -1 without a parent, or when the parent does
// not list this node.
int64_t HtmlNode::indexInParent() const
{
    const HtmlNodePtr parent = getParent();
    if (!parent)
        return -1;
    const NodeList& siblings = parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return static_cast<int64_t>(i);
    }
    return -1;
}

void HtmlNode::linkSiblings(const HtmlNodePtr& prev, const HtmlNodePtr& next)
{
    prev->m_nextSibling = next;
    next->m_prevSibling = prev;
}

// Takes the child at `position` out of the list; its neighbours close up.
void HtmlNode::detach(size_t position)
{
    // Holds the child past the erase, which may drop the last other reference to it.
    const HtmlNodePtr child = m_children[position];
    const HtmlNodePtr prev = child->getPrevSibling();
    const HtmlNodePtr next = child->getNextSibling();
    if (prev && next)
        linkSiblings(prev, next);
    else if (prev)
        prev->m_nextSibling.reset();
    else if (next)
        next->m_prevSibling.reset();
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(position));
    child->m_parent.reset();
    child->m_prevSibling.reset();
    child->m_nextSibling.reset();
    child->m_elementIndex = child->m_typeIndex = -1;
    resetPositions(position);
}

// Only the positions from `from` on change: the nodes before it keep the
// same preceding siblings.
void HtmlNode::resetPositions(size_t from)
{
    for (size_t i = from; i < m_children.size(); ++i)
        m_children[i]->m_elementIndex = m_children[i]->m_typeIndex = -1;
}

// Names are stored lowered; most callers already pass them so.
HtmlStringMap<std::string>::const_iterator HtmlNode::findAttr(std::string_view name) const
{
    const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return lower ? m_attributes.find(name) : m_attributes.find(stdext::tolower(name));
}

const std::string& HtmlNode::getAttr(std::string_view name) const
{
    // A missing attribute and one with an empty value look alike here; hasAttr tells them apart.
    const auto found = findAttr(name);
    return found == m_attributes.end() ? EmptyText : found->second;
}

bool HtmlNode::hasAttr(std::string_view name) const
{
    return findAttr(name) != m_attributes.end();
}

bool HtmlNode::removeAttr(std::string_view name)
{
    const auto found = findAttr(name);
    if (found == m_attributes.end())
        return false;
    m_attributes.erase(found);
    return true;
}

void HtmlNode::setAttr(std::string_view name, std::string value)
{
    m_attributes[stdext::tolower(name)] = std::move(value);
}

// Called on the node that holds the index, with the element to list. It only adds: leaving goes
// through removeFromIndex, and rebuildIndex starts from an empty index.
void HtmlNode::enterIndex(HtmlNode& element)
{
    if (element.m_type != HtmlNodeType::Element)
        return;
    const HtmlNodeWeakPtr reference = element.weak_from_this();
    Indexes& indexes = m_indexes.write();
    if (isIndexedTag(element.m_tag))
        indexes.tags[stdext::tolower(std::string_view(element.m_tag))].push_back(reference);
    // One node per id, the latest entered. When rebuildIndex meets siblings a and b with the same
    // id, it visits b first, so a is the one found.
    if (const std::string& id = element.getAttr("id"); !id.empty())
        indexes.ids[id] = reference;
    for (const std::string& name : element.m_classes)
        indexes.classes[name].push_back(reference);
}

// Gathers the nodes and the keys they use first, then filters each affected list once, so removing
// many nodes does not rescan a list per node. Keys come from the present id and classes, so change
// those after unindexing, not before.
void HtmlNode::removeFromIndex(const NodeList& subtrees)
{
    Indexes* indexes = m_indexes.find();
    if (!indexes)
        return;
    std::unordered_set<const HtmlNode*> removed;
    std::unordered_set<std::string> tags;
    std::unordered_set<std::string> classes;
    for (const HtmlNodePtr& subtree : subtrees) {
        walkSubtree(*subtree, [&](HtmlNode& node) {
            if (node.m_type != HtmlNodeType::Element)
                return;
            removed.insert(&node);
            if (isIndexedTag(node.m_tag))
                tags.insert(stdext::tolower(std::string_view(node.m_tag)));
            classes.insert(node.m_classes.begin(), node.m_classes.end());
            if (const std::string& id = node.getAttr("id"); !id.empty()) {
                const auto entry = indexes->ids.find(id);
                // With duplicate ids the entry may belong to another node, which then keeps it.
                if (entry != indexes->ids.end() && entry->second.lock().get() == &node)
                    indexes->ids.erase(entry);
            }
        });
    }
    // One pass over each list concerned; emptied lists stay in the map.
    const auto prune = [&](HtmlStringMap<WeakList>& index, const std::unordered_set<std::string>& keys) {
        for (const std::string& key : keys) {
            const auto list = index.find(key);
            if (list == index.end())
                continue;
            std::erase_if(list->second, [&](const HtmlNodeWeakPtr& entry) {
                const HtmlNodePtr node = entry.lock();
                // Entries of nodes that have already died are swept out along the way.
                return !node || removed.count(node.get()) > 0;
            });
        }
    };
    prune(indexes->tags, tags);
    prune(indexes->classes, classes);
}

void HtmlNode::indexSubtree(const HtmlNodePtr& node)
{
    if (!node)
        return;
    HtmlNode& top = *getRoot();
    walkSubtree(*node, [&](HtmlNode& element) { top.enterIndex(element); });
}

// Enters this one node and leaves its descendants out; indexSubtree covers them too.
void HtmlNode::indexNode(const HtmlNodePtr& node)
{
    if (node)
        getRoot()->enterIndex(*node);
}

void HtmlNode::unindexSubtree(const HtmlNodePtr& node)
{
    if (node)
        node->getRoot()->removeFromIndex({node});
}

// Fills the index of this very node, not of its root, so it is of use on a top node.
void HtmlNode::rebuildIndex()
{
    m_indexes.clear();
    walkSubtree(*this, [&](HtmlNode& element) { enterIndex(element); });
}

// Searches the whole tree, not just the part below this node; the id is matched case-sensitively.
HtmlNodePtr HtmlNode::getElementById(const std::string& id)
{
    const Indexes* indexes = getRoot()->m_indexes.find();
    if (!indexes)
        return nullptr;
    const auto found = indexes->ids.find(id);
    return found == indexes->ids.end() ? nullptr : found->second.lock();
}

namespace {

// Copies the entries into strong references, so the result stays valid if the tree changes while a
// caller loops over it.
HtmlNode::NodeList liveEntries(const HtmlStringMap<HtmlNode::WeakList>* index, std::string_view key)
{
    HtmlNode::NodeList nodes;
    if (!index)
        return nodes;
    const auto found = index->find(key);
    if (found == index->end())
        return nodes;
    nodes.reserve(found->second.size());
    for (const HtmlNodeWeakPtr& entry : found->second) {
        if (HtmlNodePtr node = entry.lock())
            nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace

HtmlNode::NodeList HtmlNode::getElementsByClassName(const std::string& name)
{
    const Indexes* indexes = getRoot()->m_indexes.find();
    return liveEntries(indexes ? &indexes->classes : nullptr, name);
}

HtmlNode::NodeList HtmlNode::getElementsByTagName(std::string_view tag)
{
    const Indexes* indexes = getRoot()->m_indexes.find();
    // Tag keys are stored lowered, so "DIV" and "div" give the same list.
    return liveEntries(indexes ? &indexes->tags : nullptr, stdext::tolower(tag));
}

std::string HtmlNode::getStyle(const std::string& property) const
{
    // find() makes no style storage, unlike getStyles() and its companions, so asking a plain node
    // costs no allocation.
    const Styles* styles = m_styles.find();
    if (!styles)
        return {};
    if (const auto found = styles->inline_.find(property); found != styles->inline_.end())
        return found->second;
    for (const auto& [group, entries] : styles->matched) {
        if (const auto found = entries.find(property); found != entries.end())
            return found->second.value;
    }
    return {};
}

int32_t HtmlNode::getElementIndex() const
{
    if (m_elementIndex < 0)
        computePositions();
    return m_elementIndex;
}

int32_t HtmlNode::getTypeIndex() const
{
    if (m_typeIndex < 0)
        computePositions();
    return m_typeIndex;
}

// One pass fills the positions of every sibling, so the structural
// pseudo-classes cost one pass per child list, not one per node.
void HtmlNode::computePositions() const
{
    // For div, text, p, div the element indexes are 0, 1, 1, 2 and the type indexes of the three
    // elements are 0, 0, 1. The text gets the number of elements before it but adds none.
    const HtmlNodePtr parent = getParent();
    if (!parent) {
        m_elementIndex = m_typeIndex = 0;
        return;
    }
    int32_t elements = 0;
    std::unordered_map<std::string_view, int32_t> perTag;
    for (const HtmlNodePtr& sibling : parent->m_children) {
        int32_t& sameTag = perTag[sibling->m_tag];
        sibling->m_elementIndex = elements;
        sibling->m_typeIndex = sameTag;
        if (sibling->m_type == HtmlNodeType::Element) {
            ++elements;
            ++sameTag;
        }
    }
}

bool HtmlNode::isEmpty() const
{
    // Comments and declarations do not count, while a text child of white space alone does.
    return std::none_of(m_children.begin(), m_children.end(), [](const HtmlNodePtr& child) {
        return child->m_type == HtmlNodeType::Element || (child->m_type == HtmlNodeType::Text && !child->m_text.empty());
    });
}

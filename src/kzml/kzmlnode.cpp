#include "kzml/kzmlnode.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kzml/kzmlarena.h"
#include "kzml/kzmlemitter.h"
#include "kzml/kzmltable.h"
#include "core/global.h"
#include "stdext/string.h"

namespace {

// The source of a node that has none; never destroyed, as nodes may be read
// while the process exits.
constinit Global<std::string> s_noSource;

// The children still to let go of in the outermost level-by-level teardown
// on this thread, while one runs.
constinit thread_local std::vector<KZMLNodePtr>* t_teardown = nullptr;
// Node destructors letting go of their children in place on this thread.
constinit thread_local int t_inPlaceDepth = 0;

// Deeper subtrees are taken apart level by level.
constexpr int InPlaceDepth = 16;

} // namespace

KZMLNode::~KZMLNode()
{
    dropRecords();
    if (!m_children.empty())
        releaseChildren();
    // Last: the children's room may be in the arena this node holds.
    if (m_holdsArena)
        m_arena->release();
}

void KZMLNode::releaseChildren()
{
    // A node is destroyed once its last holder let go, so a subtree another
    // thread still reads is never touched (a look at the count, instead,
    // would not order that thread's reads before the teardown). The list's
    // room stays while this runs: it is in the arena this node holds.
    if (t_teardown) {
        // Inside a level-by-level teardown: the outermost one lets go of
        // them. The list is moved out first, as this node's block, and the
        // arena with it, may go before they do.
        m_children.moveInto(*t_teardown);
        return;
    }
    if (t_inPlaceDepth < InPlaceDepth) {
        // The usual shallow tree: each child goes where it stands, without
        // a list of them all.
        ++t_inPlaceDepth;
        m_children.clear();
        --t_inPlaceDepth;
        return;
    }
    // Recursive destruction would go as deep as the tree: from here a node
    // being destroyed hands its children to this one.
    std::vector<KZMLNodePtr> pending;
    pending.reserve(m_children.size());
    m_children.moveInto(pending);
    t_teardown = &pending;
    while (!pending.empty()) {
        KZMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        node.reset();
    }
    t_teardown = nullptr;
}

inline KZMLNode::KZMLNode(RecordKey, const kzml::NodeRecord& record, kzml::NodeArena* arena)
    : m_arena(arena),
      m_tag(record.tag),
      m_value(record.value),
      // List items have no source (line 0).
      m_sourceLine(record.line),
      m_unique(record.unique),
      m_null(record.null)
{
}

KZMLNodePtr KZMLNode::create(std::string_view tag, bool unique)
{
    auto node = std::make_shared<KZMLNode>();
    node->m_tag.assign(tag);
    node->m_unique = unique;
    return node;
}

KZMLNodePtr KZMLNode::create(std::string_view tag, std::string_view value)
{
    auto node = std::make_shared<KZMLNode>();
    node->m_tag.assign(tag);
    node->m_value.assign(value);
    node->m_unique = true;
    return node;
}

size_t KZMLNode::size() const
{
    return m_record != NoRecord ? m_arena->table().records[m_record].childCount : m_children.size();
}

void KZMLNode::clear()
{
    m_children.clear();
    dropRecords();
}

bool KZMLNode::hasChildren() const
{
    if (m_record != NoRecord)
        return m_arena->table().hasVisibleChild(m_record);
    return std::any_of(m_children.begin(), m_children.end(), [](const KZMLNodePtr& child) { return !child->isNull(); });
}

KZMLNodeList KZMLNode::children() const
{
    makeChildren();
    KZMLNodeList list;
    list.reserve(m_children.size());
    for (const KZMLNodePtr& child : m_children) {
        if (!child->isNull())
            list.push_back(child);
    }
    return list;
}

KZMLNodePtr KZMLNode::get(std::string_view childTag) const
{
    makeChildren();
    for (const KZMLNodePtr& child : m_children) {
        if (child->tag() == childTag && !child->isNull())
            return child;
    }
    return nullptr;
}

KZMLNodePtr KZMLNode::at(std::string_view childTag) const
{
    KZMLNodePtr child = get(childTag);
    if (!child)
        throw KZMLException(*this, fmt::format("child node with tag '{}' not found", childTag));
    return child;
}

KZMLNodePtr KZMLNode::atIndex(int childIndex) const
{
    makeChildren();
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= m_children.size())
        throw KZMLException(*this, fmt::format("child node with index '{}' not found", childIndex));
    return m_children[static_cast<size_t>(childIndex)];
}

void KZMLNode::addChild(const KZMLNodePtr& newChild)
{
    if (!newChild)
        return;
    makeChildren();

    if (newChild->hasTag()) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            // No pointer copy for the siblings that do not match: its count
            // is one more cache line per sibling.
            const KZMLNode& candidate = *m_children[i];
            if (!(candidate.isUnique() || newChild->isUnique()) || candidate.tag() != newChild->tag())
                continue;

            // Held while it is replaced: the merge reads it.
            const KZMLNodePtr old = m_children[i];

            newChild->setUnique(true);
            // Both carry a block: the new one keeps the old entries, then its own.
            if (old->hasChildren() && newChild->hasChildren()) {
                KZMLNodePtr merged = old->clone();
                merged->merge(newChild);
                newChild->copy(merged);
            }
            replaceChild(old, newChild);
            m_children.eraseIf([&](const KZMLNodePtr& child) {
                return child != newChild && child->tag() == newChild->tag();
            });
            return;
        }
    }
    m_children.push_back(newChild);
}

bool KZMLNode::removeChild(const KZMLNodePtr& oldChild)
{
    makeChildren();
    KZMLNodePtr* const it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

bool KZMLNode::replaceChild(const KZMLNodePtr& oldChild, const KZMLNodePtr& newChild)
{
    makeChildren();
    KZMLNodePtr* const it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    *it = newChild;
    return true;
}

void KZMLNode::writeIn(std::string_view value)
{
    KZMLNodePtr child = create();
    child->setValue(value);
    addChild(child);
}

void KZMLNode::merge(const KZMLNodePtr& node)
{
    // Held, and a snapshot of its children: the node may be this one or
    // one of its children.
    const KZMLNodePtr from = node;
    const std::span<const KZMLNodePtr> children = from->rawChildren();
    const KZMLNodeList others(children.begin(), children.end());
    for (const KZMLNodePtr& child : others)
        addChild(child->clone());
    copyText(m_tag, from->m_tag, from->m_arena);
    copySource(*from);
}

void KZMLNode::copy(const KZMLNodePtr& node)
{
    // Held: the node may be one of this one's children.
    const KZMLNodePtr from = node;
    copyText(m_tag, from->m_tag, from->m_arena);
    copyText(m_value, from->m_value, from->m_arena);
    m_unique = from->m_unique;
    m_null = from->m_null;
    copySource(*from);
    // Children not made yet are made again from the same records.
    if (from->m_record != NoRecord)
        return shareRecords(*from);
    const KZMLNodeList others(from->m_children.begin(), from->m_children.end());
    clear();
    for (const KZMLNodePtr& child : others)
        addChild(child->clone());
}

KZMLNodePtr KZMLNode::clone() const
{
    KZMLNodePtr node = create({}, m_unique);
    node->copyText(node->m_tag, m_tag, m_arena);
    node->copyText(node->m_value, m_value, m_arena);
    node->m_null = m_null;
    node->copySource(*this);
    if (m_record != NoRecord) {
        node->shareRecords(*this);
        return node;
    }
    for (const KZMLNodePtr& child : m_children)
        node->addChild(child->clone());
    return node;
}

void KZMLNode::makeChildrenFromRecords() const
{
    kzml::NodeArena* const arena = m_arena;
    const kzml::NodeRecord* const lines = arena->table().records.data();
    const kzml::NodeRecord& own = lines[m_record];
    const uint32_t count = own.childCount;
    // The list's room and the children's blocks come from the arena this
    // node keeps, so each child holds it and the room lives as long as they.
    kzml::NodeBatch batch(arena, count, count * sizeof(KZMLNodePtr));
    const kzml::ArenaAllocator<KZMLNode> allocator(arena, &batch);
    uint32_t parents = 0;
    try {
        for (uint32_t child = own.firstChild; child != kzml::NodeRecord::None; child = lines[child].nextSibling) {
            const kzml::NodeRecord& line = lines[child];
            KZMLNodePtr node = std::allocate_shared<KZMLNode>(allocator, RecordKey(), line, arena);
            if (line.childCount > 0) {
                node->m_record = child;
                ++parents;
            }
            if (m_children.empty())
                m_children.useRoom(batch.list());
            m_children.buildAtEnd(std::move(node));
        }
    } catch (...) {
        // Out of memory: the children stay to be made. (Their pending
        // counts were never added.)
        for (KZMLNodePtr& child : m_children)
            child->m_record = NoRecord;
        m_children.clear();
        throw;
    }
    m_record = NoRecord;
    arena->replacePendingParent(parents);
}

void KZMLNode::adoptRecords(kzml::NodeArena* arena, uint32_t record)
{
    clear();
    referTo(arena);
    if (arena->table().records[record].childCount > 0) {
        m_record = record;
        arena->addPendingParents(1);
    }
}

void KZMLNode::shareRecords(const KZMLNode& other)
{
    if (&other != this)
        adoptRecords(other.m_arena, other.m_record);
}

void KZMLNode::dropRecords() const
{
    if (m_record == NoRecord)
        return;
    m_record = NoRecord;
    m_arena->dropPendingParent();
}

std::string KZMLNode::emit() const
{
    return KZMLEmitter::emitNode(*this, 0);
}

const std::string& KZMLNode::source() const
{
    if (m_sourceLine > 0)
        composeSource();
    return m_source ? *m_source : s_noSource.object;
}

void KZMLNode::setSource(std::string source)
{
    m_sourceLine = 0;
    if (source.empty())
        m_source.reset();
    else if (m_source)
        *m_source = std::move(source);
    else
        m_source = std::make_unique<std::string>(std::move(source));
}

void KZMLNode::composeSource() const
{
    // Read by one thread at a time, like every other field of a tree.
    const std::string& file = m_arena->sourceFile();
    if (!m_source)
        m_source = std::make_unique<std::string>();
    m_source->reserve(file.size() + 11);
    m_source->assign(file).append(":").append(fmt::format_int(m_sourceLine).c_str());
    m_sourceLine = 0;
}

void KZMLNode::copySource(const KZMLNode& other)
{
    if (&other == this)
        return;
    if (other.m_sourceLine > 0) {
        referTo(other.m_arena);
        m_source.reset();
        m_sourceLine = other.m_sourceLine;
        return;
    }
    setSource(other.m_source ? *other.m_source : std::string());
}

void KZMLNode::copyText(kzml::NodeText& into, const kzml::NodeText& from, kzml::NodeArena* arena)
{
    if (from.isBorrowed())
        referTo(arena);
    into.assign(from);
}

void KZMLNode::referTo(kzml::NodeArena* arena)
{
    if (arena == m_arena)
        return;
    if (m_arena) {
        // Nothing may stay in the arena let go.
        makeChildren();
        m_children.ownRoom();
        m_tag.own();
        m_value.own();
        if (m_sourceLine > 0)
            composeSource();
        dropArena();
    }
    arena->hold();
    m_arena = arena;
    m_holdsArena = true;
}

void KZMLNode::dropArena()
{
    if (m_holdsArena)
        m_arena->release();
    m_arena = nullptr;
    m_holdsArena = false;
}

void KZMLNode::throwCastError(const std::string& typeName) const
{
    throw KZMLException(*this, fmt::format("failed to cast node value '{}' to type '{}'", value(), typeName));
}

template<>
std::string KZMLNode::value<std::string>() const
{
    const std::string_view raw = value();
    if (raw.empty() || raw.front() != '"' || raw.back() != '"')
        return std::string(raw);

    std::string text = raw.size() >= 2 ? std::string(raw.substr(1, raw.size() - 2)) : std::string();
    stdext::replace_all(text, "\\\\", "\\");
    stdext::replace_all(text, "\\\"", "\"");
    stdext::replace_all(text, "\\t", "\t");
    stdext::replace_all(text, "\\n", "\n");
    stdext::replace_all(text, "\\'", "'");
    return text;
}

#include "kzml/kzmlnode.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kzml/kzmlarena.h"
#include "kzml/kzmlemitter.h"
#include "kzml/kzmltable.h"
#include "stdext/string.h"

KZMLNode::~KZMLNode()
{
    if (m_holdsArena)
        m_arena->release();
    if (m_children.empty())
        return;
    // Tear the subtree down level by level: recursive destruction would go
    // as deep as the tree.
    KZMLNodeList pending = std::move(m_children);
    while (!pending.empty()) {
        KZMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
            for (KZMLNodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

KZMLNode::KZMLNode(RecordKey, const kzml::NodeRecord& record, kzml::NodeArena* arena)
    : m_tag(record.tag),
      m_value(record.value),
      m_arena(arena),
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
    return m_records ? m_records->records[m_record].childCount : m_children.size();
}

void KZMLNode::clear()
{
    m_children.clear();
    m_records.reset();
}

bool KZMLNode::hasChildren() const
{
    if (m_records)
        return m_records->hasVisibleChild(m_record);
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
            std::erase_if(m_children, [&](const KZMLNodePtr& child) {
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
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

bool KZMLNode::replaceChild(const KZMLNodePtr& oldChild, const KZMLNodePtr& newChild)
{
    makeChildren();
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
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
    // A snapshot: the node may be this one.
    const KZMLNodeList others = node->rawChildren();
    for (const KZMLNodePtr& child : others)
        addChild(child->clone());
    copyText(m_tag, node->m_tag, node->m_arena);
    copySource(*node);
}

void KZMLNode::copy(const KZMLNodePtr& node)
{
    copyText(m_tag, node->m_tag, node->m_arena);
    copyText(m_value, node->m_value, node->m_arena);
    m_unique = node->m_unique;
    m_null = node->m_null;
    copySource(*node);
    // Children not made yet are made again from the same records.
    if (node->m_records)
        return shareRecords(*node);
    const KZMLNodeList others = node->m_children;
    m_children.clear();
    m_records.reset();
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
    if (m_records) {
        node->shareRecords(*this);
        return node;
    }
    for (const KZMLNodePtr& child : m_children)
        node->addChild(child->clone());
    return node;
}

void KZMLNode::makeChildrenFromRecords() const
{
    const std::shared_ptr<const kzml::NodeTable> records = std::move(m_records);
    m_records.reset();
    const kzml::NodeRecord* const lines = records->records.data();
    const kzml::NodeRecord& own = lines[m_record];
    m_children.reserve(own.childCount);
    kzml::NodeBatch batch(records->arena, own.childCount);
    const kzml::ArenaAllocator<KZMLNode> allocator(records->arena, &batch);
    for (uint32_t child = own.firstChild; child != kzml::NodeRecord::None; child = lines[child].nextSibling) {
        const kzml::NodeRecord& line = lines[child];
        KZMLNode& node = *m_children.emplace_back(std::allocate_shared<KZMLNode>(allocator, RecordKey(), line, records->arena));
        if (line.childCount > 0) {
            node.m_records = records;
            node.m_record = child;
        }
    }
}

void KZMLNode::adoptRecords(std::shared_ptr<const kzml::NodeTable> records, uint32_t record)
{
    m_children.clear();
    m_records.reset();
    if (records->records[record].childCount > 0) {
        m_records = std::move(records);
        m_record = record;
    }
}

void KZMLNode::shareRecords(const KZMLNode& other)
{
    // The other node may be this one.
    std::shared_ptr<const kzml::NodeTable> records = other.m_records;
    const uint32_t record = other.m_record;
    adoptRecords(std::move(records), record);
}

std::string KZMLNode::emit() const
{
    return KZMLEmitter::emitNode(*this, 0);
}

void KZMLNode::composeSource() const
{
    // Read by one thread at a time, like every other field of a tree.
    const std::string& file = m_arena->sourceFile();
    m_source.reserve(file.size() + 11);
    m_source.assign(file).append(":").append(fmt::format_int(m_sourceLine).c_str());
    m_sourceLine = 0;
}

void KZMLNode::copySource(const KZMLNode& other)
{
    if (&other == this)
        return;
    if (other.m_sourceLine > 0)
        referTo(other.m_arena);
    m_source = other.m_source;
    m_sourceLine = other.m_sourceLine;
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
        // Nothing may keep viewing the arena let go.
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

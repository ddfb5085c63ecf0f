#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kzml/declarations.h"
#include "kzml/kzmlchildlist.h"
#include "kzml/kzmlexception.h"
#include "kzml/kzmlnodetext.h"
#include "stdext/cast.h"
#include "stdext/demangle.h"

namespace kzml {
struct NodeRecord;
class NodeArena;
}

// One line of markup and its subtree. Nodes are shared between documents,
// styles and Lua, so a change is seen by every holder; they have no parent
// link. A null child ("~") is counted by size() and atIndex() but invisible
// to every lookup. A parsed node makes its children from the parse's
// records when they are first reached (read by one thread at a time, like
// every other field of a tree). A parsed node's tag and value are views into
// its file's text, which it keeps; a text set in code is the node's own
// copy. A node keeps no weak link to itself: with one, the last release of
// every node would take four atomic steps where it now takes none.
class KZMLNode
{
    // Only this class can name it, so only it makes nodes of records.
    struct RecordKey
    {
        explicit RecordKey() = default;
    };

public:
    // Public for make_shared only; build nodes with create(). Written out
    // rather than defaulted: make_shared value-initialises, which would
    // clear the whole node before constructing its members.
    KZMLNode() {}
    // A node of a parse's record, all its fields set as it is built. `arena`
    // is the one its block comes from and its texts live in.
    // Inline, defined where the children of a parse are made (its only
    // caller): a call for every node made cost a tenth of making it.
    inline KZMLNode(RecordKey, const kzml::NodeRecord& record, kzml::NodeArena* arena);
    KZMLNode(const KZMLNode&) = delete;
    KZMLNode& operator=(const KZMLNode&) = delete;
    virtual ~KZMLNode();

    static KZMLNodePtr create(std::string_view tag = {}, bool unique = false);
    // A tag with a value is a unique setting.
    static KZMLNodePtr create(std::string_view tag, std::string_view value);
    static KZMLNodePtr create(std::string_view tag, const char* value) { return create(tag, std::string_view(value)); }

    // Views valid while the node lives and its field is not set again.
    std::string_view tag() const { return m_tag.view(); }
    std::string_view value() const { return m_value.view(); }
    const std::string& source() const;
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }
    bool hasTag() const { return !m_tag.empty(); }
    bool hasValue() const { return !m_value.empty(); }

    void setTag(std::string_view tag) { m_tag.assign(tag); }
    void setValue(std::string_view value) { m_value.assign(value); }
    void setSource(std::string source);
    void setUnique(bool unique) { m_unique = unique; }
    void setNull(bool null) { m_null = null; }

    size_t size() const;
    bool hasChildren() const;
    KZMLNodeList children() const;
    KZMLNodePtr get(std::string_view childTag) const;
    KZMLNodePtr at(std::string_view childTag) const;
    KZMLNodePtr atIndex(int childIndex) const;

    void addChild(const KZMLNodePtr& newChild);
    bool removeChild(const KZMLNodePtr& oldChild);
    bool replaceChild(const KZMLNodePtr& oldChild, const KZMLNodePtr& newChild);
    void clear();
    void writeIn(std::string_view value);

    void merge(const KZMLNodePtr& node);
    void copy(const KZMLNodePtr& node);
    KZMLNodePtr clone() const;

    template<typename T>
    T value() const;

    template<typename T>
    T valueAt(std::string_view childTag) const { return at(childTag)->template value<T>(); }

    template<typename T>
    T valueAt(std::string_view childTag, const T& def) const
    {
        const KZMLNodePtr child = get(childTag);
        return child ? child->template value<T>() : def;
    }

    virtual std::string emit() const;

    // All children, null ones included, for the parser and the emitter;
    // valid until the children change.
    std::span<const KZMLNodePtr> rawChildren() const
    {
        makeChildren();
        return m_children.items();
    }

private:
    // The parser hands the document its records.
    friend class KZMLParser;

    [[noreturn]] void throwCastError(const std::string& typeName) const;

    static constexpr uint32_t NoRecord = UINT32_MAX;

    // A parsed node keeps its line and the arena of its file, which holds
    // the file's name, and writes "file:line" only when asked: most sources
    // are never read, and one text per line of a file would cost an
    // allocation each.
    void composeSource() const;
    void copySource(const KZMLNode& other);
    // Takes `from`'s text, a view of `arena`'s text or a copy of its own.
    void copyText(kzml::NodeText& into, const kzml::NodeText& from, kzml::NodeArena* arena);
    // Everything of this node that lives in an arena (borrowed texts, the
    // pending source, records still to make children from, children in
    // room of the arena) lives in m_arena, which the node keeps: a node made
    // in that arena through its block, any other through a hold. Switching
    // to `arena` first moves what lives in the old one out of it.
    void referTo(kzml::NodeArena* arena);
    void dropArena();

    // The destructor's: the children let go of, without recursion as deep
    // as the tree.
    void releaseChildren();
    // Children still in the parse's records become nodes; a no-op after.
    void makeChildren() const
    {
        if (m_record != NoRecord)
            makeChildrenFromRecords();
    }
    void makeChildrenFromRecords() const;
    // The children are those of `record` of `arena`'s records, replacing
    // any this node has.
    void adoptRecords(kzml::NodeArena* arena, uint32_t record);
    void shareRecords(const KZMLNode& other);
    void dropRecords() const;

    mutable kzml::ChildList m_children;
    // The arena of every borrowed field (see referTo).
    kzml::NodeArena* m_arena = nullptr;
    kzml::NodeText m_tag;
    kzml::NodeText m_value;
    // Set or composed; none is the empty source.
    mutable std::unique_ptr<std::string> m_source;
    // The record whose children this node has still to make, or NoRecord.
    mutable uint32_t m_record = NoRecord;
    // Above 0: the source is "file:line", not written yet.
    mutable int m_sourceLine = 0;
    bool m_unique = false;
    bool m_null = false;
    bool m_holdsArena = false;
};

template<>
std::string KZMLNode::value<std::string>() const;

template<typename T>
T KZMLNode::value() const
{
    T result{};
    bool converted = false;
    try {
        converted = stdext::cast(m_value.view(), result);
    } catch (const std::exception&) {
        // Some text readers throw on a malformed number inside a known form.
    }
    if (!converted)
        throwCastError(stdext::demangleType<T>());
    return result;
}

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// What a parse read: one flat record per line (and per list item), with
// tags and values as views into the parsed text; the arena of the parse
// keeps both. Nodes are made from their records only when a caller first
// reaches them, a level at a time; until then a parsed file costs a few
// large blocks instead of a node, a count and texts for every line. Never
// changed once the parse is done, so any number of nodes (clones among
// them) may make their children from one record.
namespace kzml {

struct NodeRecord
{
    static constexpr uint32_t None = UINT32_MAX;

    NodeRecord() = default;
    // A line's record, written with stores alone: its flags byte is whole
    // in the constructor, where setting one flag after the others read the
    // byte back from a record line that was not in the cache yet.
    NodeRecord(std::string_view tag, int32_t line, bool unique) : tag(tag), line(line), unique(unique) {}

    std::string_view tag;
    std::string_view value;
    uint32_t firstChild = None;
    uint32_t lastChild = None;
    uint32_t nextSibling = None;
    // Null children included, as KZMLNode::size() counts them.
    uint32_t childCount = 0;
    // 0 for a list item, which has no source.
    int32_t line = 0;
    // Flags of one bit each keep a record at 56 bytes.
    bool unique : 1 = false;
    bool null : 1 = false;
    // The value is a "$name" reference (until it is resolved).
    bool reference : 1 = false;
    // A child defines a variable or holds a reference, here or deeper: the
    // variable pass visits this record.
    bool holdsVariables : 1 = false;
    // A child's tag names a variable ("&name"): the pass reads definitions.
    bool definesVariables : 1 = false;
    // The byte's other bits, set so that the byte is written whole.
    uint8_t unused : 3 = 0;
};

static_assert(sizeof(NodeRecord) <= 56);

struct NodeTable
{
    // The record of the document itself.
    static constexpr uint32_t Root = 0;

    std::vector<NodeRecord> records;

    template<typename Visit>
    void forEachChild(uint32_t parent, Visit&& visit) const
    {
        for (uint32_t child = records[parent].firstChild; child != NodeRecord::None; child = records[child].nextSibling)
            visit(child);
    }

    // Whether a child of `parent` is not null ("~"), as KZMLNode::hasChildren() asks.
    bool hasVisibleChild(uint32_t parent) const
    {
        for (uint32_t child = records[parent].firstChild; child != NodeRecord::None; child = records[child].nextSibling) {
            if (!records[child].null)
                return true;
        }
        return false;
    }
};

} // namespace kzml

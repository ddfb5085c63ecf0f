#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kzml/declarations.h"

namespace kzml {
struct NodeTable;
struct NodeRecord;
class NodeArena;
}

// Reads markup text into the record table of a document, then resolves its
// variables; the document makes its nodes from the table when they are
// first reached. One parser serves one parse. The whole input is taken up
// front, so a multi-line value can look ahead and step back without seeking.
class KZMLParser
{
public:
    KZMLParser(const KZMLDocumentPtr& doc, std::istream& in);
    // `readable` false stands for a stream that is already at its end.
    KZMLParser(const KZMLDocumentPtr& doc, std::string text, bool readable = true);
    ~KZMLParser();

    void parse();

private:
    struct Line
    {
        std::string_view text;
        // The line's first colon, or null.
        const char* colon = nullptr;
    };
    // Inline: the parse of a line is one stretch of code.
    inline Line readLine();
    static int depthOf(size_t blanks);
    // Indentation is spaces, two a level; `next` is the first other byte.
    inline void checkIndentation(size_t blanks, char next);
    // `colon` is the line's first colon, or null. Both are inlined into the
    // loop of parse(): the calls and their saved registers cost a sixth of
    // the parse of a line.
    [[gnu::always_inline]] inline void processLine(std::string_view line, const char* colon);
    [[gnu::always_inline]] inline void buildNode(std::string_view line, const char* colon);
    struct SplitLine
    {
        std::string_view tag;
        std::string_view value;
        bool unique;
    };
    // A line that starts with a URL: the scheme's colon is no separator.
    static SplitLine splitUrlLine(std::string_view line);
    // Into m_multiline.
    void readMultilineValue(std::string_view marker);
    // Sets the value and its flags of a record not yet stored, or answers
    // that it is a list ("[a, b]"), whose items addListItems() stores.
    inline bool setValue(kzml::NodeRecord& node, std::string_view value);
    void addListItems(uint32_t node, std::string_view items);
    uint32_t newRecord();
    kzml::NodeRecord& record(uint32_t index);

    // Whether a sibling of the tag is unique.
    using TagIndex = absl::flat_hash_map<absl::string_view, bool>;
    // One of 64 bits for a tag: a parent keeps those of its children's tags.
    static uint64_t tagBit(std::string_view tag);
    // The sibling rule of KZMLNode::addChild on records: a unique tag
    // replaces the first sibling of its tag in place and drops the others.
    void addChild(uint32_t parent, uint32_t child);
    void append(uint32_t parent, uint32_t child);
    // The variable pass visits the current parent and its ancestors.
    void markParentsForVariables();
    [[noreturn]] void fail(const std::string& error, int line);

    int m_currentDepth = 0;
    int m_currentLine = 0;
    KZMLDocumentPtr m_doc;
    // A parent on the chain, with an index of its children's tags (whether
    // one of them is unique) once it has many: the sibling rule would
    // otherwise walk all children for every line.
    struct Parent
    {
        uint32_t record;
        // Children added while it is on the chain, and those it had (the
        // sibling rule may have dropped some since): when to index them,
        // known without a look at the parent's record.
        uint32_t children = 0;
        uint64_t tagBits = 0;
        std::unique_ptr<TagIndex> tags;
    };
    // Inline: the parse of a line is one stretch of code.
    inline void addToCurrentParent(uint32_t node, std::string_view tag);
    [[gnu::noinline]] void addToManySiblings(Parent& parent, uint32_t node);

    // The chain from the document down to the record receiving lines at the
    // current depth: back() is the current parent.
    std::vector<Parent> m_parents;
    uint32_t m_previousNode;

    // The parse's hold of its arena; the document takes one of its own.
    kzml::NodeArena* m_arena;
    kzml::NodeTable* m_table;
    std::string_view m_text;
    size_t m_position = 0;
    bool m_atEnd = false;
    bool m_readable = true;
    // The text of the multi-line value being read; its room is reused.
    std::string m_multiline;
};

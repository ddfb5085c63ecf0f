#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kzml/declarations.h"

namespace kzml {
class NodeArena;
}

// Reads markup text into a document, then resolves its variables. One
// parser serves one parse. The whole input is taken up front, so a
// multi-line value can look ahead and step back without seeking.
class KZMLParser
{
public:
    KZMLParser(const KZMLDocumentPtr& doc, std::istream& in);
    // `readable` false stands for a stream that is already at its end.
    KZMLParser(const KZMLDocumentPtr& doc, std::string_view text, bool readable = true);

    void parse();

private:
    std::string_view readLine();
    int lineDepth(std::string_view line, bool multiline);
    void processLine(std::string_view line);
    void buildNode(std::string_view line);
    std::string readMultilineValue(std::string_view marker);
    void fillValue(const KZMLNodePtr& node, std::string value);
    // A node whose memory comes from this parse's arena.
    KZMLNodePtr newNode();
    void addToCurrentParent(const KZMLNodePtr& node);
    [[noreturn]] void fail(const std::string& error, int line);

    int m_currentDepth = 0;
    int m_currentLine = 0;
    KZMLDocumentPtr m_doc;
    // A parent on the chain, with an index of its children's tags (whether
    // one of them is unique) once it has many: the sibling rule would
    // otherwise walk all children for every line.
    struct Parent
    {
        KZMLNodePtr node;
        std::unique_ptr<absl::flat_hash_map<std::string_view, bool>> tags;
    };
    // The chain from the document down to the node receiving lines at the
    // current depth: back() is the current parent.
    std::vector<Parent> m_parents;
    KZMLNodePtr m_previousNode;

    std::string m_ownedText;
    std::string_view m_text;
    size_t m_position = 0;
    bool m_atEnd = false;
    bool m_readable = true;
    std::shared_ptr<const std::string> m_sourceFile;
    struct ReleaseArena
    {
        void operator()(kzml::NodeArena* arena) const;
    };
    std::unique_ptr<kzml::NodeArena, ReleaseArena> m_arena;
};

#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "kzml/declarations.h"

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
    void fillValue(const KZMLNodePtr& node, const std::string& value);
    [[noreturn]] void fail(const std::string& error, int line);

    int m_currentDepth = 0;
    int m_currentLine = 0;
    KZMLDocumentPtr m_doc;
    // The chain from the document down to the node receiving lines at the
    // current depth: back() is the current parent.
    std::vector<KZMLNodePtr> m_parents;
    KZMLNodePtr m_previousNode;

    std::string m_ownedText;
    std::string_view m_text;
    size_t m_position = 0;
    bool m_atEnd = false;
    bool m_readable = true;
    std::string m_sourcePrefix;
};

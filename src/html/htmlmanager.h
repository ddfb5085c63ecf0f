#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

class HtmlDocument;

// The HTML documents that Lua built, by id.
class HtmlManager
{
public:
    // Destroys every document and empties the table.
    void destroyAll();
    size_t getDocumentCount() const { return m_documents.size(); }

private:
    std::unordered_map<uint32_t, std::shared_ptr<HtmlDocument>> m_documents;
};

extern HtmlManager& g_html;

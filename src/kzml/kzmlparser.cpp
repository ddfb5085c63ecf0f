#include "kzml/kzmlparser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "kzml/kzmlarena.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmltext.h"
#include "kzml/kzmlvariables.h"

KZMLParser::KZMLParser(const KZMLDocumentPtr& doc, std::istream& in) : m_doc(doc)
{
    m_readable = in.good();
    if (m_readable) {
        m_ownedText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_text = m_ownedText;
    }
}

KZMLParser::KZMLParser(const KZMLDocumentPtr& doc, std::string_view text, bool readable)
    : m_doc(doc), m_text(text), m_readable(readable)
{
}

void KZMLParser::parse()
{
    if (!m_readable)
        fail("cannot read from input stream", -1);

    m_parents.clear();
    m_parents.push_back({m_doc, nullptr});
    m_sourceFile = std::make_shared<const std::string>(m_doc->source());
    m_arena.reset(new kzml::NodeArena);
    do {
        processLine(readLine());
    } while (!m_atEnd);

    kzml::resolveVariables(m_doc);
}

// Like a stream's line read: a read at the very end yields an empty line,
// and the last line needs no line feed.
std::string_view KZMLParser::readLine()
{
    ++m_currentLine;
    if (m_position >= m_text.size()) {
        m_atEnd = true;
        return {};
    }
    const char* begin = m_text.data() + m_position;
    const size_t left = m_text.size() - m_position;
    const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', left));
    if (!feed) {
        m_position = m_text.size();
        m_atEnd = true;
        return {begin, left};
    }
    const size_t length = static_cast<size_t>(feed - begin);
    m_position += length + 1;
    return {begin, length};
}

int KZMLParser::lineDepth(std::string_view line, bool multiline)
{
    if (kzml::trimmed(line).empty())
        return 0;

    const size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    const int depth = static_cast<int>(std::min<size_t>(blanks / 2, INT_MAX));
    if (!multiline || depth <= m_currentDepth) {
        if (blanks < line.size() && line[blanks] == '\t')
            fail("indentation with tabs are not allowed", m_currentLine);
        if (blanks % 2 != 0)
            fail("must indent every 2 spaces", m_currentLine);
    }
    return depth;
}

void KZMLParser::processLine(std::string_view rawLine)
{
    // Indentation is checked first, so a badly indented comment fails too.
    const int depth = lineDepth(rawLine, false);

    const std::string_view line = kzml::trimmed(rawLine);
    if (line.empty() || line.starts_with("//") || line.front() == '#')
        return;

    if (depth == m_currentDepth + 1) {
        m_parents.push_back({m_previousNode, nullptr});
    } else if (depth < m_currentDepth) {
        m_parents.resize(m_parents.size() - static_cast<size_t>(m_currentDepth - depth));
    } else if (depth > m_currentDepth + 1) {
        fail("invalid indentation depth, are you indenting correctly?", m_currentLine);
    }
    m_currentDepth = depth;
    buildNode(line);
}

namespace {

bool isUrl(std::string_view line)
{
    return line.starts_with("http://") || line.starts_with("https://");
}

} // namespace

void KZMLParser::buildNode(std::string_view line)
{
    const int nodeLine = m_currentLine;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);

    const bool urlTag = isUrl(line) && line.ends_with(':');
    size_t separator = std::string_view::npos;
    std::string_view tag;
    std::string_view value;
    if (urlTag) {
        tag = line.substr(0, line.size() - 1);
    } else {
        if (isUrl(line)) {
            // The colon of the scheme is no separator.
            const size_t from = line.find("://") + 3;
            separator = line.find(": ", from);
            if (separator == std::string_view::npos)
                separator = line.find(":\t", from);
        } else {
            separator = line.find(':');
        }

        if (!line.empty() && line.front() == '-') {
            value = line.substr(1);
        } else if (separator == std::string_view::npos) {
            tag = line;
        } else {
            tag = line.substr(0, separator);
            value = line.substr(separator + 1);
        }
    }
    tag = kzml::trimmed(tag);
    value = kzml::trimmed(value);

    KZMLNodePtr node = newNode();
    node->m_tag = tag;
    node->m_unique = urlTag || separator != std::string_view::npos;
    node->setParsedSource(m_sourceFile, nodeLine);
    if (value == "|" || value == "|-" || value == "|+")
        fillValue(node, readMultilineValue(value));
    else
        fillValue(node, std::string(value));

    if (!m_parents.back().node)
        fail(fmt::format("orphaned node detected (indentation error?): '{}'", tag), m_currentLine);
    addToCurrentParent(node);
    m_previousNode = std::move(node);
}

void KZMLParser::ReleaseArena::operator()(kzml::NodeArena* arena) const
{
    arena->release();
}

KZMLNodePtr KZMLParser::newNode()
{
    return std::allocate_shared<KZMLNode>(kzml::ArenaAllocator<KZMLNode>(m_arena.get()));
}

void KZMLParser::addToCurrentParent(const KZMLNodePtr& node)
{
    constexpr size_t IndexFrom = 16;
    Parent& parent = m_parents.back();
    // Most blocks hold a few lines: room for them at once saves the first
    // two regrowths of every child list.
    constexpr size_t FirstChildren = 4;
    if (parent.node->m_children.capacity() == 0)
        parent.node->m_children.reserve(FirstChildren);
    if (!parent.tags) {
        if (parent.node->size() < IndexFrom) {
            parent.node->addChild(node);
            return;
        }
        parent.tags = std::make_unique<absl::flat_hash_map<std::string_view, bool>>();
        for (const KZMLNodePtr& child : parent.node->m_children) {
            if (child->hasTag())
                (*parent.tags)[child->tag()] |= child->isUnique();
        }
    }

    if (node->hasTag()) {
        const auto it = parent.tags->find(node->tag());
        if (it != parent.tags->end() && (it->second || node->isUnique())) {
            // The full rule; afterwards this node is the only one of its tag.
            parent.tags->erase(it);
            parent.node->addChild(node);
            parent.tags->emplace(node->tag(), true);
            return;
        }
        if (it == parent.tags->end())
            parent.tags->emplace(node->tag(), node->isUnique());
    }
    parent.node->m_children.push_back(node);
}

void KZMLParser::fillValue(const KZMLNodePtr& node, std::string value)
{
    if (value == "~") {
        node->setNull(true);
    } else if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        const std::string_view items = std::string_view(value).substr(1, value.size() - 2);
        size_t start = 0;
        while (start <= items.size()) {
            size_t end = items.find(',', start);
            if (end == std::string_view::npos)
                end = items.size();
            if (end > start) {
                KZMLNodePtr item = newNode();
                item->m_value = kzml::trimmed(items.substr(start, end - start));
                node->addChild(item);
            }
            start = end + 1;
        }
    } else {
        node->setValue(std::move(value));
    }
}

std::string KZMLParser::readMultilineValue(std::string_view marker)
{
    std::string text;
    while (!m_atEnd) {
        const size_t lineStart = m_position;
        const std::string_view line = readLine();
        const int depth = lineDepth(line, true);
        if (depth <= m_currentDepth) {
            // A line at the marker's depth or above ends the block; blank
            // lines of any indentation belong to it.
            if (!kzml::trimmed(line).empty()) {
                m_position = lineStart;
                m_atEnd = false;
                --m_currentLine;
                break;
            }
        } else {
            text.append(line.substr(static_cast<size_t>(m_currentDepth + 1) * 2));
        }
        text += '\n';
    }

    if (marker != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (marker == "|")
            text += '\n';
    }
    return text;
}

void KZMLParser::fail(const std::string& error, int line)
{
    throw KZMLException(m_doc, error, line);
}

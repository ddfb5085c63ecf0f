#include "kzml/kzmlparser.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "kzml/kzmlarena.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlscan.h"
#include "kzml/kzmltable.h"
#include "kzml/kzmltext.h"
#include "kzml/kzmlvariables.h"

KZMLParser::KZMLParser(const KZMLDocumentPtr& doc, std::istream& in)
    : m_doc(doc), m_arena(new kzml::NodeArena), m_table(&m_arena->table())
{
    m_readable = in.good();
    if (m_readable)
        m_arena->text().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    m_text = m_arena->text();
}

KZMLParser::KZMLParser(const KZMLDocumentPtr& doc, std::string text, bool readable)
    : m_doc(doc), m_arena(new kzml::NodeArena), m_table(&m_arena->table()), m_readable(readable)
{
    m_arena->text() = std::move(text);
    m_text = m_arena->text();
}

KZMLParser::~KZMLParser()
{
    m_arena->release();
}

// Like a stream's line read: a read at the very end yields an empty line,
// and the last line needs no line feed.
KZMLParser::Line KZMLParser::readLine()
{
    ++m_currentLine;
    if (m_position >= m_text.size()) {
        m_atEnd = true;
        return {};
    }
    const char* const textEnd = m_text.data() + m_text.size();
    const char* const lineStart = m_text.data() + m_position;
    const kzml::LineScan scan = kzml::scanLine(lineStart, textEnd);
    if (scan.end == textEnd) {
        m_position = m_text.size();
        m_atEnd = true;
    } else {
        m_position = static_cast<size_t>(scan.end + 1 - m_text.data());
    }
    return {{lineStart, static_cast<size_t>(scan.end - lineStart)}, scan.colon};
}

void KZMLParser::parse()
{
    if (!m_readable)
        fail("cannot read from input stream", -1);

    m_arena->setSourceFile(m_doc->source());
    // Room for one record per 16 bytes of text, more than a file of short
    // lines needs: growing would copy every record.
    m_table->records.reserve(m_text.size() / 16 + 16);
    const uint32_t root = newRecord();
    m_parents.clear();
    m_parents.push_back({root, 0, 0, nullptr});
    m_previousNode = kzml::NodeRecord::None;
    // A read at the very end gives an empty line, which adds nothing.
    do {
        const Line line = readLine();
        processLine(line.text, line.colon);
    } while (!m_atEnd);
    // A file of long lines needs far fewer records than room was made for,
    // and the records live as long as a node not yet made from them.
    std::vector<kzml::NodeRecord>& records = m_table->records;
    if (records.capacity() > 2 * records.size() + 64)
        records.shrink_to_fit();

    kzml::resolveVariables(*m_table, m_doc->globals());
    m_doc->adoptRecords(m_arena, root);
}

int KZMLParser::depthOf(size_t blanks)
{
    return static_cast<int>(std::min<size_t>(blanks / 2, INT_MAX));
}

void KZMLParser::checkIndentation(size_t blanks, char next)
{
    if (next == '\t')
        fail("indentation with tabs are not allowed", m_currentLine);
    if (blanks % 2 != 0)
        fail("must indent every 2 spaces", m_currentLine);
}

void KZMLParser::processLine(std::string_view rawLine, const char* colon)
{
    const char* const lineStart = rawLine.data();
    const char* start = kzml::skipBlanks(lineStart, lineStart + rawLine.size());
    const char* end = lineStart + rawLine.size();
    while (end != start && stdext::is_space(end[-1]))
        --end;
    // A blank line (spaces, then other white space or nothing).
    if (start == end)
        return;
    // Indentation is checked first, so a badly indented comment fails too.
    const size_t blanks = static_cast<size_t>(start - lineStart);
    checkIndentation(blanks, *start);
    // The line ends with other than white space, so this stops before it.
    while (stdext::is_space(*start))
        ++start;
    if (*start == '#' || (*start == '/' && end - start > 1 && start[1] == '/'))
        return;

    const int depth = depthOf(blanks);
    if (depth == m_currentDepth + 1) {
        // Filled in place, like a record (see buildNode).
        Parent& parent = m_parents.emplace_back();
        parent.record = m_previousNode;
        // A node that took an older sibling's entries has children already.
        if (m_previousNode != kzml::NodeRecord::None) {
            m_table->forEachChild(m_previousNode, [&](uint32_t child) {
                parent.tagBits |= tagBit(record(child).tag);
                ++parent.children;
            });
        }
    } else if (depth < m_currentDepth) {
        m_parents.resize(m_parents.size() - static_cast<size_t>(m_currentDepth - depth));
    } else if (depth > m_currentDepth + 1) {
        fail("invalid indentation depth, are you indenting correctly?", m_currentLine);
    }
    m_currentDepth = depth;
    buildNode({start, static_cast<size_t>(end - start)}, colon);
}

namespace {

bool isUrl(std::string_view line)
{
    return line.front() == 'h' && (line.starts_with("http://") || line.starts_with("https://"));
}

bool isMultilineMarker(std::string_view value)
{
    return !value.empty() && value.front() == '|' &&
           (value.size() == 1 || (value.size() == 2 && (value[1] == '-' || value[1] == '+')));
}

std::string_view trimmedFront(const char* begin, const char* end)
{
    while (begin != end && stdext::is_space(*begin))
        ++begin;
    return {begin, static_cast<size_t>(end - begin)};
}

std::string_view trimmedBack(const char* begin, const char* end)
{
    while (end != begin && stdext::is_space(end[-1]))
        --end;
    return {begin, static_cast<size_t>(end - begin)};
}

} // namespace

void KZMLParser::buildNode(std::string_view line, const char* colon)
{
    // The line comes trimmed of white space at both ends, and not empty;
    // white space holds no colon, so the line's first one is this one.
    const char* const end = line.data() + line.size();
    const int nodeLine = m_currentLine;
    std::string_view tag;
    std::string_view value;
    bool unique = false;
    if (isUrl(line)) [[unlikely]] {
        // Returned, not written through references: values whose address
        // is taken live in memory, and the record's copy of them would
        // wait for their stores.
        const SplitLine split = splitUrlLine(line);
        tag = split.tag;
        value = split.value;
        unique = split.unique;
    } else {
        unique = colon != nullptr;
        if (line.front() == '-')
            value = trimmedFront(line.data() + 1, end);
        else if (!colon)
            tag = line;
        else {
            tag = trimmedBack(line.data(), colon);
            value = trimmedFront(colon + 1, end);
        }
    }
    if (isMultilineMarker(value)) [[unlikely]] {
        readMultilineValue(value);
        value = m_arena->keep(m_multiline);
    }

    // Built where it is stored: a record built aside and copied in is read
    // back in wider pieces than it was written, which stalls.
    std::vector<kzml::NodeRecord>& records = m_table->records;
    const auto node = static_cast<uint32_t>(records.size());
    kzml::NodeRecord& added = records.emplace_back(tag, nodeLine, unique);
    if (setValue(added, value)) [[unlikely]]
        addListItems(node, value.substr(1, value.size() - 2));

    const uint32_t parent = m_parents.back().record;
    if (parent == kzml::NodeRecord::None)
        fail(fmt::format("orphaned node detected (indentation error?): '{}'", tag), m_currentLine);
    if (tag.starts_with('&')) {
        markParentsForVariables();
        record(parent).definesVariables = true;
    }
    addToCurrentParent(node, tag);
    m_previousNode = node;
}

KZMLParser::SplitLine KZMLParser::splitUrlLine(std::string_view line)
{
    if (line.back() == ':')
        return {kzml::trimmed(line.substr(0, line.size() - 1)), {}, true};
    // The colon of the scheme is no separator.
    const size_t from = line.find("://") + 3;
    size_t separator = line.find(": ", from);
    if (separator == std::string_view::npos)
        separator = line.find(":\t", from);
    if (separator == std::string_view::npos)
        return {line, {}, false};
    return {kzml::trimmed(line.substr(0, separator)), kzml::trimmed(line.substr(separator + 1)), true};
}

uint32_t KZMLParser::newRecord()
{
    m_table->records.emplace_back();
    return static_cast<uint32_t>(m_table->records.size() - 1);
}

kzml::NodeRecord& KZMLParser::record(uint32_t index)
{
    return m_table->records[index];
}

void KZMLParser::markParentsForVariables()
{
    // The node being built joins the current parent: that one and the
    // chain above it are visited. (An orphan fails right after this.)
    for (auto it = m_parents.rbegin(); it != m_parents.rend() && it->record != kzml::NodeRecord::None; ++it) {
        kzml::NodeRecord& parent = record(it->record);
        if (parent.holdsVariables)
            break;
        parent.holdsVariables = true;
    }
}

uint64_t KZMLParser::tagBit(std::string_view tag)
{
    if (tag.empty())
        return 0;
    const auto first = static_cast<unsigned char>(tag.front());
    const auto last = static_cast<unsigned char>(tag.back());
    return uint64_t{1} << ((tag.size() * 7 + first + last * 3) & 63);
}

void KZMLParser::addToCurrentParent(uint32_t node, std::string_view tag)
{
    // The common case inline: few siblings and no shared tag bit.
    constexpr size_t IndexFrom = 16;
    Parent& parent = m_parents.back();
    if (!parent.tags && parent.children < IndexFrom) {
        ++parent.children;
        // No sibling can share a tag whose bit is clear.
        const uint64_t bit = tagBit(tag);
        if (parent.tagBits & bit)
            addChild(parent.record, node);
        else
            append(parent.record, node);
        parent.tagBits |= bit;
        return;
    }
    addToManySiblings(parent, node);
}

void KZMLParser::addToManySiblings(Parent& parent, uint32_t node)
{
    if (!parent.tags) {
        parent.tags = std::make_unique<TagIndex>();
        m_table->forEachChild(parent.record, [&](uint32_t child) {
            const kzml::NodeRecord& sibling = record(child);
            if (!sibling.tag.empty())
                (*parent.tags)[kzml::hashKey(sibling.tag)] |= sibling.unique;
        });
    }

    const kzml::NodeRecord& added = record(node);
    if (!added.tag.empty()) {
        // A run of siblings of one tag, none unique (a list of panels): a
        // unique sibling is the only one of its tag, so the last one shows
        // that the rule keeps them all, without a look at the index.
        const uint32_t last = record(parent.record).lastChild;
        if (!added.unique && last != kzml::NodeRecord::None && !record(last).unique && record(last).tag == added.tag)
            return append(parent.record, node);
        const absl::string_view key = kzml::hashKey(added.tag);
        const auto it = parent.tags->find(key);
        if (it != parent.tags->end() && (it->second || added.unique)) {
            // The full rule; afterwards this node is the only one of its tag.
            parent.tags->erase(it);
            addChild(parent.record, node);
            parent.tags->emplace(key, true);
            return;
        }
        if (it == parent.tags->end())
            parent.tags->emplace(key, added.unique);
    }
    append(parent.record, node);
}

void KZMLParser::append(uint32_t parent, uint32_t child)
{
    kzml::NodeRecord& into = record(parent);
    if (into.lastChild == kzml::NodeRecord::None)
        into.firstChild = child;
    else
        record(into.lastChild).nextSibling = child;
    into.lastChild = child;
    ++into.childCount;
}

void KZMLParser::addChild(uint32_t parent, uint32_t child)
{
    using kzml::NodeRecord;
    NodeRecord& added = record(child);
    if (added.tag.empty())
        return append(parent, child);

    uint32_t previous = NodeRecord::None;
    for (uint32_t at = record(parent).firstChild; at != NodeRecord::None; previous = at, at = record(at).nextSibling) {
        NodeRecord& old = record(at);
        if (!(old.unique || added.unique) || old.tag != added.tag)
            continue;

        added.unique = true;
        // Both carry a block (a list, as the new one has no lines yet): the
        // new one takes the old one's entries, then its own, and the old
        // one's value and flags, as KZMLNode::addChild's merge does.
        if (m_table->hasVisibleChild(at) && m_table->hasVisibleChild(child)) {
            record(old.lastChild).nextSibling = added.firstChild;
            added.firstChild = old.firstChild;
            added.childCount += old.childCount;
            added.value = old.value;
            added.reference = old.reference;
            added.unique = old.unique;
            added.null = old.null;
            added.holdsVariables |= old.holdsVariables;
            added.definesVariables |= old.definesVariables;
        }
        // In the old one's place.
        NodeRecord& into = record(parent);
        added.nextSibling = old.nextSibling;
        if (previous == NodeRecord::None)
            into.firstChild = child;
        else
            record(previous).nextSibling = child;
        if (into.lastChild == at)
            into.lastChild = child;

        // Every other sibling of the tag goes.
        into.childCount = 0;
        uint32_t kept = NodeRecord::None;
        for (uint32_t next = into.firstChild; next != NodeRecord::None; next = record(next).nextSibling) {
            if (next != child && record(next).tag == added.tag)
                continue;
            if (kept == NodeRecord::None)
                into.firstChild = next;
            else
                record(kept).nextSibling = next;
            kept = next;
            ++into.childCount;
        }
        record(kept).nextSibling = NodeRecord::None;
        into.lastChild = kept;
        return;
    }
    append(parent, child);
}

bool KZMLParser::setValue(kzml::NodeRecord& node, std::string_view value)
{
    if (value.empty())
        return false;
    if (value.size() == 1 && value.front() == '~') {
        node.null = true;
        return false;
    }
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
        return true;
    node.value = value;
    // A multi-line value may start with white space.
    if (value.front() == '$' || (stdext::is_space(value.front()) && kzml::trimmed(value).starts_with('$'))) {
        node.reference = true;
        markParentsForVariables();
    }
    return false;
}

void KZMLParser::addListItems(uint32_t node, std::string_view items)
{
    size_t start = 0;
    while (start <= items.size()) {
        size_t end = items.find(',', start);
        if (end == std::string_view::npos)
            end = items.size();
        if (end > start) {
            const uint32_t item = newRecord();
            record(item).value = kzml::trimmed(items.substr(start, end - start));
            if (record(item).value.starts_with('$')) {
                record(item).reference = true;
                record(node).holdsVariables = true;
                markParentsForVariables();
            }
            append(node, item);
        }
        start = end + 1;
    }
}

void KZMLParser::readMultilineValue(std::string_view marker)
{
    std::string& text = m_multiline;
    text.clear();
    // The indentation of the block's lines that is not part of the text.
    const size_t cut = static_cast<size_t>(m_currentDepth + 1) * 2;
    while (!m_atEnd) {
        const size_t lineStart = m_position;
        const std::string_view line = readLine().text;
        const char* const end = line.data() + line.size();
        const char* const first = kzml::skipBlanks(line.data(), end);
        // Blank lines (spaces, then other white space or nothing) of any
        // indentation belong to the block.
        if (std::all_of(first, end, stdext::is_space)) {
            text += '\n';
            continue;
        }
        const auto blanks = static_cast<size_t>(first - line.data());
        if (depthOf(blanks) <= m_currentDepth) {
            // A line at the marker's depth or above ends the block; lines
            // inside it keep any indentation.
            checkIndentation(blanks, *first);
            m_position = lineStart;
            m_atEnd = false;
            --m_currentLine;
            break;
        }
        text.append(line.data() + cut, line.size() - cut);
        text += '\n';
    }

    if (marker != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (marker == "|")
            text += '\n';
    }
}

void KZMLParser::fail(const std::string& error, int line)
{
    throw KZMLException(m_doc, error, line);
}

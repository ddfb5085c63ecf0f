/*
 * Renders a node tree as indented text by recursion, appending to a single string. A node puts out
 * its tag, then its value or null mark, then its children one level deeper; a value with line
 * feeds goes through the block writer instead of staying on the line.
 */
#include "kzml/kzmlemitter.h"

#include "kzml/kzmlnode.h"

namespace {

void indent(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// A text with line feeds becomes a block; the marker keeps how many
// line feeds end it.
void emitBlock(std::string& out, const std::string& text, int depth)
{
    if (text.size() >= 2 && text.ends_with("\n\n"))
        out += "|+";
    else if (text.ends_with('\n'))
        out += '|';
    else
        out += "|-";

    // Each pass writes one line and steps over its line feed, so a final one adds no extra line:
    // "a\n" gives one line, "a\n\n" gives "a" and an indented blank one.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += '\n';
        indent(out, depth + 1);
        out.append(text, start, end - start);
        start = end + 1;
    }
}

} // namespace

std::string KZMLEmitter::emitNode(const KZMLNode& node, int depth)
{
    std::string out;
    emitInto(out, node, depth);
    return out;
}

void KZMLEmitter::emitInto(std::string& out, const KZMLNode& node, int depth)
{
    if (depth >= 0) {
        indent(out, depth);
        if (node.hasTag()) {
            out += node.tag();
            if (node.hasValue() || node.isUnique() || node.isNull())
                out += ':';
        } else {
            out += '-';
        }

        if (node.isNull()) {
            out += " ~";
        } else if (node.hasValue()) {
            out += ' ';
            // Quotes and escapes are already undone here, so an escaped \n counts as a line feed.
            const std::string text = node.value<std::string>();
            if (text.find('\n') == std::string::npos)
                out += text;
            else
                emitBlock(out, text, depth);
        }
    }

    bool first = true;
    for (const KZMLNodePtr& child : node.rawChildren()) {
        // Line feeds go before lines, not after; the first child of an unwritten root gets none.
        if (!first || depth >= 0)
            out += '\n';
        first = false;
        emitInto(out, *child, depth + 1);
    }
}

// One left-to-right scan with a stack of open elements: no recursion, so
// any nesting depth parses in linear time.

#include "dom/htmlparser.h"

#include "dom/htmlelements.h"
#include "stdext/string.h"

namespace {

bool isSpace(char c)
{
    // Vertical tab is not white space in markup.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Compares ranges instead of using the locale, so bytes of multibyte characters are not letters
// here.
bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTagNameChar(char c)
{
    return isAsciiAlnum(c) || c == '-' || c == ':' || c == '_';
}

// The punctuation admits names such as "@click", "*for" or "[value]". Quotes, "=" and "/" stay out
// because parseAttributes gives them a meaning of their own.
bool isAttributeNameChar(char c)
{
    if (isAsciiAlnum(c))
        return true;
    switch (c) {
    case '#': case '(': case ')': case '*': case '-': case '.': case ':': case '@': case '[': case ']': case '_':
        return true;
    default:
        return false;
    }
}

// True for an empty view too.
bool isBlank(std::string_view text)
{
    for (const char c : text) {
        if (!isSpace(c))
            return false;
    }
    return true;
}

// Trims control characters as well as white space. The cast matters where char is signed: bytes
// from 0x80 up would be negative and be trimmed as if they were blanks.
std::string_view trimmedExpression(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

// Whether an open `current` element ends where a `next` start tag begins.
bool closesImplicitly(std::string_view current, std::string_view next)
{
    // Looks at one open element only; closeImplicitly repeats the question for the next one. In
    // "<li>a<li>b" the second "li" ends the first, so the two become siblings.
    if (current == "p")
        return html::isParagraphCloser(next);
    if (current == "li")
        return next == "li";
    if (current == "dt" || current == "dd")
        return next == "dt" || next == "dd";
    if (current == "tr")
        return next == "tr" || next == "tbody" || next == "thead" || next == "tfoot";
    if (current == "th" || current == "td")
        return next == "th" || next == "td";
    if (current == "option")
        return next == "option" || next == "optgroup";
    if (current == "optgroup")
        return next == "optgroup";
    return false;
}

} // namespace

// Builds the tree in one use of run(). Nodes are linked and indexed directly instead of through
// insertChild, which would climb to the root for each node; this is sound because new nodes have
// no parent and no cached positions. The text is viewed, not copied, so it must outlive run().
class HtmlTreeBuilder
{
public:
    explicit HtmlTreeBuilder(std::string_view text) : m_text(text), m_root(HtmlNode::create(HtmlNodeType::Element, "root"))
    {
        // The root stays at the bottom: popping stops at size one, so current() has an element to
        // return.
        m_open.push_back(m_root.get());
    }

    HtmlNodePtr run()
    {
        const size_t n = m_text.size();
        while (m_pos < n) {
            // Each branch moves past at least one character, so the loop ends on any input. The
            // comment test comes before the "<!" test, which would match comments too.
            const size_t p = m_pos;
            if (m_text[p] != '<') {
                m_pos = std::min(m_text.find('<', p), n);
                textRun(m_text.substr(p, m_pos - p));
            } else if (p + 3 < n && m_text.compare(p, 4, "<!--") == 0) {
                special(HtmlNodeType::Comment, p + 4, "-->");
            } else if (p + 2 < n && m_text[p + 1] == '!') {
                special(HtmlNodeType::Declaration, p + 2, ">");
            } else if (p + 1 < n && m_text[p + 1] == '/') {
                endTag();
            } else {
                startTag();
            }
        }
        // Waits for the end of the scan, so the deferred nodes land before the first child of the
        // finished root.
        moveDeferredToFront();
        return m_root;
    }

private:
    HtmlNode& current() { return *m_open.back(); }

    void skipWhitespace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    template<typename Accept>
    std::string_view readWhile(Accept&& accept)
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && accept(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Reads up to `end` (not included) or the end of the text.
    std::string_view readUntil(char end)
    {
        return readWhile([end](char c) { return c != end; });
    }

    // A comment or declaration: its text runs from `from` to `end`.
    void special(HtmlNodeType type, size_t from, std::string_view end)
    {
        // Without a terminator the text runs to the end of the input. In "<!--a-->b" the text
        // starts at 4, `stop` is 5 and scanning resumes at 8, on the b.
        const size_t stop = std::min(m_text.find(end, from), m_text.size());
        const HtmlNodePtr node = HtmlNode::create(type);
        node->m_text = m_text.substr(from, stop - from);
        m_pos = stop == m_text.size() ? stop : stop + end.size();
        addNode(node);
    }

    void endTag()
    {
        m_pos += 2;
        const std::string name = stdext::tolower(readWhile(isTagNameChar));
        // Whatever follows the name, such as attributes, is skipped unread.
        readUntil('>');
        if (m_pos < m_text.size())
            ++m_pos;
        // Closes down to the matching element, or to the root without one.
        while (m_open.size() > 1) {
            // With root, div, ul and li open, "</ul>" pops li and ul and leaves div current.
            // Popping only ends an element; the tree still owns it.
            const HtmlNode* closed = m_open.back();
            m_open.pop_back();
            if (closed->m_tag == name)
                break;
        }
    }

    void startTag()
    {
        ++m_pos;
        std::string name = stdext::tolower(readWhile(isTagNameChar));
        // Has to run before addNode, which takes the current element as the parent.
        closeImplicitly(name);
        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, name);
        skipWhitespace();
        parseAttributes(*node);
        bool selfClosing = false;
        // parseAttributes stops at a "/" only when ">" follows, so this is the end of a
        // self-closing tag.
        if (m_pos < m_text.size() && m_text[m_pos] == '/') {
            ++m_pos;
            selfClosing = true;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '>')
            ++m_pos;

        // Such an element takes no content, so it never joins the open stack.
        if (selfClosing || html::isVoidElement(name)) {
            addNode(node);
        } else if (name == "script" || name == "style") {
            // The content is taken verbatim: tags, entities and braces in it keep their
            // characters. Without an end tag it runs to the end of the input.
            const std::string end = "</" + name + ">";
            const size_t stop = std::min(m_text.find(end, m_pos), m_text.size());
            node->m_text = m_text.substr(m_pos, stop - m_pos);
            m_pos = stop == m_text.size() ? stop : stop + end.size();
            // Directly under the root the node keeps its place; deeper ones stay out of the tree
            // and its index until moveDeferredToFront.
            if (m_open.size() == 1)
                addNode(node);
            else
                m_deferred.push_back(node);
        } else {
            // In this order because addNode attaches to the current element, and because the stack
            // holds a bare pointer that the tree must already own.
            addNode(node);
            m_open.push_back(node.get());
        }
    }

    void closeImplicitly(std::string_view name)
    {
        // Can close several levels: with optgroup and option open, a new "optgroup" ends the
        // option and then the old optgroup. One start tag closes at most 32.
        for (int i = 0; i < 32 && m_open.size() > 1 && closesImplicitly(current().m_tag, name); ++i)
            m_open.pop_back();
    }

    // Leaves the position on ">", on the "/" of "/>", or at the end of the text, which startTag
    // then handles.
    void parseAttributes(HtmlNode& node)
    {
        const size_t n = m_text.size();
        while (m_pos < n) {
            skipWhitespace();
            if (m_pos >= n || m_text[m_pos] == '>' || (m_text[m_pos] == '/' && m_pos + 1 < n && m_text[m_pos + 1] == '>'))
                return;
            const std::string_view run = readWhile(isAttributeNameChar);
            if (run.empty()) {
                // A stray byte, such as a lone "/" or a quote.
                ++m_pos;
                continue;
            }
            std::string name = stdext::tolower(run);
            skipWhitespace();
            // Stays empty for a name without "=", so "disabled" is stored with an empty value.
            std::string_view value;
            if (m_pos < n && m_text[m_pos] == '=') {
                ++m_pos;
                skipWhitespace();
                if (m_pos < n && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
                    const char quote = m_text[m_pos++];
                    // Quoted values may contain ">" and "/". A missing closing quote takes the
                    // rest of the input.
                    value = readUntil(quote);
                    if (m_pos < n)
                        ++m_pos;
                } else {
                    // Stopping at "/" lets "<br class=x/>" still be read as self-closing with the
                    // class x.
                    value = readWhile([](char c) { return !isSpace(c) && c != '>' && c != '/'; });
                }
            }
            std::string decoded = html::decodeEntities(value);
            if (name == "class") {
                // Splits on runs of white space, so "  a  b " gives the classes a and b; the
                // attribute itself keeps the decoded string unsplit.
                size_t at = 0;
                while (at < decoded.size()) {
                    while (at < decoded.size() && isSpace(decoded[at]))
                        ++at;
                    const size_t start = at;
                    while (at < decoded.size() && !isSpace(decoded[at]))
                        ++at;
                    if (at > start)
                        node.m_classes.emplace_back(decoded.substr(start, at - start));
                }
            }
            // The moves come last because the class branch still reads both strings. A repeated
            // attribute name keeps the later value.
            node.m_attributes[std::move(name)] = std::move(decoded);
        }
    }

    // Splits a run into plain text and "{{ }}" expressions. For "Hi {{ name }}!" `open` is 3 and
    // `close` is 11, giving "Hi ", the expression "name", and "!" from position 13.
    void textRun(std::string_view run)
    {
        const std::string decoded = html::decodeEntities(run);
        HtmlNode& element = current();
        // Such elements collect text in their own m_text instead of in child nodes, the same form
        // setInnerHTML gives them.
        if (html::isRawTextElement(element.m_tag)) {
            element.m_text += decoded;
            return;
        }
        const std::string_view text = decoded;
        size_t at = 0;
        while (at < text.size()) {
            const size_t open = text.find("{{", at);
            if (open == std::string_view::npos) {
                plainPart(text.substr(at));
                return;
            }
            if (open > at)
                plainPart(text.substr(at, open - at));
            const size_t close = text.find("}}", open + 2);
            // Unclosed braces are ordinary text, kept with everything after them.
            if (close == std::string_view::npos) {
                plainPart(text.substr(open));
                return;
            }
            const std::string_view expression = trimmedExpression(text.substr(open + 2, close - open - 2));
            // A blank expression leaves no node, so "a{{ }}b" ends up as the single text "ab".
            if (!expression.empty()) {
                const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Text);
                node->m_text = expression;
                node->m_expression = true;
                addNode(node);
            }
            at = close + 2;
        }
    }

    void plainPart(std::string_view part)
    {
        if (part.empty())
            return;
        if (isBlank(part)) {
            // White space between elements makes no node of its own.
            const HtmlNode::NodeList& children = current().m_children;
            // A blank part is kept only when it continues plain text. In "<p>a<script></script>
            // </p>" the script is deferred, so the text a is still the last child and becomes "a
            // ".
            if (!children.empty() && isPlainText(*children.back()))
                children.back()->m_text += part;
            return;
        }
        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Text);
        node->m_text = part;
        addNode(node);
    }

    // Expressions are excluded so that merging never mixes literal text into one.
    static bool isPlainText(const HtmlNode& node) { return node.m_type == HtmlNodeType::Text && !node.m_expression; }

    // The one place the scan attaches nodes, always as the last child of the current element. The
    // root is the top of the tree being built, so its index is filled directly.
    void addNode(const HtmlNodePtr& node)
    {
        HtmlNode& element = current();
        // Keeps adjacent plain text in one node; the new node is then dropped without being
        // linked.
        if (isPlainText(*node) && !element.m_children.empty() && isPlainText(*element.m_children.back())) {
            element.m_children.back()->m_text += node->m_text;
            return;
        }
        if (!element.m_children.empty())
            HtmlNode::linkSiblings(element.m_children.back(), node);
        node->m_parent = element.weak_from_this();
        element.m_children.push_back(node);
        m_root->enterIndex(*node);
    }

    // Script and style elements found inside other elements go to the front
    // of the root, in document order.
    void moveDeferredToFront()
    {
        if (m_deferred.empty())
            return;
        HtmlNode::NodeList& children = m_root->m_children;
        // Joined before the insertion, while front() is still the old first child. Deferred [s1,
        // s2] and children [a, b] give [s1, s2, a, b].
        if (!children.empty())
            HtmlNode::linkSiblings(m_deferred.back(), children.front());
        for (size_t i = 0; i + 1 < m_deferred.size(); ++i)
            HtmlNode::linkSiblings(m_deferred[i], m_deferred[i + 1]);
        for (auto node = m_deferred.rbegin(); node != m_deferred.rend(); ++node) {
            (*node)->m_parent = m_root;
            // These nodes bypassed addNode, so this is their first entry in the index.
            m_root->enterIndex(**node);
        }
        children.insert(children.begin(), m_deferred.begin(), m_deferred.end());
    }

    std::string_view m_text;
    size_t m_pos = 0;
    HtmlNodePtr m_root;
    // The tree owns the open elements; the bottom one is the root.
    std::vector<HtmlNode*> m_open;
    // Sole owner of these nodes until they move under the root.
    HtmlNode::NodeList m_deferred;
};

// Returns the synthetic "root" element, not the first element of the markup; empty text gives a
// root without children. The nodes own their strings, so `text` is needed only during the call.
HtmlNodePtr html::parse(std::string_view text)
{
    return HtmlTreeBuilder(text).run();
}

#include "dom/cssmatch.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dom/csstext.h"
#include "dom/htmlnode.h"
#include "dom/integertext.h"

thread_local const HtmlNode* css::scopeNode = nullptr;

namespace {

// The outcome of matching from one compound at one node. A failure may
// carry what it proves about the nodes the enclosing search would try next,
// so that search can stop early: without that, chains such as "a a a ... b"
// retry every ancestor at every link, exponentially.
enum MatchResult : uint8_t
{
    Failed = 0,
    // Every proper ancestor of the node fails at the same compound.
    AncestorsFail = 1,
    // Every preceding element sibling of the node fails at the same compound.
    EarlierSiblingsFail = 2,
    Matched = 4,
};

HtmlNodePtr previousElement(const HtmlNode& node)
{
    HtmlNodePtr sibling = node.getPrevSibling();
    while (sibling && !sibling->isElement())
        sibling = sibling->getPrevSibling();
    return sibling;
}

// One compound of the selector waiting on the search for the next one:
// `cursor` is the ancestor or sibling being tried.
struct MatchFrame
{
    size_t k;
    css::Combinator combinator;
    HtmlNodePtr cursor;
};

// Frames of every running match of this thread; a nested match (":has")
// works above the frames of the one that started it.
thread_local std::vector<MatchFrame> s_frames;

// Steps into the compound k at the node: either an immediate result, or a
// frame whose cursor is the first node to try for compound k + 1.
uint8_t enter(const HtmlNode& node, const css::Selector& selector, size_t k, MatchFrame& frame)
{
    if (k >= selector.size() || !css::matchCompound(node, selector[k]))
        return Failed;
    if (k + 1 == selector.size())
        return Matched;
    frame = {k, selector[k].combinator, nullptr};
    switch (frame.combinator) {
    case css::Combinator::Descendant:
    case css::Combinator::Child:
        frame.cursor = node.getParent();
        // A top node has neither ancestors nor siblings.
        return frame.cursor ? Failed : (AncestorsFail | EarlierSiblingsFail);
    case css::Combinator::Adjacent:
    case css::Combinator::Sibling:
        if (node.getParent())
            frame.cursor = previousElement(node);
        return frame.cursor ? Failed : EarlierSiblingsFail;
    }
    return Failed;
}

// What the frame makes of the result for its cursor: true with `result`
// set when it is done, false when its cursor moved on to the next node.
bool advance(MatchFrame& frame, uint8_t& result)
{
    if (result == Matched)
        return true;
    switch (frame.combinator) {
    case css::Combinator::Descendant:
        if (!(result & AncestorsFail))
            frame.cursor = frame.cursor->getParent();
        else
            frame.cursor = nullptr;
        if (frame.cursor)
            return false;
        result = AncestorsFail | EarlierSiblingsFail;
        return true;
    case css::Combinator::Child:
        // The siblings share the parent that just failed.
        result = EarlierSiblingsFail | (result & AncestorsFail);
        return true;
    case css::Combinator::Adjacent:
        result &= EarlierSiblingsFail;
        return true;
    case css::Combinator::Sibling:
        frame.cursor = (result & EarlierSiblingsFail) ? nullptr : previousElement(*frame.cursor);
        if (frame.cursor)
            return false;
        result = EarlierSiblingsFail;
        return true;
    }
    return true;
}

// The backtracking search, run with frames on the heap so that a selector
// of any length leaves the call stack flat.
uint8_t matchFrom(const HtmlNode& start, const css::Selector& selector, size_t k)
{
    const size_t base = s_frames.size();
    // Leaves no frames behind should matching throw.
    struct Unwind
    {
        size_t base;
        ~Unwind() { s_frames.resize(base); }
    } unwind{base};
    const HtmlNode* call = &start;
    size_t callK = k;
    uint8_t result = Failed;
    while (true) {
        if (call) {
            MatchFrame frame{};
            result = enter(*call, selector, callK, frame);
            call = nullptr;
            if (frame.cursor && result == Failed) {
                call = frame.cursor.get();
                callK = frame.k + 1;
                s_frames.push_back(std::move(frame));
                continue;
            }
        }
        if (s_frames.size() == base)
            return result;
        MatchFrame& frame = s_frames.back();
        if (advance(frame, result)) {
            s_frames.pop_back();
            continue;
        }
        call = frame.cursor.get();
        callK = frame.k + 1;
    }
}

bool isAllNodes(std::string_view pseudo)
{
    return pseudo == "node-all" || pseudo == "all-node" || pseudo == "nodes";
}

bool isTrue(const std::string& value)
{
    return value == "true" || value == "1";
}

bool isDisabled(const HtmlNode& node)
{
    return node.hasAttr("disabled") || isTrue(node.getAttr("aria-disabled"));
}

// The argument of "name(...)" when the text has that form.
std::optional<std::string_view> argumentOf(std::string_view text, std::string_view name)
{
    if (text.size() < name.size() + 2 || text.substr(0, name.size()) != name || text[name.size()] != '(' ||
        text.back() != ')')
        return std::nullopt;
    return text.substr(name.size() + 1, text.size() - name.size() - 2);
}

// Element children of the node's parent after it, optionally only those
// with the node's tag.
bool hasLaterElement(const HtmlNode& node, bool sameTag)
{
    for (HtmlNodePtr next = node.getNextSibling(); next; next = next->getNextSibling()) {
        if (next->isElement() && (!sameTag || next->getTag() == node.getTag()))
            return true;
    }
    return false;
}

int64_t countElements(const HtmlNode& parent, const std::string* tag)
{
    int64_t count = 0;
    for (const HtmlNodePtr& child : parent.getChildren()) {
        if (child->isElement() && (!tag || child->getTag() == *tag))
            ++count;
    }
    return count;
}

// Visits the element descendants, depth first from the last child; stops
// and answers true at the first for which `test` is true.
template<typename Test>
bool anyElementBelow(const HtmlNode& node, Test&& test)
{
    std::vector<const HtmlNode*> stack;
    const auto pushChildren = [&](const HtmlNode& parent) {
        for (const HtmlNodePtr& child : parent.getChildren()) {
            if (child->isElement())
                stack.push_back(child.get());
        }
    };
    pushChildren(node);
    while (!stack.empty()) {
        const HtmlNode* current = stack.back();
        stack.pop_back();
        if (test(*current))
            return true;
        pushChildren(*current);
    }
    return false;
}

// The subject compounds of an argument list, split and compiled once per
// distinct text, like the selectors themselves.
const std::vector<const css::Compound*>& subjectsOf(std::string_view list)
{
    static HtmlStringMap<std::vector<const css::Compound*>> cache;
    auto found = cache.find(list);
    if (found == cache.end()) {
        std::vector<const css::Compound*> subjects;
        for (const std::string& piece : css::splitSelectorArguments(list)) {
            const css::Selector& selector = css::compileSelector(piece);
            if (!selector.empty())
                subjects.push_back(&selector.front());
        }
        found = cache.emplace(std::string(list), std::move(subjects)).first;
    }
    return found->second;
}

// ":not", ":is" and ":where" test only the subject compound of each piece.
bool anySubjectMatches(const HtmlNode& node, std::string_view list)
{
    for (const css::Compound* subject : subjectsOf(list)) {
        if (css::matchCompound(node, *subject))
            return true;
    }
    return false;
}

bool matchStructural(const HtmlNode& node, std::string_view text, bool& known)
{
    known = true;
    const HtmlNodePtr parent = node.getParent();
    if (text == "first-child")
        return parent && node.getElementIndex() == 0;
    if (text == "last-child")
        return parent && !hasLaterElement(node, false);
    if (text == "only-child")
        return parent && node.getElementIndex() == 0 && !hasLaterElement(node, false);
    if (text == "only-of-type")
        return parent && node.getTypeIndex() == 0 && !hasLaterElement(node, true);
    if (text == "first-of-type")
        return parent && node.getTypeIndex() == 0;
    if (text == "last-of-type")
        return parent && !hasLaterElement(node, true);
    if (const auto argument = argumentOf(text, "nth-child"))
        return css::matchNth(node.getElementIndex() + 1, *argument);
    if (const auto argument = argumentOf(text, "nth-last-child"))
        return css::matchNth(parent ? countElements(*parent, nullptr) - node.getElementIndex() : 1, *argument);
    if (const auto argument = argumentOf(text, "nth-of-type"))
        return css::matchNth(node.getTypeIndex() + 1, *argument);
    if (const auto argument = argumentOf(text, "nth-last-of-type"))
        return css::matchNth(parent ? countElements(*parent, &node.getTag()) - node.getTypeIndex() : 1, *argument);
    known = false;
    return false;
}

} // namespace

bool css::matchSelector(const HtmlNode* node, const Selector& selector, size_t k)
{
    return node && matchFrom(*node, selector, k) == Matched;
}

bool css::selectsAllNodes(const Compound& compound)
{
    return std::any_of(compound.pseudos.begin(), compound.pseudos.end(), isAllNodes);
}

bool css::matchCompound(const HtmlNode& node, const Compound& compound)
{
    switch (node.getType()) {
    case HtmlNodeType::Element:
        break;
    case HtmlNodeType::Text:
        return selectsAllNodes(compound) && (compound.tag.empty() || compound.tag == "*") && compound.id.empty() &&
               compound.classes.empty() && compound.attributes.empty();
    default:
        return false;
    }
    if (!compound.tag.empty() && compound.tag != "*" && compound.tag != node.getTag())
        return false;
    if (!compound.id.empty() && node.getAttr("id") != compound.id)
        return false;
    const std::vector<std::string>& classes = node.getClasses();
    for (const std::string& name : compound.classes) {
        if (std::find(classes.begin(), classes.end(), name) == classes.end())
            return false;
    }
    for (const AttributeTest& test : compound.attributes) {
        const bool passes = test.op == AttributeOperator::Exists ? node.hasAttr(test.name)
                                                                 : matchAttributeValue(node.getAttr(test.name), test);
        if (!passes)
            return false;
    }
    for (const std::string& pseudo : compound.pseudos) {
        if (!matchPseudoClass(node, pseudo))
            return false;
    }
    return true;
}

bool css::matchAttributeValue(const std::string& value, const AttributeTest& test)
{
    const std::string_view v = value;
    const std::string_view t = test.value;
    switch (test.op) {
    case AttributeOperator::Exists:
        return true;
    case AttributeOperator::Equals:
        return v == t;
    case AttributeOperator::Includes: {
        if (t.empty())
            return false;
        size_t at = 0;
        while (at < v.size()) {
            while (at < v.size() && detail::isSelectorSpace(v[at]))
                ++at;
            const size_t start = at;
            while (at < v.size() && !detail::isSelectorSpace(v[at]))
                ++at;
            if (at > start && v.substr(start, at - start) == t)
                return true;
        }
        return false;
    }
    case AttributeOperator::Prefix:
        return v.substr(0, t.size()) == t;
    case AttributeOperator::Suffix:
        return v.size() >= t.size() && v.substr(v.size() - t.size()) == t;
    case AttributeOperator::Substring:
        return v.find(t) != std::string_view::npos;
    case AttributeOperator::DashMatch:
        return v == t || (v.size() > t.size() && v.substr(0, t.size()) == t && v[t.size()] == '-');
    }
    return false;
}

bool css::matchPseudoClass(const HtmlNode& node, std::string_view text)
{
    if (isAllNodes(text))
        return true;
    if (text == "hover")
        return node.isHovered();
    if (text == "focus" || text == "focus-visible")
        return node.isFocused();
    if (text == "active")
        return node.isActive();
    if (text == "focus-within")
        return node.isFocused() || anyElementBelow(node, [](const HtmlNode& below) { return below.isFocused(); });
    if (text == "disabled")
        return isDisabled(node);
    if (text == "enabled")
        return !isDisabled(node);
    if (text == "checked")
        return isTrue(node.getAttr("aria-checked")) || node.hasAttr("checked");
    if (text == "root")
        return !node.getParent();
    if (text == "scope")
        return scopeNode && scopeNode == &node;
    if (text == "empty")
        return node.isEmpty();
    bool known = false;
    const bool structural = matchStructural(node, text, known);
    if (known)
        return structural;
    if (const auto argument = argumentOf(text, "not"))
        return !anySubjectMatches(node, *argument);
    if (const auto argument = argumentOf(text, "is"))
        return anySubjectMatches(node, *argument);
    if (const auto argument = argumentOf(text, "where"))
        return anySubjectMatches(node, *argument);
    if (const auto argument = argumentOf(text, "has")) {
        const Selector& selector = compileSelector(*argument);
        return !selector.empty() &&
               anyElementBelow(node, [&](const HtmlNode& below) { return matchSelector(&below, selector, 0); });
    }
    return true;
}

bool css::matchNth(int64_t position, std::string_view argument)
{
    std::string text;
    for (const char c : argument) {
        if (!detail::isSelectorSpace(c))
            text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (text == "odd")
        return position % 2 != 0;
    if (text == "even")
        return position % 2 == 0;
    const size_t n = text.find('n');
    if (n == std::string::npos) {
        const std::optional<int32_t> value = html::readInteger(text, 10);
        return value && *value == position;
    }
    const std::string_view stepPart = std::string_view(text).substr(0, n);
    const std::string_view offsetPart = std::string_view(text).substr(n + 1);
    int64_t step = 1;
    if (stepPart == "-") {
        step = -1;
    } else if (!stepPart.empty() && stepPart != "+") {
        const std::optional<int32_t> value = html::readInteger(stepPart, 10);
        if (!value)
            return false;
        step = *value;
    }
    int64_t offset = 0;
    if (!offsetPart.empty()) {
        const std::optional<int32_t> value = html::readInteger(offsetPart, 10);
        if (!value)
            return false;
        offset = *value;
    }
    if (step == 0)
        return position == offset;
    const int64_t distance = position - offset;
    return distance % step == 0 && distance / step >= 0;
}

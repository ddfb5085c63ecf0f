#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class UIWidget;
class HtmlNode;
namespace css {
struct Compound;
using Selector = std::vector<Compound>;
}
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using HtmlNodeWeakPtr = std::weak_ptr<HtmlNode>;

enum class HtmlNodeType : int32_t
{
    Element = 0,
    Text = 1,
    Comment = 2,
    // Any other "<!" construct, such as a document type declaration.
    Declaration = 3,
};

// Lets string-keyed maps be searched with a string_view.
struct HtmlStringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

template<typename Value>
using HtmlStringMap = std::unordered_map<std::string, Value, HtmlStringHash, std::equal_to<>>;

// One matched declaration of a node's style group.
struct StyleEntry
{
    std::string value;
    // The HTML id of the widget the value was inherited from; empty for a
    // rule's own declaration.
    std::string source;
    bool important = false;
};

// A member made on first write and copied with its owner; most nodes never
// need theirs, so they carry an empty pointer instead.
template<typename T>
class HtmlLazy
{
public:
    HtmlLazy() = default;
    HtmlLazy(const HtmlLazy& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    HtmlLazy& operator=(const HtmlLazy& other)
    {
        m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    T& write()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    T* find() const { return m_value.get(); }
    void clear() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

// A node of an HTML document tree. Parents own their children; every other
// link (parent, siblings, index entries) is weak. Only a tree's top node
// keeps the id, class and tag indexes up to date. Nodes must be made as
// shared objects: the tree operations need a reference to the node itself
// and throw std::bad_weak_ptr otherwise.
class HtmlNode : public std::enable_shared_from_this<HtmlNode>
{
public:
    using StyleGroup = std::map<std::string, StyleEntry>;
    using InheritedGroup = std::map<std::string, std::string>;
    using NodeList = std::vector<HtmlNodePtr>;
    using WeakList = std::vector<HtmlNodeWeakPtr>;

    HtmlNode() = default;
    // Member-wise: the children are the same nodes and the links are kept.
    HtmlNode(const HtmlNode&) = default;
    HtmlNode& operator=(const HtmlNode&) = delete;
    // Tears the subtree down without recursion, however deep it is.
    ~HtmlNode();

    static HtmlNodePtr create(HtmlNodeType type = HtmlNodeType::Element, std::string tag = {});

    // Tree operations; an empty child does nothing.
    void append(const HtmlNodePtr& child);
    void insert(const HtmlNodePtr& child, uint32_t index);
    void prepend(const HtmlNodePtr& child);
    void insertChild(const HtmlNodePtr& child, size_t index);
    void removeChild(const HtmlNodePtr& child);
    void remove();
    void clear();
    HtmlNodePtr getRoot();
    int64_t indexInParent() const;

    HtmlNodePtr getParent() const { return m_parent.lock(); }
    HtmlNodePtr getPrevSibling() const { return m_prevSibling.lock(); }
    HtmlNodePtr getNextSibling() const { return m_nextSibling.lock(); }

    // Attribute names are lowered; setAttr leaves classes and indexes alone.
    const std::string& getAttr(std::string_view name) const;
    bool hasAttr(std::string_view name) const;
    void setAttr(std::string_view name, std::string value);
    // Whether an attribute of that (lowered) name was there to remove.
    bool removeAttr(std::string_view name);

    // Lookups through the indexes of the tree's top node.
    HtmlNodePtr getElementById(const std::string& id);
    NodeList getElementsByClassName(const std::string& name);
    NodeList getElementsByTagName(std::string_view tag);

    // The inline style's value, else the first style group that has it.
    std::string getStyle(const std::string& property) const;

    std::string textContent() const;
    std::string toString(bool deep = true) const;
    std::string outerHTML() const { return toString(true); }
    std::string innerHTML() const;
    void setInnerHTML(const std::string& html);
    void setOuterHTML(const std::string& html);

    HtmlNodePtr clone(bool deep = true) const;
    void rebuildIndex();
    void indexSubtree(const HtmlNodePtr& node);
    void indexNode(const HtmlNodePtr& node);
    void unindexSubtree(const HtmlNodePtr& node);

    // First match below this node (never the node itself), or empty.
    HtmlNodePtr querySelector(const std::string& selectors);
    // Every match below this node once: the matches of the first selector of
    // the list in candidate order, then the new ones of the next, and so on.
    NodeList querySelectorAll(const std::string& selectors);
    // Appends the nodes a query tests for one selector: from the id, class
    // or tag index when the subject compound names one, else all below.
    static void collectCandidates(const HtmlNodePtr& scope, const css::Selector& selector, NodeList& out);
    // The node is the scope or lies below it.
    static bool isWithin(const HtmlNode& node, const HtmlNode& scope);
    static bool isElementNode(const HtmlNodePtr& node);

    // Element children of the parent before this node, in all and with the
    // same tag; 0 without a parent. Cached until the parent's list changes.
    int32_t getElementIndex() const;
    int32_t getTypeIndex() const;
    // No element child and no text child with text.
    bool isEmpty() const;

    HtmlNodeType getType() const { return m_type; }
    bool isElement() const { return m_type == HtmlNodeType::Element; }
    const std::string& getTag() const { return m_tag; }
    const HtmlStringMap<std::string>& getAttributes() const { return m_attributes; }
    const std::vector<std::string>& getClasses() const { return m_classes; }
    const NodeList& getChildren() const { return m_children; }
    const std::string& getText() const { return m_text; }
    std::unordered_map<std::string, StyleGroup>& getStyles() { return m_styles.write().matched; }
    std::unordered_map<std::string, InheritedGroup>& getInheritedStyles() { return m_styles.write().inherited; }
    std::map<std::string, std::string>& getInlineStyle() { return m_styles.write().inline_; }
    const std::shared_ptr<UIWidget>& getWidget() const { return m_widget; }
    void setWidget(std::shared_ptr<UIWidget> widget) { m_widget = std::move(widget); }

    bool isExpression() const { return m_expression; }
    void setExpression(bool expression) { m_expression = expression; }
    bool isProcessed() const { return m_processed; }
    void setProcessed(bool processed) { m_processed = processed; }

    // Widget states read by the state pseudo-classes; the widget layer keeps
    // them in step with the node's widget.
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered) { m_hovered = hovered; }
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused) { m_focused = focused; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

private:
    friend class HtmlTreeBuilder;

    HtmlNodePtr self() { return shared_from_this(); }
    HtmlStringMap<std::string>::const_iterator findAttr(std::string_view name) const;
    static void linkSiblings(const HtmlNodePtr& prev, const HtmlNodePtr& next);
    void detach(size_t position);
    void enterIndex(HtmlNode& element);
    void removeFromIndex(const NodeList& subtrees);
    void resetPositions(size_t from);
    void computePositions() const;

    bool m_hovered = false;
    bool m_focused = false;
    bool m_active = false;
    HtmlNodeType m_type = HtmlNodeType::Element;
    std::string m_tag;
    HtmlStringMap<std::string> m_attributes;
    std::vector<std::string> m_classes;
    NodeList m_children;
    std::string m_text;
    HtmlNodeWeakPtr m_parent;
    HtmlNodeWeakPtr m_prevSibling;
    HtmlNodeWeakPtr m_nextSibling;
    // Only top nodes index their trees.
    struct Indexes
    {
        HtmlStringMap<HtmlNodeWeakPtr> ids;
        HtmlStringMap<WeakList> classes;
        HtmlStringMap<WeakList> tags;
    };
    HtmlLazy<Indexes> m_indexes;
    // Only nodes built into widgets get styles.
    struct Styles
    {
        std::unordered_map<std::string, StyleGroup> matched;
        std::unordered_map<std::string, InheritedGroup> inherited;
        std::map<std::string, std::string> inline_;
    };
    HtmlLazy<Styles> m_styles;
    std::shared_ptr<UIWidget> m_widget;
    mutable int32_t m_elementIndex = -1;
    mutable int32_t m_typeIndex = -1;
    bool m_expression = false;
    bool m_processed = false;
};

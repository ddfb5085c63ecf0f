#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class HtmlNode;
class UIWidget;
struct HtmlDocument;
namespace css {
struct StyleSheet;
}

// The HTML documents that Lua modules build their interfaces from, by id,
// and the global sheets that style every document. Logic thread only.
class HtmlManager
{
public:
    using WidgetPtr = std::shared_ptr<UIWidget>;
    using NodePtr = std::shared_ptr<HtmlNode>;
    using RadioGroups = std::unordered_map<std::string, WidgetPtr>;

    HtmlManager();
    ~HtmlManager();

    // Reads "/modules/<module>/<file>" and builds it under `parent` (the UI
    // root when null); the new id, or 0 for a file without nodes.
    uint32_t load(const std::string& moduleName, const std::string& file, WidgetPtr parent);
    // Destroys the widgets of the html element's children and the radio
    // groups, then forgets the document.
    void destroy(uint32_t id);
    // A sheet for every document processed from now on.
    void addGlobalStyle(const std::string& path);
    // The widget of the html element's last element child.
    WidgetPtr getRootWidget(uint32_t id);
    // Builds `html` under `parent` within the document; the widget of the
    // fragment's last top-level node, or null.
    WidgetPtr createWidgetFromHTML(const std::string& html, const WidgetPtr& parent, uint32_t id);
    // Fragments under a widget of a document, within its document
    // (htmlwidgetfragments.cpp); a widget built from no HTML gets nothing.
    // The widget of the fragment's last top-level node, or null.
    WidgetPtr append(const WidgetPtr& widget, const std::string& html);
    // As append, with the first new widget placed at `index` (from 1).
    WidgetPtr insert(const WidgetPtr& widget, int32_t index, const std::string& html);
    WidgetPtr prepend(const WidgetPtr& widget, const std::string& html) { return insert(widget, 1, html); }
    // Destroys the widget's children, then appends.
    WidgetPtr html(const WidgetPtr& widget, const std::string& html);
    HtmlDocument* getDocument(uint32_t id);

    // Elements that would stand deeper than this in the widget tree (counted
    // from the UI root) get no widget: the widget tree's walks recurse once
    // a level, while a document may nest without limit.
    static constexpr size_t MaxWidgetDepth = 1024;

    // Forgets every document without destroying its widgets (shutdown).
    void destroyAll();
    size_t getDocumentCount() const { return m_documents.size(); }

    // Widget building and style application (htmlwidgetbuild.cpp,
    // htmlstyleapply.cpp), public for the layer's tests.
    static std::string styleNameForTag(const std::string& tag, const HtmlNode& node);
    static void normalizeAttributeName(const std::string& styleName, const std::string& tag, std::string& name);
    static void applyStyleSheet(const NodePtr& root, const css::StyleSheet& sheet);
    static void propagateInherited(const std::string& source, const NodePtr& node, const std::string& group,
                                   const std::string& property, const std::string& value);

private:
    WidgetPtr processDocument(HtmlDocument& document, const WidgetPtr& parent, uint32_t id);
    // `depth` is the new widget's: the number of its ancestors.
    WidgetPtr buildWidget(const NodePtr& node, const WidgetPtr& parent, std::vector<WidgetPtr>& created,
                          uint32_t id, const std::string& moduleName, size_t depth);
    bool shouldBuildWidget(const NodePtr& node, const WidgetPtr& parent, const std::string& moduleName);
    void applyNode(const WidgetPtr& widget, const NodePtr& node, RadioGroups& radioGroups,
                   const std::string& moduleName);
    void applyNodeAttributes(const WidgetPtr& widget, const NodePtr& node, const std::string& moduleName);
    void joinRadioGroup(const NodePtr& node, RadioGroups& radioGroups);
    // A fragment's top-level node starts with what the parent's node hands down.
    static void inheritFromParent(const NodePtr& child, const WidgetPtr& parent);

    // Shared so that a Lua handler that destroys a document mid-build
    // leaves the build a live record.
    std::unordered_map<uint32_t, std::shared_ptr<HtmlDocument>> m_documents;
    std::vector<css::StyleSheet> m_globalSheets;
    uint32_t m_lastDocumentId = 0;
    // Nodes the running build left without a widget for their depth.
    size_t m_tooDeepNodes = 0;
};

extern HtmlManager& g_html;

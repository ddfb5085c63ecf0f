/*
 * Turns the HTML files of modules into widget trees and keeps a record of each by id. Loading a
 * file and building a fragment both end in processDocument, which builds the widgets first, then
 * applies the sheets, then finishes each new widget and calls its Lua hooks. A fragment works on a
 * copy of the record that shares the node tree but has its own lists of sheets and radio groups.
 * Lua runs in the middle of these steps and may destroy or build documents, so shared pointers and
 * copied lists keep what is in use alive.
 */
#include "html/htmlmanager.h"

#include <utility>

#include "core/global.h"
#include "core/logger.h"
#include "dom/htmlparser.h"
#include "html/htmldocument.h"
#include "lua/luacalls.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"
#include "ui/uiconstants.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    Global<HtmlManager> s_html;

    std::string moduleBase(const std::string& moduleName)
    {
        return "/modules/" + moduleName + "/";
    }

    size_t depthOf(const HtmlManager::WidgetPtr& widget)
    {
        // The UI root has depth 0 and its direct children depth 1.
        size_t depth = 0;
        for (HtmlManager::WidgetPtr ancestor = widget->getParent(); ancestor; ancestor = ancestor->getParent())
            ++depth;
        return depth;
    }
}

constinit HtmlManager& g_html = s_html.object;

// Defined here because the header only declares css::StyleSheet, while the vector of global sheets
// needs the full type.
HtmlManager::HtmlManager() = default;
HtmlManager::~HtmlManager() = default;

uint32_t HtmlManager::load(const std::string& moduleName, const std::string& file, WidgetPtr parent)
{
    auto document = std::make_shared<HtmlDocument>();
    document->root = html::parse(g_resources.readFileContents(moduleBase(moduleName) + file));
    document->moduleName = moduleName;
    // Leaves before an id is taken. The counter is raised before use, so the first document gets 1
    // and 0 can stand for "nothing loaded".
    if (document->root->getChildren().empty())
        return 0;
    if (!parent)
        parent = g_ui.getRootWidget();

    const uint32_t id = ++m_lastDocumentId;
    // Stored before the build, so that Lua hooks run by the build already find the document under
    // its id.
    m_documents[id] = document;
    processDocument(*document, parent, id);
    return id;
}

HtmlDocument* HtmlManager::getDocument(uint32_t id)
{
    const auto it = m_documents.find(id);
    return it == m_documents.end() ? nullptr : it->second.get();
}

HtmlManager::WidgetPtr HtmlManager::processDocument(HtmlDocument& document, const WidgetPtr& parent, uint32_t id)
{
    const std::string& moduleName = document.moduleName;
    const std::string base = moduleBase(moduleName);
    std::string scriptText;
    std::string scriptHtml;
    std::vector<WidgetPtr> created;
    WidgetPtr result;

    const bool fragmentMode = document.fragment != nullptr;
    const NodePtr& workingRoot = fragmentMode ? document.fragment : document.root;
    const int32_t insertIndex = parent->getInsertIndex();

    const size_t childDepth = depthOf(parent) + 1;
    // A Lua hook may build another document inside this build.
    const size_t outerTooDeep = std::exchange(m_tooDeepNodes, 0);

    // Copies: the Lua hooks that building calls may change the tree.
    const HtmlNode::NodeList topLevel = workingRoot->getChildren();
    for (const NodePtr& node : topLevel) {
        const std::string& tag = node->getTag();
        if (!node->isElement())
            continue;
        if (tag == "style") {
            document.sheets.push_back(css::parse(node->textContent()));
        } else if (tag == "link") {
            if (node->hasAttr("href"))
                document.sheets.push_back(css::parse(g_resources.readFileContents(base + node->getAttr("href"))));
        } else if (tag == "script") {
            // A later script at this level replaces an earlier one, so at most one is handed to
            // Lua.
            scriptText = node->getText();
            scriptHtml = node->outerHTML();
        } else if (tag == "html") {
            const HtmlNode::NodeList children = node->getChildren();
            for (const NodePtr& child : children) {
                if (fragmentMode)
                    inheritFromParent(child, parent);
                result = buildWidget(child, parent, created, id, moduleName, childDepth);
            }
        }
    }
    // One exchange reads this build's count and puts the outer build's count back, so nested
    // builds do not add to each other's warning.
    if (const size_t tooDeep = std::exchange(m_tooDeepNodes, outerTooDeep))
        g_logger.warning("[{}] {} nodes nested deeper than {} widgets were left out of the document",
                         moduleName, tooDeep, MaxWidgetDepth);
    // The result is what the last child of the html element gave; without a widget there, the
    // steps below are skipped.
    if (!result)
        return nullptr;

    if (!scriptText.empty())
        result->callLuaField("__scriptHtml", moduleName, scriptText, scriptHtml);

    // The fragment's node must join the document's tree before the sheets run, since they are
    // queried from document.root and would not find it otherwise. The widget index counts from 1
    // and the node index from 0: insert index 3 becomes node position 2.
    if (fragmentMode) {
        const NodePtr& parentNode = parent->getHtmlNode();
        if (insertIndex >= 1)
            parentNode->insert(result->getHtmlNode(), static_cast<uint32_t>(insertIndex - 1));
        else
            parentNode->append(result->getHtmlNode());
    }

    // Global sheets go first, so a document's own sheet overwrites their values unless those are
    // important.
    for (const css::StyleSheet& sheet : m_globalSheets)
        applyStyleSheet(document.root, sheet);
    for (const css::StyleSheet& sheet : document.sheets)
        applyStyleSheet(document.root, sheet);

    // Parents stand before their children in this list, so inherited inline values reach a child
    // before its own turn. Hooks of earlier widgets may have destroyed later ones, hence the
    // check.
    for (const WidgetPtr& widget : created) {
        if (widget->isDestroyed())
            continue;
        // This copy of the pointer keeps the node alive if a hook below destroys the widget, which
        // drops the pair's links.
        const NodePtr node = widget->getHtmlNode();
        applyNode(widget, node, document.radioGroups, moduleName);
        widget->scheduleHtmlUpdate(PendingHtmlPlacement);
        std::map<std::string, std::string> attributes(node->getAttributes().begin(), node->getAttributes().end());
        widget->callLuaField("onCreateByHTML", node->getTag(), attributes, moduleName, node->outerHTML());
    }

    if (fragmentMode)
        result->refreshHtmlAutoSize(insertIndex >= 0);
    return result;
}

void HtmlManager::inheritFromParent(const NodePtr& child, const WidgetPtr& parent)
{
    const NodePtr& parentNode = parent->getHtmlNode();
    if (!parentNode)
        return;
    // Runs before the fragment is built and before any sheet, so the fragment's own rules can
    // still replace these values. The copy is walked while propagateInherited writes to the
    // child's map.
    const auto inherited = parentNode->getInheritedStyles();
    child->getInheritedStyles() = inherited;
    // The values also reach the fragment's deeper nodes, as they would in
    // the document: the text of an appended paragraph takes its colour.
    for (const auto& [group, properties] : inherited)
        for (const auto& [property, value] : properties) {
            child->getStyles()[group][property] = StyleEntry{value, parent->getHtmlId(), false};
            propagateInherited(parent->getHtmlId(), child, group, property, value);
        }
}

HtmlManager::WidgetPtr HtmlManager::createWidgetFromHTML(const std::string& html, const WidgetPtr& parent,
                                                         uint32_t id)
{
    const auto it = m_documents.find(id);
    if (it == m_documents.end() || !parent || !parent->getHtmlNode())
        return nullptr;
    // The stored record stays as it was: this copy's sheets and radio
    // groups serve this fragment only.
    HtmlDocument copy = *it->second;

    std::string text = stdext::trimmed(html);
    // Only children of an html element are built, so bare markup gets one around it. Trimming
    // comes first, or leading spaces would hide an html element that is already there.
    if (!text.starts_with("<html>"))
        text = "<html>" + text + "</html>";
    copy.fragment = html::parse(text);
    return processDocument(copy, parent, id);
}

void HtmlManager::destroy(uint32_t id)
{
    const auto it = m_documents.find(id);
    if (it == m_documents.end())
        return;
    // Holds the record until the end, even if a destroy hook removes it from the map.
    const std::shared_ptr<HtmlDocument> document = it->second;
    if (const NodePtr html = document->root->querySelector("html")) {
        // Gathered first because destroying a widget takes its node out of the very child list
        // being walked.
        std::vector<WidgetPtr> widgets;
        for (const NodePtr& child : html->getChildren())
            if (child->getWidget())
                widgets.push_back(child->getWidget());
        for (const WidgetPtr& widget : widgets)
            widget->destroy();
    }
    for (const auto& [name, group] : document->radioGroups)
        if (group)
            group->destroy();
    // Erased by id, not through the iterator, which the hooks above may have made invalid; if the
    // entry is already gone, nothing happens.
    m_documents.erase(id);
}

HtmlManager::WidgetPtr HtmlManager::getRootWidget(uint32_t id)
{
    HtmlDocument* document = getDocument(id);
    if (!document)
        return nullptr;
    const NodePtr node = document->root->querySelector("html > :first");
    return node ? node->getWidget() : nullptr;
}

void HtmlManager::addGlobalStyle(const std::string& path)
{
    m_globalSheets.push_back(css::parse(g_resources.readFileContents(path)));
}

void HtmlManager::destroyAll()
{
    // Global sheets and the id counter stay, so later documents do not reuse earlier ids.
    m_documents.clear();
}

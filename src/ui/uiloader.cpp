/*
 * Builds widget trees from kzui files, strings or bare style names. Loading a file registers the
 * style declarations it meets and remembers the main widget node, which a device variant and then
 * a system variant may replace before anything is created. Every way in ends at
 * createWidgetFromKZML, which merges the node over its named style, has Lua create the object and
 * calls itself for the child widgets. The load functions log errors and return null, while
 * createWidget and createWidgetFromKZML let them out as exceptions.
 */
#include <functional>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Widgets from kzui files: each top-level node is skipped ("&..."), a style
// declaration ("Name < Base") or the one main widget.

namespace
{
    const std::string UIFileType = "kzui";

    enum class NodeKind
    {
        Skipped,
        Declaration,
        Widget
    };

    NodeKind kindOf(const KZMLNodePtr& node)
    {
        const std::string_view tag = node->tag();
        // Tested before the '<', so "&Name < Base" is skipped and not declared.
        if (!tag.empty() && tag[0] == '&')
            return NodeKind::Skipped;
        if (tag.find('<') != std::string::npos)
            return NodeKind::Declaration;
        return NodeKind::Widget;
    }

    void throwSecondMainWidget()
    {
        throw stdext::exception("cannot have multiple main widgets in kzui files");
    }

    // "dir/game.kzui" gives "dir/game": the name cut before its first dot;
    // the directory keeps its dots.
    std::string baseName(const std::string& file)
    {
        const size_t slash = file.rfind('/');
        // The search starts after the last slash: "mods.v2/game.mobile.kzui" gives "mods.v2/game".
        // A name without a dot is kept whole, since find then returns npos.
        return file.substr(0, file.find('.', slash == std::string::npos ? 0 : slash + 1));
    }

    // A style that declares itself among its children (or two that declare
    // each other) would nest widgets without end; no real tree comes near.
    constexpr int MaxWidgetNesting = 256;
    // Counts the creations now on the call stack, including those a Lua handler starts while its
    // own widget is still being built.
    int s_widgetNesting = 0;

    class NestingLevel
    {
    public:
        explicit NestingLevel(const std::string& tag)
        {
            // Checked before the increment, because a constructor that throws gets no destructor
            // call to undo it. The 256th level sees 255 and passes; the 257th sees 256 and throws.
            if (s_widgetNesting >= MaxWidgetNesting)
                throw stdext::exception("widgets nest deeper than {} levels at '{}'", MaxWidgetNesting, tag);
            ++s_widgetNesting;
        }
        ~NestingLevel() { --s_widgetNesting; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
    };

}

void UIManager::readTopLevelNodes(const KZMLDocumentPtr& document,
                                  const std::function<void(const KZMLNodePtr&)>& onMainWidget)
{
    bool seen = false;
    for (const KZMLNodePtr& node : document->children()) {
        switch (kindOf(node)) {
            case NodeKind::Skipped:
                break;
            case NodeKind::Declaration:
                importStyleFromKZML(node);
                break;
            case NodeKind::Widget:
                if (seen)
                    throwSecondMainWidget();
                seen = true;
                // Called in the middle of the walk: styles declared above the main widget are
                // registered by now, those below it are not.
                onMainWidget(node);
                break;
        }
    }
}

KZMLNodePtr UIManager::findMainWidgetNode(const KZMLDocumentPtr& document)
{
    KZMLNodePtr mainNode;
    for (const KZMLNodePtr& node : document->children()) {
        if (kindOf(node) != NodeKind::Widget)
            continue;
        if (mainNode)
            throwSecondMainWidget();
        mainNode = node;
    }
    return mainNode;
}

KZMLNodePtr UIManager::loadVariantUI(const std::string& file, const std::string& variant, const char* kind)
{
    // The variant of "game" for "mobile" is "game.mobile".
    const std::string base = baseName(file);
    const KZMLDocumentPtr document = KZMLDocument::parse(ResourceManager::guessFilePath(base + "." + variant, UIFileType));
    if (!document)
        return nullptr;
    g_logger.info("found {} style '{}' for '{}'", kind, variant, base);
    // Imported before the main widget is looked for, so a variant with declarations alone still
    // restyles the base file's widget, which loadUI creates later.
    importStylesFromNode(document);
    return findMainWidgetNode(document);
}

KZMLNodePtr UIManager::loadDeviceUI(const std::string& file, Platform::DeviceType deviceType)
{
    return loadVariantUI(file, g_platform.getDeviceShortName(deviceType), "device");
}

KZMLNodePtr UIManager::loadOsUI(const std::string& file, Platform::OperatingSystem os)
{
    return loadVariantUI(file, g_platform.getOsShortName(os), "os");
}

UIWidgetPtr UIManager::loadUI(const std::string& file, const UIWidgetPtr& parent)
{
    try {
        const KZMLDocumentPtr document = KZMLDocument::parse(ResourceManager::guessFilePath(file, UIFileType));
        KZMLNodePtr mainNode;
        // Only remembers the node: creation waits until the declarations of this file and its
        // variants are registered.
        readTopLevelNodes(document, [&mainNode](const KZMLNodePtr& node) { mainNode = node; });

        // A variant of this device or system replaces the main widget.
        const Platform::Device device = g_platform.getDevice();
        // Each variant has its own try, so one that fails leaves the node found so far in place.
        try {
            if (KZMLNodePtr node = loadDeviceUI(file, device.type))
                mainNode = node;
        } catch (const std::exception& e) {
            g_logger.log(Fw::LogFine, fmt::format("no device ui found for '{}', reason: '{}'", file, e.what()));
        }
        try {
            // Comes after the device variant, so when both have a main widget the system's one is
            // used.
            if (KZMLNodePtr node = loadOsUI(file, device.os))
                mainNode = node;
        } catch (const std::exception& e) {
            g_logger.log(Fw::LogFine, fmt::format("no os ui found for '{}', reason: '{}'", file, e.what()));
        }

        if (!mainNode) {
            g_logger.debug("failed to load a widget from '{}'", file);
            return nullptr;
        }
        return createWidgetFromKZML(mainNode, parent);
    } catch (const std::exception& e) {
        g_logger.error("failed to load UI from '{}': {}", file, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::displayUI(const std::string& file)
{
    return loadUI(file, m_rootWidget);
}

UIWidgetPtr UIManager::loadUIFromString(const std::string& data, const UIWidgetPtr& parent)
{
    try {
        std::istringstream in(data);
        const KZMLDocumentPtr document = KZMLDocument::parse(in, "(string)");
        UIWidgetPtr widget;
        // Declarations after the main widget come after its creation.
        readTopLevelNodes(document, [&](const KZMLNodePtr& node) { widget = createWidgetFromKZML(node, parent); });
        return widget;
    } catch (const std::exception& e) {
        g_logger.error("failed to load UI from string: {}", e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::createWidget(const std::string& styleName, const UIWidgetPtr& parent)
{
    return createWidgetFromKZML(KZMLNode::create(styleName), parent);
}

UIWidgetPtr UIManager::createWidgetFromKZML(const KZMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    const NestingLevel level(std::string(widgetNode->tag()));
    const KZMLNodePtr style = getStyle(std::string(widgetNode->tag()));
    if (!style)
        throw stdext::exception("'{}' is not a defined style", widgetNode->tag());

    // A copy, since the merge and the removal of child nodes below would otherwise change the
    // registered style for later widgets.
    const KZMLNodePtr styleNode = style->clone();
    styleNode->merge(widgetNode);

    const std::string className = styleNode->valueAt<std::string>("__class");
    const UIWidgetPtr widget = g_lua.callGlobalField<UIWidgetPtr>(className, "create");
    if (!widget)
        throw stdext::exception("unable to create widget of type '{}'", className);

    // The parent is set before the style is applied: anchor keys throw on a widget's first style
    // when it has no parent.
    if (parent)
        parent->addCreatedChild(widget);
    widget->callLuaField("onCreate");
    widget->setStyleFromNode(styleNode);

    // The other children declare child widgets; the style keeps its keys.
    for (const KZMLNodePtr& child : styleNode->children()) {
        if (child->isUnique())
            continue;
        createWidgetFromKZML(child, widget);
        styleNode->removeChild(child);
    }

    // The loop above has built the children completely, so their onSetup has already run when the
    // parent's does.
    widget->callLuaField("onSetup");
    return widget;
}

/*
 * Fills and reads the style store. A file is parsed, its declarations are resolved one by one
 * against styles already stored, and each result is kept under two keys. A base therefore has to
 * be declared before the styles that use it, unless it is a widget class, whose style getStyle()
 * makes on demand.
 */
#include <string>

#include "core/logger.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "stdext/string.h"
#include "ui/uimanager.h"

namespace
{
    const std::string StyleFileType = "kzui";

    bool isDeclarationTag(const std::string& tag) { return tag.find('<') != std::string::npos; }

    // "dir/name.ext" with a variant: "dir/variant.name", the name cut
    // before its first dot; the directory keeps its dots.
    std::string variantFileName(const std::string& file, const std::string& variant)
    {
        // For "ui/main.window.kzui" and "mobile" the name starts at 3 and ends at the dot at 7,
        // giving "ui/mobile.main". Without a dot the count runs past the end and substr() takes
        // the rest.
        const size_t slash = file.rfind('/');
        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        const std::string name = file.substr(nameStart, file.find('.', nameStart) - nameStart);
        return file.substr(0, nameStart) + variant + "." + name;
    }
} // namespace

bool UIManager::importStyle(const std::string& file, bool checkDeviceStyles)
{
    const std::string path = ResourceManager::guessFilePath(file, StyleFileType);
    try {
        const KZMLDocumentPtr document = KZMLDocument::parse(path);
        for (const KZMLNodePtr& node : document->children()) {
            const std::string tag(node->tag());
            // Tags starting with "&" and nodes without "<", such as a main widget, are passed
            // over.
            if (!tag.empty() && tag[0] != '&' && isDeclarationTag(tag))
                importStyleFromKZML(node);
        }
    } catch (const std::exception& e) {
        // Any failure, also of the stream under the parser.
        g_logger.error("Failed to import UI styles from '{}': {}", path, e.what());
        // Declarations before the failing one stay in the store, and the variants are not tried.
        return false;
    }

    if (checkDeviceStyles) {
        // The device's and the system's own variants, when they exist.
        for (const std::string& variant : {g_platform.getDeviceShortName(), g_platform.getOsShortName()})
            if (!variant.empty())
                importStyle(variantFileName(file, variant), false);
    }
    return true;
}

void UIManager::importStyleFromKZML(const KZMLNodePtr& declaration)
{
    const std::vector<std::string> parts = stdext::split(declaration->tag(), "<");
    if (parts.size() != 2)
        throw KZMLException(declaration, "not a valid style declaration");

    std::string name = stdext::trimmed(parts[0]);
    const std::string base = stdext::trimmed(parts[1]);
    bool unique = false;
    // "#Button < UIButton" is stored as "Button". The mark reaches the style through the merge
    // below. The caller's node loses its "<" here, so it can't be imported a second time.
    if (name.starts_with('#')) {
        name.erase(0, 1);
        declaration->setTag(name);
        declaration->addChild(KZMLNode::create("__unique", "true"));
        unique = true;
    }

    // A failing declaration leaves its name an empty entry.
    const KZMLNodePtr& existing = m_styles[name];
    if (existing && existing->valueAt<bool>("__unique", false) && !unique)
        return;

    const KZMLNodePtr baseStyle = getStyle(base);
    if (!baseStyle)
        throw stdext::exception("base style '{}', is not defined", base);

    // Merging into a clone leaves the base untouched. A base declared anew later replaces its own
    // entry and does not change this style.
    const KZMLNodePtr style = baseStyle->clone();
    style->merge(declaration);
    style->setTag(name);
    m_styles[name] = style;
    m_styles[stdext::tolower(std::string_view(name))] = style;
}

void UIManager::importStylesFromNode(const KZMLNodePtr& node)
{
    // Unlike importStyle(), this lets a failing declaration's exception reach the caller.
    for (const KZMLNodePtr& child : node->children())
        if (!child->tag().empty() && isDeclarationTag(std::string(child->tag())))
            importStyleFromKZML(child);
}

KZMLNodePtr UIManager::getStyle(const std::string& styleName)
{
    // An empty entry is returned as it is, so it also keeps a "UI" name from getting a class
    // style.
    if (const auto it = m_styles.find(styleName); it != m_styles.end())
        return it->second;

    // Widget classes are their own base styles.
    if (styleName.size() >= 2 && styleName.starts_with("UI")) {
        const KZMLNodePtr style = KZMLNode::create(styleName);
        // Derived styles take this value over with the clone, which is how getStyleClass() finds
        // the widget class behind them.
        style->addChild(KZMLNode::create("__class", styleName));
        m_styles[styleName] = style;
        m_styles[stdext::tolower(std::string_view(styleName))] = style;
        return style;
    }
    return nullptr;
}

std::string UIManager::getStyleClass(const std::string& styleName)
{
    const KZMLNodePtr style = getStyle(styleName);
    return style ? style->valueAt<std::string>("__class", "") : std::string();
}

std::string UIManager::getStyleName(const std::string& styleName)
{
    const KZMLNodePtr style = getStyle(styleName);
    return style ? std::string(style->tag()) : std::string();
}

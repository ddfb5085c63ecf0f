#pragma once

#include <string>
#include <unordered_map>

#include "graphics/declarations.h"
#include "kzml/declarations.h"
#include "platform/inputevent.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"

// Owner of the widget tree under the root widget "root".
class UIManager
{
public:
    void init();
    void terminate();

    // Logic thread.
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);
    // Records the user interface; only the foreground pool holds it.
    void render(DrawPoolType type);

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }

    // The style store (uistyles.cpp): styles by name and by lower-case
    // name, each a copy of its base with the declaration merged in.
    // Declarations are top-level nodes "Name < Base" of kzui files; "#Name"
    // makes a style that later plain declarations leave alone.
    bool importStyle(const std::string& file, bool checkDeviceStyles = true);
    // Throws for a tag that is no declaration and for an unknown base.
    void importStyleFromKZML(const KZMLNodePtr& declaration);
    void importStylesFromNode(const KZMLNodePtr& node);
    // A never declared name beginning with "UI" makes the style of that widget class.
    KZMLNodePtr getStyle(const std::string& styleName);
    std::string getStyleClass(const std::string& styleName);
    std::string getStyleName(const std::string& styleName);
    void clearStyles() { m_styles.clear(); }

    // A destroyed widget leaves the manager's bookkeeping.
    void onWidgetDestroy(const UIWidgetPtr& widget);

private:
    UIWidgetPtr m_rootWidget;
    std::unordered_map<std::string, KZMLNodePtr> m_styles;
};

extern UIManager& g_ui;

#include "kzml/kzmlnode.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace
{
    using Node = const KZMLNodePtr&;
} // namespace

void uistylekeys::registerBaseStyleKeys(UIStyleKeyRegistry& registry)
{
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::Base, key, handler);
    };

    add("color", [](UIWidget& w, Node n) { w.setColor(n->value<Color>()); });
    add("background", [](UIWidget& w, Node n) { w.setBackgroundColor(n->value<Color>()); });
    add("background-color", [](UIWidget& w, Node n) { w.setBackgroundColor(n->value<Color>()); });
    add("opacity", [](UIWidget& w, Node n) { w.setOpacity(n->value<float>()); });

    add("enabled", [](UIWidget& w, Node n) { w.setEnabled(n->value<bool>()); });
    add("visible", [](UIWidget& w, Node n) { w.setVisible(n->value<bool>()); });
    add("visibility", [](UIWidget& w, Node n) { w.setVisible(n->value() == "visible"); });
    add("checked", [](UIWidget& w, Node n) { w.setChecked(n->value<bool>()); });
    add("on", [](UIWidget& w, Node n) { w.setOn(n->value<bool>()); });
    add("focusable", [](UIWidget& w, Node n) { w.setFocusable(n->value<bool>()); });
    add("auto-focus", [](UIWidget& w, Node n) { w.setAutoFocusPolicy(Fw::translateAutoFocusPolicy(n->value())); });
    add("phantom", [](UIWidget& w, Node n) { w.setPhantom(n->value<bool>()); });
    add("pointer-events", [](UIWidget& w, Node n) { w.setPhantom(n->value() == "none"); });
    add("clipping", [](UIWidget& w, Node n) { w.setClipping(n->value<bool>()); });
    add("draggable", [](UIWidget& w, Node n) { w.setDraggable(n->value<bool>()); });
}

/*
 * Fills a registry with the handlers that turn base style keys into calls of a widget's setters.
 * Each handler is given a widget and a KZML node, converts the node's value to the type its setter
 * takes and passes it on. None of them keeps state between calls, so where two keys write the same
 * property, the one applied later decides. Values that need more than one conversion go through
 * the helpers in the unnamed namespace, of which the border one throws a KZMLException on an
 * incomplete value.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "kzml/kzmlexception.h"
#include "kzml/kzmlnode.h"
#include "stdext/cast.h"
#include "stdext/string.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace
{
    using Node = const KZMLNodePtr&;

    // The cast drops any fraction that to_number gives, cutting toward zero.
    int number(Node node) { return static_cast<int>(stdext::to_number(node->value())); }

    // A key's integer cut to its low byte; the setter holds it to 4.
    void applyDrawOrder(UIWidget& widget, Node node, Fw::DrawLayer layer)
    {
        // The mask comes before the setter's clamp, so 7 ends as 4, 257 wraps to 1, and -1 becomes
        // 255 and ends as 4, not 0.
        widget.setDrawOrder(layer, node->value<int>() & 0xFF);
    }

    // Turns a cast that throws into a plain false, so that applyBorder can try one word after
    // another; color counts only after true.
    bool readColor(const std::string& word, Color& color)
    {
        try {
            return stdext::cast(word, color);
        } catch (const std::exception&) {
            return false;
        }
    }

    // The CSS-like "border: 2px solid #ff0000" in any order of its words.
    void applyBorder(UIWidget& widget, Node node)
    {
        const std::vector<std::string> words = stdext::split(node->value(), " \t\r\n");
        // Must come before the loop, where both words are skipped as styles and would leave width
        // and colour missing. Among other words "none" is only a style: "none 2px red" still asks
        // for a border of 2.
        if (words.size() == 1) {
            const std::string word = stdext::tolower(std::string_view(words[0]));
            if (word == "none" || word == "hidden") {
                widget.setBorderWidth(0);
                widget.setBorderColor(Color::alpha);
                return;
            }
        }

        // Styles are recognised only to be passed over: "2px dashed red" and "2px solid red" set
        // the same border.
        static constexpr std::string_view Styles[] = {"solid", "dashed", "dotted", "double", "groove",
                                                      "ridge", "inset",  "outset", "hidden", "none"};
        // Below zero means that no width has been read yet, since 0 is a valid width.
        int width = -1;
        Color color;
        bool hasColor = false;
        for (const std::string& word : words) {
            // Words after the first width and colour are not looked at, so they cannot cause an
            // error.
            if (width >= 0 && hasColor)
                break;
            const std::string lower = stdext::tolower(std::string_view(word));
            if (std::find(std::begin(Styles), std::end(Styles), lower) != std::end(Styles))
                continue;
            // Colour is tried before width because a word such as "#ff0000" also holds digits and
            // would pass the width test below.
            if (!hasColor && readColor(word, color)) {
                hasColor = true;
                continue;
            }
            // The first width holds; a second one is ignored while the search for a colour goes
            // on.
            if (width >= 0)
                continue;
            // A word that is none of these names and has no digit is passed over without an error.
            if (lower == "thin")
                width = 1;
            else if (lower == "medium")
                width = 2;
            else if (lower == "thick")
                width = 3;
            else if (lower.find_first_of("0123456789") != std::string::npos)
                width = static_cast<int>(stdext::to_number(word));
        }
        // Thrown before either setter runs, so a bad value leaves the widget's border as it was.
        // An empty list of words ends here too, as does a width that came out negative.
        if (width < 0 || !hasColor)
            throw KZMLException(node, "border param must include width and color");
        // Both setters fill all four sides, so a key for a single side has to be applied after
        // this one to hold.
        widget.setBorderWidth(width);
        widget.setBorderColor(color);
    }
} // namespace

void uistylekeys::registerBaseStyleKeys(UIStyleKeyRegistry& registry)
{
    // Captures the registry by reference, but is used only within this function. The keys are
    // string literals, so a view of one stays valid after the function returns.
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::Base, key, handler);
    };

    add("color", [](UIWidget& w, Node n) { w.setColor(n->value<Color>()); });
    add("shader", [](UIWidget& w, Node n) { w.setShader(std::string(n->value())); });
    // The setter holds the value between 0 and 1, so 1.5 ends as 1.
    add("opacity", [](UIWidget& w, Node n) { w.setOpacity(n->value<float>()); });
    add("rotation", [](UIWidget& w, Node n) { w.setRotation(n->value<float>()); });

    // The other coordinate is read when the handler runs: x of 10 on a widget at (3, 7) asks for
    // (10, 7).
    add("x", [](UIWidget& w, Node n) { w.move(n->value<int>(), w.getY()); });
    add("y", [](UIWidget& w, Node n) { w.move(w.getX(), n->value<int>()); });
    add("pos", [](UIWidget& w, Node n) {
        const Point pos = n->value<Point>();
        w.move(pos.x, pos.y);
    });
    add("min-width", [](UIWidget& w, Node n) { w.setMinWidth(number(n)); });
    add("max-width", [](UIWidget& w, Node n) { w.setMaxWidth(number(n)); });
    add("min-height", [](UIWidget& w, Node n) { w.setMinHeight(number(n)); });
    add("max-height", [](UIWidget& w, Node n) { w.setMaxHeight(number(n)); });
    add("min-size", [](UIWidget& w, Node n) { w.setMinSize(n->value<Size>()); });
    add("max-size", [](UIWidget& w, Node n) { w.setMaxSize(n->value<Size>()); });
    add("rect", [](UIWidget& w, Node n) { w.setRect(n->value<Rect>()); });
    add("size", [](UIWidget& w, Node n) { w.setSize(n->value<Size>()); });
    add("fixed-size", [](UIWidget& w, Node n) { w.setFixedSize(n->value<bool>()); });

    // Both names read the whole value as one Color, so "background" does not take the several
    // parts of the CSS shorthand.
    add("background", [](UIWidget& w, Node n) { w.setBackgroundColor(n->value<Color>()); });
    add("background-color", [](UIWidget& w, Node n) { w.setBackgroundColor(n->value<Color>()); });
    add("background-offset-x", [](UIWidget& w, Node n) { w.setBackgroundOffsetX(n->value<int>()); });
    add("background-offset-y", [](UIWidget& w, Node n) { w.setBackgroundOffsetY(n->value<int>()); });
    add("background-offset", [](UIWidget& w, Node n) { w.setBackgroundOffset(n->value<Point>()); });
    add("background-width", [](UIWidget& w, Node n) { w.setBackgroundWidth(n->value<int>()); });
    add("background-height", [](UIWidget& w, Node n) { w.setBackgroundHeight(n->value<int>()); });
    add("background-size", [](UIWidget& w, Node n) { w.setBackgroundSize(n->value<Size>()); });
    add("background-rect", [](UIWidget& w, Node n) { w.setBackgroundRect(n->value<Rect>()); });

    // The path is resolved here, where the node's source is known, as setIcon gets only a string.
    // If both icon keys are given with different paths, the load of the first finds the path
    // changed and gives up.
    const UIStyleKeyHandler icon = [](UIWidget& w, Node n) { w.setIcon(stdext::resolve_path(n->value(), n->source())); };
    add("icon", icon);
    add("icon-source", icon);
    add("icon-color", [](UIWidget& w, Node n) { w.setIconColor(n->value<Color>()); });
    add("icon-offset-x", [](UIWidget& w, Node n) { w.setIconOffsetX(n->value<int>()); });
    add("icon-offset-y", [](UIWidget& w, Node n) { w.setIconOffsetY(n->value<int>()); });
    add("icon-offset", [](UIWidget& w, Node n) { w.setIconOffset(n->value<Point>()); });
    add("icon-width", [](UIWidget& w, Node n) { w.setIconWidth(n->value<int>()); });
    add("icon-height", [](UIWidget& w, Node n) { w.setIconHeight(n->value<int>()); });
    add("icon-size", [](UIWidget& w, Node n) { w.setIconSize(n->value<Size>()); });
    add("icon-rect", [](UIWidget& w, Node n) { w.setIconRect(n->value<Rect>()); });
    // The icon's load fills in the whole texture only if no valid clip is there, so one set
    // earlier is kept.
    add("icon-clip", [](UIWidget& w, Node n) { w.setIconClip(n->value<Rect>()); });
    add("icon-align", [](UIWidget& w, Node n) { w.setIconAlign(Fw::translateAlignment(n->value())); });

    add("enabled", [](UIWidget& w, Node n) { w.setEnabled(n->value<bool>()); });
    add("visible", [](UIWidget& w, Node n) { w.setVisible(n->value<bool>()); });
    // Only the exact word "visible" shows the widget; every other value hides it, "Visible"
    // included.
    add("visibility", [](UIWidget& w, Node n) { w.setVisible(n->value() == "visible"); });
    add("checked", [](UIWidget& w, Node n) { w.setChecked(n->value<bool>()); });
    add("draggable", [](UIWidget& w, Node n) { w.setDraggable(n->value<bool>()); });
    add("on", [](UIWidget& w, Node n) { w.setOn(n->value<bool>()); });
    add("focusable", [](UIWidget& w, Node n) { w.setFocusable(n->value<bool>()); });
    add("auto-focus", [](UIWidget& w, Node n) { w.setAutoFocusPolicy(Fw::translateAutoFocusPolicy(n->value())); });
    add("phantom", [](UIWidget& w, Node n) { w.setPhantom(n->value<bool>()); });
    // Writes the same flag as "phantom": "none" sets it and every other value clears it.
    add("pointer-events", [](UIWidget& w, Node n) { w.setPhantom(n->value() == "none"); });
    add("clipping", [](UIWidget& w, Node n) { w.setClipping(n->value<bool>()); });

    add("border", applyBorder);
    add("border-width", [](UIWidget& w, Node n) { w.setBorderWidth(number(n)); });
    // Both word orders are accepted, the second being that of CSS, and share one handler.
    for (const std::string_view key : {"border-width-top", "border-top-width"})
        add(key, [](UIWidget& w, Node n) { w.setBorderWidthTop(number(n)); });
    for (const std::string_view key : {"border-width-right", "border-right-width"})
        add(key, [](UIWidget& w, Node n) { w.setBorderWidthRight(number(n)); });
    for (const std::string_view key : {"border-width-bottom", "border-bottom-width"})
        add(key, [](UIWidget& w, Node n) { w.setBorderWidthBottom(number(n)); });
    for (const std::string_view key : {"border-width-left", "border-left-width"})
        add(key, [](UIWidget& w, Node n) { w.setBorderWidthLeft(number(n)); });
    add("border-color", [](UIWidget& w, Node n) { w.setBorderColor(n->value<Color>()); });
    add("border-color-top", [](UIWidget& w, Node n) { w.setBorderColorTop(n->value<Color>()); });
    add("border-color-right", [](UIWidget& w, Node n) { w.setBorderColorRight(n->value<Color>()); });
    add("border-color-bottom", [](UIWidget& w, Node n) { w.setBorderColorBottom(n->value<Color>()); });
    add("border-color-left", [](UIWidget& w, Node n) { w.setBorderColorLeft(n->value<Color>()); });

    // A handler takes only a widget and a node, so each key names its layer in a lambda of its
    // own.
    add("background-draw-order", [](UIWidget& w, Node n) { applyDrawOrder(w, n, Fw::BackgroundLayer); });
    add("border-draw-order", [](UIWidget& w, Node n) { applyDrawOrder(w, n, Fw::BorderLayer); });
    add("icon-draw-order", [](UIWidget& w, Node n) { applyDrawOrder(w, n, Fw::IconLayer); });
    add("image-draw-order", [](UIWidget& w, Node n) { applyDrawOrder(w, n, Fw::ImageLayer); });
    add("text-draw-order", [](UIWidget& w, Node n) { applyDrawOrder(w, n, Fw::TextLayer); });
}

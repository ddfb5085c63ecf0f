// The image keys of a style: source, geometry inside the widget, clip,
// colour, nine-patch borders and the image flags.

#include <string>
#include <vector>

#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uiwidget.h"

namespace
{
    using Node = const KZMLNodePtr&;

    // "path", "base64:data" or "none"; with a colon the text after the first
    // one is the source, image data when what stands before is "base64".
    void applyImageSource(UIWidget& widget, Node node)
    {
        // A plain path gives one part; "base64:AAAA" gives "base64" and "AAAA". With any other
        // word before the colon, the second part is treated as a path.
        std::vector<std::string> parts = stdext::split(node->value(), ":");
        // Makes sure parts[0] exists for the tests below; an empty value then clears the image
        // like "none".
        if (parts.empty())
            parts.emplace_back("none");
        const bool base64 = parts.size() >= 2 && parts[0] == "base64";
        // Refers into parts, which must stay unchanged until the setter has been called.
        const std::string& source = parts.size() >= 2 ? parts[1] : parts[0];
        if (source.empty() || source == "none")
            widget.setImageSource("", base64);
        else if (base64)
            widget.setImageSource(source, true);
        else
            widget.setImageSource(stdext::resolve_path(source, node->source()), false);
    }
}

// Works in two passes over the same node. image-smooth is handled by the loop and is not among the
// keys registered below; if it occurs more than once, the last one holds.
void UIWidget::parseImageStyle(const KZMLNodePtr& styleNode)
{
    // Smoothing is known before any texture of this node loads.
    for (const KZMLNodePtr& node : styleNode->rawChildren())
        if (node->tag() == "image-smooth")
            setImageSmooth(node->value<bool>());
    parseStyleKeys(UIStyleParser::Image, styleNode);
}

// Files each key under UIStyleParser::Image, the group parseImageStyle asks for. A new image key
// needs an entry here, and its handler should go through a setter that drops the cached
// coordinates if it affects them.
void uistylekeys::registerImageStyleKeys(UIStyleKeyRegistry& registry)
{
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::Image, key, handler);
    };

    add("image-source", applyImageSource);
    // Offsets and sizes share one rectangle with image-rect, which replaces it whole, so the
    // result depends on which key is applied last.
    add("image-offset-x", [](UIWidget& w, Node n) { w.setImageOffsetX(n->value<int>()); });
    add("image-offset-y", [](UIWidget& w, Node n) { w.setImageOffsetY(n->value<int>()); });
    add("image-offset", [](UIWidget& w, Node n) { w.setImageOffset(n->value<Point>()); });
    add("image-width", [](UIWidget& w, Node n) { w.setImageWidth(n->value<int>()); });
    add("image-height", [](UIWidget& w, Node n) { w.setImageHeight(n->value<int>()); });
    add("image-size", [](UIWidget& w, Node n) { w.setImageSize(n->value<Size>()); });
    add("image-rect", [](UIWidget& w, Node n) { w.setImageRect(n->value<Rect>()); });
    add("image-clip", [](UIWidget& w, Node n) { w.setImageClip(n->value<Rect>()); });
    // Has no visible effect once a border key has been applied, since bordered images skip the
    // crop.
    add("image-fixed-ratio", [](UIWidget& w, Node n) { w.setImageFixedRatio(n->value<bool>()); });
    add("image-repeated", [](UIWidget& w, Node n) { w.setImageRepeated(n->value<bool>()); });
    add("image-color", [](UIWidget& w, Node n) { w.setImageColor(n->value<Color>()); });
    add("image-border-top", [](UIWidget& w, Node n) { w.setImageBorderTop(n->value<int>()); });
    add("image-border-right", [](UIWidget& w, Node n) { w.setImageBorderRight(n->value<int>()); });
    add("image-border-bottom", [](UIWidget& w, Node n) { w.setImageBorderBottom(n->value<int>()); });
    add("image-border-left", [](UIWidget& w, Node n) { w.setImageBorderLeft(n->value<int>()); });
    // Writes all four sides: applied before image-border-top it leaves that side's own value
    // standing, applied after it the value is overwritten.
    add("image-border", [](UIWidget& w, Node n) { w.setImageBorder(n->value<int>()); });
    add("image-auto-resize", [](UIWidget& w, Node n) { w.setImageAutoResize(n->value<bool>()); });
    // setImageSource resets the widget's own frame and timer only if this flag is already on when
    // the source is set.
    add("image-individual-animation", [](UIWidget& w, Node n) { w.setImageIndividualAnimation(n->value<bool>()); });
}

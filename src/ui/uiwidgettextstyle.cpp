/*
 * Reads text styling from style nodes into a widget. registerTextStyleKeys files one handler for
 * each plain key, which converts the node's value and hands it to a setter or stores it in the
 * wrap options. The TrueType keys describe one font together, so parseTrueTypeFontStyle collects
 * them over all children of the style node and calls setTTFFont once. The two paths meet at the
 * "font" key, which gives way when styleGaveTrueTypeFont() holds.
 */
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace {

using Node = const KZMLNodePtr&;

Color colorOf(std::string_view text)
{
    // A text the Color constructor throws on becomes white, so one bad colour does not stop the
    // rest of the style.
    try {
        return Color(text);
    } catch (const std::exception&) {
        return Color::white;
    }
}

// "<width> <colour>": a text that does not begin with an integer gives the
// width 0 and leaves the colour.
void readStroke(const std::string& text, int& width, Color& color)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol leaves `end` where the number stopped: "2 red" gives 2 and leaves " red" to search
    // for the colour. If `end` has not moved, no number was read.
    const long value = std::strtol(begin, &end, 10);
    if (end == begin) {
        width = 0;
        return;
    }
    width = static_cast<int>(value);
    const std::vector<std::string> words = stdext::split(std::string_view(end), " \t");
    if (!words.empty())
        color = colorOf(words.front());
}

void setBit(UIWidget& widget, bool on, void (UIWidget::*setter)(bool)) { (widget.*setter)(on); }

} // namespace

void UIWidget::parseTrueTypeFontStyle(const KZMLNodePtr& styleNode)
{
    std::string file;
    // These defaults stand for the keys a style leaves out: a file alone gives size 12, no stroke
    // width and black.
    int size = 12;
    int strokeWidth = 0;
    Color strokeColor = Color::black;
    // Keys apply in the order written, so a later "ttf-stroke-width" replaces the width of an
    // earlier "ttf-stroke" but leaves its colour.
    for (const KZMLNodePtr& node : styleNode->rawChildren()) {
        const std::string_view tag = node->tag();
        if (tag == "ttf-font")
            file = node->value();
        else if (tag == "ttf-font-size")
            size = node->value<int>();
        else if (tag == "ttf-stroke-width")
            strokeWidth = node->value<int>();
        else if (tag == "ttf-stroke-color")
            strokeColor = colorOf(node->value());
        else if (tag == "ttf-stroke" || tag == "stroke")
            readStroke(std::string(node->value()), strokeWidth, strokeColor);
    }
    // Also written when the part exists but no file is given, so that a true left by an earlier
    // style turns false. A widget with neither is left without the part.
    if (!file.empty() || m_trueTypePart.find())
        m_trueTypePart.edit().styleGave = !file.empty();
    // Size and stroke keys have no effect without a file.
    if (file.empty())
        return;
    // Printed from the lowest byte upwards: 0xFF0000FF shows as rgba(255,0,0,255).
    const uint32_t rgba = strokeColor.rgba();
    g_logger.debug("parseTextStyle: setting TTF font '{}' size {} stroke {} rgba({},{},{},{})", file, size, strokeWidth,
                   rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
    setTTFFont(file, size, strokeWidth, strokeColor);
}

void uistylekeys::registerTextStyleKeys(UIStyleKeyRegistry& registry)
{
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::Text, key, handler);
    };

    add("text", [](UIWidget& w, Node n) { w.setText(std::string(n->value())); });
    add("text-align", [](UIWidget& w, Node n) { w.setTextAlign(Fw::translateAlignment(n->value())); });
    add("text-offset", [](UIWidget& w, Node n) { w.setTextOffset(n->value<Point>()); });
    add("text-wrap", [](UIWidget& w, Node n) { setBit(w, n->value<bool>(), &UIWidget::setTextWrap); });
    add("text-auto-resize", [](UIWidget& w, Node n) { setBit(w, n->value<bool>(), &UIWidget::setTextAutoResize); });
    add("text-horizontal-auto-resize",
        [](UIWidget& w, Node n) { setBit(w, n->value<bool>(), &UIWidget::setTextHorizontalAutoResize); });
    add("text-vertical-auto-resize",
        [](UIWidget& w, Node n) { setBit(w, n->value<bool>(), &UIWidget::setTextVerticalAutoResize); });
    add("text-only-upper-case", [](UIWidget& w, Node n) { w.setTextOnlyUpperCase(n->value<bool>()); });
    // A bitmap font set here would compete with the TrueType font of the same style, so the key is
    // skipped then.
    add("font", [](UIWidget& w, Node n) {
        if (!w.styleGaveTrueTypeFont())
            w.setFont(std::string(n->value()));
    });
    add("font-scale", [](UIWidget& w, Node n) { w.setFontScale(n->value<float>()); });
    add("font-size", [](UIWidget& w, Node n) {
        // Read as a number with whatever follows ignored, then divided by ten: "15px" gives the
        // scale 1.5. Text without a leading number reads as 0 and, like a negative size, leaves
        // the scale as it was.
        const float size = std::strtof(std::string(n->value()).c_str(), nullptr);
        if (size > 0)
            w.setFontScale(size / 10.0f);
    });
    // A value other than the two named ones, misspelt ones included, selects the normal mode; the
    // next two keys fall back in the same way, "hyphens" to manual.
    add("word-break", [](UIWidget& w, Node n) {
        const std::string_view v = n->value();
        w.textWrapOptions().wordBreak = v == "break-all" ? TextWrapOptions::BreakAll
                                       : v == "keep-all" ? TextWrapOptions::KeepAll
                                                         : TextWrapOptions::WordBreakNormal;
    });
    add("overflow-wrap", [](UIWidget& w, Node n) {
        const std::string_view v = n->value();
        w.textWrapOptions().overflowWrap = v == "break-word" ? TextWrapOptions::BreakWord
                                          : v == "anywhere"  ? TextWrapOptions::Anywhere
                                                             : TextWrapOptions::OverflowWrapNormal;
    });
    add("hyphens", [](UIWidget& w, Node n) {
        const std::string_view v = n->value();
        w.textWrapOptions().hyphens = v == "none"   ? TextWrapOptions::HyphensNone
                                     : v == "auto" ? TextWrapOptions::HyphensAuto
                                                   : TextWrapOptions::HyphensManual;
    });
    add("text-lang", [](UIWidget& w, Node n) { w.textWrapOptions().language = n->value(); });
    add("text-overflow-length", [](UIWidget& w, Node n) { w.setTextOverflowLength(n->value<uint16_t>()); });
    add("text-overflow-character", [](UIWidget& w, Node n) { w.setTextOverflowCharacter(std::string(n->value())); });
}

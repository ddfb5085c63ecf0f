/*
 * Registers the text editor's style keys and applies a style node to an editor. Each key gets a
 * handler under UIStyleParser::TextEdit. onStyleApply lets UIWidget apply the node first, then
 * runs the handlers in the order of the node's children, so a later entry acts on what earlier
 * ones have set. Tags without a handler are passed over.
 */
#include <string>
#include <string_view>

#include "kzml/kzmlnode.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitextedit.h"
#include "ui/uitranslator.h"

namespace {

using Node = const KZMLNodePtr&;

// Only the editor's own style hook runs these keys.
UITextEdit& edit(UIWidget& widget) { return static_cast<UITextEdit&>(widget); }

// The bit is a template argument, so each flag key gets a plain function with the handler's
// signature.
template<uint32_t Bit>
void setBit(UIWidget& widget, Node node)
{
    edit(widget).setEditProp(Bit, node->value<bool>());
}

} // namespace

void uistylekeys::registerTextEditStyleKeys(UIStyleKeyRegistry& registry)
{
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::TextEdit, key, handler);
    };

    add("text", [](UIWidget& w, Node n) {
        w.setText(std::string(n->value()));
        // The length is read back from the widget, not from the node, so the cursor fits the text
        // that setText really left.
        edit(w).setCursorPos(static_cast<int>(w.getText().size()), false, true);
    });
    add("text-hidden", [](UIWidget& w, Node n) { edit(w).setTextHidden(n->value<bool>()); });
    add("shift-navigation", setBit<UITextEdit::PropShiftNavigation>);
    add("multiline", setBit<UITextEdit::PropMultiline>);
    add("editable", setBit<UITextEdit::PropEditable>);
    add("selectable", setBit<UITextEdit::PropSelectable>);
    add("cursor-visible", setBit<UITextEdit::PropCursorVisible>);
    add("change-cursor-image", setBit<UITextEdit::PropChangeCursorImage>);
    add("auto-scroll", setBit<UITextEdit::PropAutoScroll>);
    add("max-length", [](UIWidget& w, Node n) { edit(w).setMaxLength(static_cast<uint32_t>(n->value<int>())); });
    add("selection-color", [](UIWidget& w, Node n) { edit(w).setSelectionColor(n->value<Color>()); });
    add("selection-background-color",
        [](UIWidget& w, Node n) { edit(w).setSelectionBackgroundColor(n->value<Color>()); });
    add("placeholder-color", [](UIWidget& w, Node n) { edit(w).setPlaceholderColor(n->value<Color>()); });
    add("selection", [](UIWidget& w, Node n) {
        // The point is used as a pair: x is the start and y the end. It applies to the text held
        // at that moment, so an entry for the text belongs before this one.
        const Point range = n->value<Point>();
        edit(w).setSelection(range.x, range.y);
    });
    add("placeholder", [](UIWidget& w, Node n) { edit(w).setPlaceholder(std::string(n->value())); });
    add("placeholder-align",
        [](UIWidget& w, Node n) { edit(w).setPlaceholderAlign(Fw::translateAlignment(n->value())); });
    add("placeholder-font", [](UIWidget& w, Node n) { edit(w).setPlaceholderFont(std::string(n->value())); });
}

void UITextEdit::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // The editor lays its glyphs out unscaled.
    const auto unscaled = [this] {
        if (getFontScale() != 1.0f)
            setFontScale(1.0f);
    };
    unscaled();
    const UIStyleKeys& keys = uiStyleKeys().keys(UIStyleParser::TextEdit);
    const std::span<const KZMLNodePtr> entries = styleNode->rawChildren();
    // Loops over its own copy of the child list, so a handler that changes the node's children
    // does not disturb the loop.
    for (const KZMLNodePtr& node : KZMLNodeList(entries.begin(), entries.end())) {
        unscaled();
        if (const UIStyleKeyHandler handler = keys.find(node->tag()))
            handler(*this, node);
    }

    // A multi-line text starts at the top.
    const int align = getTextAlign();
    if (isMultiline() && (align & (Fw::AlignBottom | Fw::AlignVerticalCenter))) {
        // The selection is read before the alignment changes and set again afterwards, so that it
        // survives the change. The horizontal alignment bits are kept: bottom right becomes top
        // right.
        const int start = m_selectionStart;
        const int end = m_selectionEnd;
        setTextAlign((align & ~(Fw::AlignBottom | Fw::AlignVerticalCenter)) | Fw::AlignTop);
        setSelection(start, end);
    }
}

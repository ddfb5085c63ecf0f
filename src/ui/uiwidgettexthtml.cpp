/*
 * Turns the white-space mode of a node into text properties of its widget and keeps the measured
 * size of the text. applyWhiteSpace picks the wrap and auto-resize bits for the mode, tidies
 * m_text where the mode asks for it, and then measures the result through updateHtmlTextSize. A
 * text node shares the wrap options of its parent: resets are written there, and
 * getTextWrapOptions reads them from there. A changed text only schedules a layout and refreshes
 * the automatic size.
 */
#include <string>
#include <vector>

#include "dom/htmlnode.h"
#include "graphics/bitmapfont.h"
#include "ui/uiwidget.h"

// The text of widgets built from HTML: the CSS "white-space",
// "overflow-wrap" and "word-break" of the node, and the size of the whole
// text laid out top-left that the HTML layout measures with.

namespace {

// One scratch list for every widget: the logic thread lays them out in turn.
std::vector<Point> s_htmlTextPositions;

void dropLeadingLineBreak(std::string& text)
{
    if (text.starts_with("\r\n"))
        text.erase(0, 2);
    else if (text.starts_with('\n'))
        text.erase(0, 1);
}

} // namespace

void UIWidget::applyWhiteSpace()
{
    // The node is read without a null test, so the widget must have one by now.
    std::string whiteSpace = m_htmlNode->getStyle("white-space");
    if (whiteSpace.empty())
        whiteSpace = "normal";

    UIWidget* target = this;
    const UIWidgetPtr parent = getParent();
    if (parent && m_htmlNode->getType() == HtmlNodeType::Text)
        target = parent.get();
    // Only a property the node does not state goes back to normal; a stated one keeps what the
    // options already hold.
    if (m_htmlNode->getStyle("overflow-wrap").empty())
        target->m_textWrapOptions.overflowWrap = TextWrapOptions::OverflowWrapNormal;
    if (m_htmlNode->getStyle("word-break").empty())
        target->m_textWrapOptions.wordBreak = TextWrapOptions::WordBreakNormal;

    // Both bits go off first, so the wrapping modes leave them off; only "nowrap" and "pre" turn
    // them on again.
    setProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize, false);
    if (whiteSpace == "nowrap") {
        setProp(PropTextWrap, false);
        setProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize, true);
        collapseWhiteSpace(false);
    } else if (whiteSpace == "pre") {
        dropLeadingLineBreak(m_text);
        setProp(PropTextWrap, false);
        setProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize, true);
    } else if (whiteSpace == "pre-wrap") {
        dropLeadingLineBreak(m_text);
        setProp(PropTextWrap, true);
    } else if (whiteSpace == "pre-line") {
        dropLeadingLineBreak(m_text);
        setProp(PropTextWrap, true);
        collapseWhiteSpace(true);
    } else {
        setProp(PropTextWrap, true);
        collapseWhiteSpace(false);
    }
    // Comes last, as the branches above may have changed m_text.
    updateHtmlTextSize();
}

void UIWidget::updateHtmlTextSize()
{
    if (!m_htmlNode || !m_font)
        return;
    m_font->calculateGlyphsPositions(m_text, Fw::AlignTopLeft, s_htmlTextPositions, &m_htmlTextSize);
}

const TextWrapOptions& UIWidget::getTextWrapOptions() const
{
    // Without a parent a text node falls back to its own options, the same choice as the target in
    // applyWhiteSpace.
    if (m_htmlNode && m_htmlNode->getType() == HtmlNodeType::Text) {
        if (const UIWidgetPtr parent = getParent())
            return parent->m_textWrapOptions;
    }
    return m_textWrapOptions;
}

void UIWidget::onHtmlTextChange()
{
    if (!m_htmlNode)
        return;
    scheduleHtmlUpdate(PendingHtmlLayout);
    refreshHtmlAutoSize(true);
}

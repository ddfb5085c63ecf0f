/*
 * Holds the editing model of the text widget: the cursor, the selection, the insert and delete
 * operations and the mapping between the text and what is shown. An edit builds a changed copy of
 * the text, moves the cursor and passes the copy to setText. updateText brings the rest back in
 * line: it clamps the cursor, rebuilds the displayed text with its two position maps, then runs
 * the layout. Positions are byte indexes into the real text, so drawing has to go through the maps
 * when wrapping has shifted bytes.
 */
#include "ui/uitextedit.h"

#include <algorithm>

#include "core/clock.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "lua/luacalls.h"
#include "lua/luageometrycasts.h"
#include "lua/luainterface.h"
#include "platform/platformwindow.h"

UITextEdit::UITextEdit()
{
    setInitialFont(g_fonts.getDefaultFont());
    m_placeholderFont = g_fonts.getDefaultFont();
    setTextAlign(Fw::AlignTopLeft);
    setFontScale(1.0f);
    // The position maps exist before any text does.
    rebuildDisplayedText();
    blinkCursor();
}

bool UITextEdit::setCursorPos(int pos, bool keepPreferredX, bool scrollToCursor)
{
    const int length = static_cast<int>(getText().size());
    if (pos < 0)
        pos = length;
    // The negative case is resolved first: -1 with the cursor already at the end of a five-byte
    // text becomes 5 and returns here without a layout.
    if (pos == m_cursorPos)
        return false;
    m_cursorPos = std::clamp(pos, 0, length);
    if (!keepPreferredX)
        m_preferredCursorX = -1;
    update(scrollToCursor, false);
    return true;
}

void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    if (end < start)
        std::swap(start, end);
    const int length = static_cast<int>(getText().size());
    if (end == -1)
        end = length;
    m_selectionStart = std::clamp(start, 0, length);
    m_selectionEnd = std::clamp(end, 0, length);
    // drawSelf rebuilds its cached selection shapes only while this mark is set.
    invalidateSelection();
    repaint();
}

void UITextEdit::setTextHidden(bool hidden)
{
    if (isTextHidden() == hidden)
        return;
    setEditProp(PropTextHidden, hidden);
    // The flag has to change first, because the rebuild reads it to choose between the stars and
    // the text.
    updateText();
}

void UITextEdit::setPlaceholderFont(const std::string& name)
{
    m_placeholderFont = g_fonts.getFont(name);
}

void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    // No scroll to the cursor here, since that could move the view away from the offset just set.
    update(false, false);
}

std::string UITextEdit::getSelection() const
{
    if (!hasSelection())
        return {};
    const std::string& text = getText();
    // substr throws when the start lies past the end, so the start is capped; substr cuts an
    // overlong count itself.
    const size_t start = std::min(static_cast<size_t>(m_selectionStart), text.size());
    return text.substr(start, static_cast<size_t>(m_selectionEnd - m_selectionStart));
}

void UITextEdit::appendCharacter(char c)
{
    if ((c == '\n' && !isMultiline()) || c == '\r')
        return;
    if (hasSelection())
        del(false);
    if (m_cursorPos < 0)
        return;
    const std::string& text = getText();
    // A maximum of 0 means no limit. The limit counts bytes, not characters.
    if (m_maxLength != 0 && text.size() + 1 > m_maxLength)
        return;
    if (!m_validCharacters.empty() && m_validCharacters.find(c) == std::string::npos)
        return;
    std::string changed = text;
    changed.insert(changed.begin() + std::min(static_cast<size_t>(m_cursorPos), changed.size()), c);
    // Moved before setText, so that whatever it sets off sees the cursor behind the new byte: "ab"
    // with the cursor at 1 and 'x' gives "axb" and 2.
    ++m_cursorPos;
    setText(changed);
}

void UITextEdit::appendText(const std::string& text)
{
    if (hasSelection())
        del(false);
    if (m_cursorPos < 0)
        return;
    std::string insert;
    insert.reserve(text.size());
    // Converted before the checks below, so they judge the bytes that would really go in. With a
    // maximum of 10 and 8 bytes present, a single tab counts as 4 and is refused.
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\t')
            insert += "    ";
        else if (c == '\n' && !isMultiline())
            insert += ' ';
        else
            insert += c;
    }
    if (insert.empty())
        return;
    const std::string& current = getText();
    // A text that does not fit, or holds one byte not allowed, goes in not
    // even in part.
    if (m_maxLength != 0 && current.size() + insert.size() > m_maxLength)
        return;
    if (!m_validCharacters.empty() && insert.find_first_not_of(m_validCharacters) != std::string::npos)
        return;
    std::string changed = current;
    changed.insert(std::min(static_cast<size_t>(m_cursorPos), changed.size()), insert);
    m_cursorPos += static_cast<int>(insert.size());
    setText(changed);
}

void UITextEdit::deleteSelection()
{
    if (!hasSelection())
        return;
    std::string changed = getText();
    const size_t start = std::min(static_cast<size_t>(m_selectionStart), changed.size());
    changed.erase(start, static_cast<size_t>(m_selectionEnd - m_selectionStart));
    // The cursor takes the selection start before setSelection resets it to 0. Selecting 1 to 3 in
    // "hello" leaves "hlo" with the cursor at 1.
    setCursorPos(m_selectionStart);
    setSelection(0, 0);
    setText(changed);
}

void UITextEdit::del(bool right)
{
    if (hasSelection())
        deleteSelection();
    else
        removeCharacter(right);
}

void UITextEdit::removeCharacter(bool right)
{
    std::string changed = getText();
    if (changed.empty())
        return;
    const int length = static_cast<int>(changed.size());
    // At the end of the text the last byte goes, whichever direction was asked for.
    if (m_cursorPos >= length) {
        changed.pop_back();
        m_cursorPos = length - 1;
    } else if (right) {
        changed.erase(static_cast<size_t>(std::max(m_cursorPos, 0)), 1);
    } else if (m_cursorPos > 0) {
        changed.erase(static_cast<size_t>(m_cursorPos - 1), 1);
        --m_cursorPos;
    } else {
        return;
    }
    setText(changed);
}

void UITextEdit::paste(const std::string& text)
{
    if (hasSelection())
        del(false);
    appendText(text);
}

std::string UITextEdit::copy()
{
    // A password never reaches the system clipboard.
    if (!hasSelection() || isTextHidden())
        return {};
    std::string selection = getSelection();
    g_window.setClipboardText(selection);
    return selection;
}

std::string UITextEdit::cut()
{
    // The copy comes first, because del removes the selected text.
    std::string copied = copy();
    del(false);
    return copied;
}

void UITextEdit::wrapText()
{
    const BitmapFontPtr& font = getBitmapFont();
    if (!font)
        return;
    // Uses the same width and options as rebuildDisplayedText, but on the real text, so the breaks
    // become content.
    setText(font->wrapText(getText(), getPaddingRect().width() - getTextOffset().x, getTextWrapOptions()));
}

void UITextEdit::blinkCursor()
{
    // drawSelf measures the blink from this moment, so the cursor shows at once after a change.
    m_cursorBlinkStart = g_clock.millis();
    repaint();
}

void UITextEdit::updateText()
{
    const int length = static_cast<int>(getText().size());
    // The text may have become shorter than the cursor position; the layout below needs one that
    // lies within it.
    m_cursorPos = std::min(m_cursorPos, length);
    if (isSelectable()) {
        m_selectionStart = 0;
        m_selectionEnd = 0;
    }
    blinkCursor();
    rebuildDisplayedText();
    update(true, false);
}

// Walks the source and the displayed text side by side and notes for each position its partner in
// the other. Where wrapping turned "ab cd" into "ab\ncd", the space at 2 first meets the break,
// then is dropped before 'c', so text positions 0 to 5 map to 0, 1, 3, 3, 4, 5. A later step
// overwrites an earlier entry for the same index.
void UITextEdit::rebuildDisplayedText()
{
    const std::string& text = getText();
    // One star for each byte, so that text positions stay valid in the hidden form.
    const std::string source = isTextHidden() ? std::string(text.size(), '*') : text;
    const BitmapFontPtr& font = getBitmapFont();
    if (isTextWrap() && getRect().isValid() && font)
        m_displayedText = font->wrapText(source, getPaddingRect().width() - getTextOffset().x, getTextWrapOptions());
    else
        m_displayedText = source;

    // Walked against the source, the stars of a hidden text included, so
    // that a hidden space maps onto its own star.
    const std::string& shown = m_displayedText;
    const int sourceLength = static_cast<int>(source.size());
    const int shownLength = static_cast<int>(shown.size());
    // One entry more than there are bytes, for the position after the last one; the maps are
    // therefore never empty, even without text.
    m_textToDisplay.assign(static_cast<size_t>(sourceLength) + 1, 0);
    m_displayToText.assign(static_cast<size_t>(shownLength) + 1, 0);
    int j = 0;
    int i = 0;
    // Every branch advances at least one index, so the walk ends.
    while (j < sourceLength || i < shownLength) {
        if (j < sourceLength)
            m_textToDisplay[static_cast<size_t>(j)] = i;
        if (i <= shownLength)
            m_displayToText[static_cast<size_t>(i)] = j;
        const bool sourceLeft = j < sourceLength;
        const bool shownLeft = i < shownLength;
        // Equality is tested first, so that a newline or hyphen of the source pairs with itself
        // and is not taken for an inserted one.
        if (sourceLeft && shownLeft && source[static_cast<size_t>(j)] == shown[static_cast<size_t>(i)]) {
            ++i;
            ++j;
        } else if (shownLeft && (shown[static_cast<size_t>(i)] == '\n' || shown[static_cast<size_t>(i)] == '-')) {
            ++i; // a break or hyphen that the wrapping put in
        } else if (!sourceLeft) {
            ++i;
        } else if (source[static_cast<size_t>(j)] == ' ' && (!shownLeft || shown[static_cast<size_t>(i)] != ' ')) {
            ++j; // a space that the wrapping dropped
        } else {
            // Two bytes that differ for no known reason count as partners, which keeps the walk in
            // step.
            ++j;
            if (shownLeft)
                ++i;
        }
    }
    m_textToDisplay[static_cast<size_t>(sourceLength)] = i;
    m_displayToText[static_cast<size_t>(shownLength)] = j;
}

void UITextEdit::onTextAreaUpdate(const Point& virtualOffset, const Size& virtualSize, const Size& totalSize)
{
    if (g_lua.isInitialized())
        callLuaField("onTextAreaUpdate", virtualOffset, virtualSize, totalSize);
}

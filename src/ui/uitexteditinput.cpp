/*
 * Turns key, mouse, focus, hover and resize events into edits, cursor moves and selections. Key
 * presses, mouse presses, mouse moves and double clicks go to UIWidget first, and the editor acts
 * if that returns false. A drag or Shift move selects from m_selectionAnchor to the cursor, so the
 * anchor has to be set before the cursor moves away from it. Mouse points become text positions
 * through getTextPos, while Home and End find their line in the displayed text.
 */
#include <algorithm>
#include <cctype>

#include "platform/platformwindow.h"
#include "ui/mouse.h"
#include "ui/uitextedit.h"

namespace {

// Kinds of bytes for the double click, which selects a run of one kind: in "foo  bar" a double
// click on the gap takes both spaces.
enum class ByteClass { Space, Word, Other };

ByteClass classOf(char c)
{
    // char may be signed, and std::isalnum is undefined for negative values other than EOF. The
    // cast also makes the 0x80 comparison work.
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return ByteClass::Space;
    // Every byte of a multi-byte UTF-8 letter belongs to its word.
    if (std::isalnum(byte) || c == '_' || byte >= 0x80)
        return ByteClass::Word;
    return ByteClass::Other;
}

bool shiftHeld() { return (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) != 0; }

} // namespace

// The DEL character (0x7f) is refused so that it does not end up in the text; deleting is done by
// onKeyPress.
bool UITextEdit::onKeyText(const std::string& keyText)
{
    if (keyText == "\x7f" || !isEditable())
        return false;
    appendText(keyText);
    return true;
}

// The modifiers are compared for equality, so Ctrl+Shift+C matches none of the three blocks and
// returns false. With shift navigation on, plain Left and Right are declined, and with Shift held
// they move the cursor and clear the selection instead of extending it.
bool UITextEdit::onKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    if (UIWidget::onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
        return true;
    // With no selection and no text there is nothing to delete, so Backspace and Delete report the
    // key as unused.
    const bool filled = hasSelection() || !getText().empty();
    const UIWidgetPtr parent = getParent();

    if (keyboardModifiers == Fw::KeyboardNoModifier) {
        switch (keyCode) {
        case Fw::KeyTab:
            if (isShiftNavigation())
                return false;
            clearSelection();
            if (parent)
                parent->focusNextChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyBackspace:
        case Fw::KeyDelete:
            if (!isEditable() || !filled)
                return false;
            del(keyCode == Fw::KeyDelete);
            return true;
        case Fw::KeyEnter:
            if (!isMultiline() || !isEditable())
                return false;
            appendCharacter('\n');
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            clearSelection();
            moveToLineEdge(keyCode == Fw::KeyEnd);
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!isMultiline() || isShiftNavigation())
                return false;
            clearSelection();
            moveCursorVertically(keyCode == Fw::KeyUp);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            if (isShiftNavigation())
                return false;
            clearSelection();
            moveCursorHorizontally(keyCode == Fw::KeyRight);
            return true;
        default:
            return false;
        }
    }

    if (keyboardModifiers == Fw::KeyboardCtrlModifier) {
        switch (keyCode) {
        case Fw::KeyBackspace:
            if (hasSelection()) {
                // Deleted, and still offered to the parent.
                deleteSelection();
                return false;
            }
            if (getText().empty())
                return false;
            removeWordBeforeCursor();
            return true;
        case Fw::KeyA:
            if (!isSelectable() || getText().empty())
                return false;
            selectAll();
            return true;
        case Fw::KeyC:
            if (!isSelectable() || !hasSelection())
                return false;
            copy();
            return true;
        case Fw::KeyV:
            if (!isEditable())
                return false;
            paste(g_window.getClipboardText());
            return true;
        case Fw::KeyX:
            if (!isEditable() || !isSelectable() || !hasSelection())
                return false;
            cut();
            return true;
        default:
            return false;
        }
    }

    if (keyboardModifiers == Fw::KeyboardShiftModifier) {
        // Taken before the cursor moves, because a new selection has to be anchored where the
        // cursor stood.
        const int oldCursor = m_cursorPos;
        switch (keyCode) {
        case Fw::KeyTab:
            if (isShiftNavigation())
                return false;
            if (parent)
                parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            moveToLineEdge(keyCode == Fw::KeyEnd);
            extendSelectionTo(oldCursor, isShiftNavigation());
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!isMultiline())
                return false;
            moveCursorVertically(keyCode == Fw::KeyUp);
            extendSelectionTo(oldCursor, false);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            moveCursorHorizontally(keyCode == Fw::KeyRight);
            extendSelectionTo(oldCursor, isShiftNavigation());
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Call this after moving the cursor, with the position it had before. From cursor 5 without a
// selection, Shift+Right moves to 6, anchors at 5 and selects 5 to 6; the next one keeps anchor 5
// and selects 5 to 7. An existing selection keeps its anchor, so it can shrink as well as grow.
void UITextEdit::extendSelectionTo(int oldCursor, bool clearInstead)
{
    if (clearInstead) {
        clearSelection();
        return;
    }
    if (!hasSelection())
        m_selectionAnchor = oldCursor;
    setSelection(m_selectionAnchor, m_cursorPos);
}

// Looks for line breaks in the displayed text and maps the result back to a text position. In
// "ab\ncd" with the displayed cursor at 4, Home finds the break at 2 and goes to displayed
// position 3.
void UITextEdit::moveToLineEdge(bool end)
{
    if (m_displayedText.empty())
        return;
    const int displayed = displayedCursorPos();
    const std::string& shown = m_displayedText;
    int pos = 0;
    if (end) {
        const size_t lineEnd = shown.find('\n', static_cast<size_t>(displayed));
        pos = lastTextPosBefore(lineEnd == std::string::npos ? static_cast<int>(shown.size()) : static_cast<int>(lineEnd));
    } else {
        // The search starts one byte before the cursor: at the end of a line the cursor stands on
        // that line's own break, which must not count. At 0 the subtraction would wrap to a huge
        // index and search the whole text.
        const size_t lineBreak = displayed == 0 ? std::string::npos : shown.rfind('\n', static_cast<size_t>(displayed - 1));
        pos = textPosOfDisplayed(lineBreak == std::string::npos ? 0 : static_cast<int>(lineBreak) + 1);
    }
    setCursorPos(pos, false, true);
}

// With the cursor past 0, this steps back over spaces and then over the word before them. In "one
// two  " with the cursor at 9, start goes to 7 and then to 4, leaving "one ". Just ' ' separates
// words here; tabs and line breaks count as part of a word.
void UITextEdit::removeWordBeforeCursor()
{
    std::string changed = getText();
    const int cursor = std::clamp(m_cursorPos, 0, static_cast<int>(changed.size()));
    int start = cursor;
    if (cursor == 0) {
        changed.erase(0, 1);
    } else {
        while (start > 0 && changed[static_cast<size_t>(start - 1)] == ' ')
            --start;
        while (start > 0 && changed[static_cast<size_t>(start - 1)] != ' ')
            --start;
        changed.erase(static_cast<size_t>(start), static_cast<size_t>(cursor - start));
    }
    // The cursor is moved before setText, so that call does not start with a position beyond the
    // shortened text.
    m_cursorPos = start;
    setText(changed);
}

bool UITextEdit::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button != Fw::MouseLeftButton)
        return false;
    const int pos = getTextPos(mousePos);
    if (!isSelectable()) {
        setCursorPos(pos, false, false);
    } else if (shiftHeld()) {
        // The old cursor becomes the anchor, so it must be read before setCursorPos overwrites it.
        if (!hasSelection())
            m_selectionAnchor = m_cursorPos;
        setCursorPos(pos, false, false);
        setSelection(m_selectionAnchor, pos);
    } else {
        setCursorPos(pos, false, false);
        // An empty selection at the pressed position gives a following drag its fixed end.
        m_selectionAnchor = pos;
        setSelection(pos, pos);
    }
    return true;
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    if (!isSelectable() || !isPressed())
        return false;
    // The new position may lie on either side of the anchor that the press left behind.
    const int pos = getTextPos(mousePos);
    setSelection(m_selectionAnchor, pos);
    setCursorPos(pos, false, false);
    return true;
}

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (UIWidget::onDoubleClick(mousePos))
        return true;
    const std::string& text = getText();
    if (!isSelectable() || text.empty())
        return false;
    const int length = static_cast<int>(text.size());
    // getTextPos can return the text's length, which is no byte to classify, so the last byte is
    // used then.
    const int at = std::min(getTextPos(mousePos), length - 1);
    const ByteClass kind = classOf(text[static_cast<size_t>(at)]);
    int start = at;
    while (start > 0 && classOf(text[static_cast<size_t>(start - 1)]) == kind)
        --start;
    int end = at + 1;
    while (end < length && classOf(text[static_cast<size_t>(end)]) == kind)
        ++end;
    if (shiftHeld()) {
        // The fixed end stays and the selection grows to the far edge of the clicked run. In "foo
        // bar" with the fixed end at 2, a double click at 5 selects 2 to 7.
        const int fixed = hasSelection() ? m_selectionAnchor : m_cursorPos;
        const int target = at < fixed ? start : end;
        setSelection(fixed, target);
        setCursorPos(target, false, false);
    } else {
        setSelection(start, end);
        setCursorPos(end, false, false);
        // Later Shift moves and drags extend from the start of the run.
        m_selectionAnchor = start;
    }
    return true;
}

void UITextEdit::onFocusChange(bool focused, Fw::FocusReason reason)
{
    if (focused) {
        // Keyboard focus puts the cursor at the end of the text; other reasons leave it where it
        // is.
        if (reason == Fw::KeyboardFocusReason)
            setCursorPos(static_cast<int>(getText().size()), false, true);
        else
            blinkCursor();
        update(true, false);
    } else if (isSelectable()) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}

// The two flags record how the text cursor was shown on entering, so that leaving undoes it the
// same way: a pushed cursor is popped, and a system cursor gives way to the top of the cursor
// stack.
void UITextEdit::onHoverChange(bool hovered)
{
    if (!isChangingCursorImage())
        return;
    if (g_mouse.isUsingNativeCursor()) {
        if (hovered)
            g_window.setSystemCursor("text");
        else
            g_window.restoreMouseCursor();
        return;
    }
    // Only a cursor this widget pushed is taken off again: popping a name
    // that is not there would take another widget's cursor.
    if (hovered && !m_pushedTextCursor) {
        m_pushedTextCursor = g_mouse.pushCursor("text");
        // No image cursor of that name: the system's text cursor.
        if (!m_pushedTextCursor) {
            g_window.setSystemCursor("text");
            m_showsSystemTextCursor = true;
        }
    } else if (!hovered && m_pushedTextCursor) {
        g_mouse.popCursor("text");
        m_pushedTextCursor = false;
    } else if (!hovered && m_showsSystemTextCursor) {
        g_mouse.showTop();
        m_showsSystemTextCursor = false;
    }
}

// Clipping, alignment and scrolling depend on the size, so the layout is redone before the base
// handler runs. As update() may itself call setRect, this can run nested inside it.
void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    update(true, false);
    UIWidget::onGeometryChange(oldRect, newRect);
}

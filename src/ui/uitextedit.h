#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stdext/color.h"
#include "stdext/geometry.h"
#include "ui/uiwidget.h"

// The editable text widget: single-line fields, password fields and
// multi-line areas. The widget text is the content; the editor adds a
// cursor, a selection, the displayed text (stars when hidden, line breaks
// when wrapped) with its own glyph layout scrolled inside the padding area,
// and the keyboard and mouse editing. Positions are byte indexes: nothing
// here decodes UTF-8. Logic thread only.
class UITextEdit : public UIWidget
{
public:
    enum EditProp : uint32_t
    {
        PropTextHidden = 0x1,
        PropShiftNavigation = 0x2,
        PropMultiline = 0x4,
        PropCursorInView = 0x8,
        PropCursorVisible = 0x10,
        PropEditable = 0x20,
        PropChangeCursorImage = 0x40,
        PropLayoutEnabled = 0x80,
        PropAutoScroll = 0x100,
        PropSelectable = 0x200,
        PropSelectionStale = 0x400,
    };

    UITextEdit();

    // Model (uitextedit.cpp).
    // A negative position means the text's end; false when nothing moved.
    bool setCursorPos(int pos, bool keepPreferredX = false, bool scrollToCursor = true);
    // Ordered, -1 at the end is the text length, both clamped to the text.
    void setSelection(int start, int end);
    void clearSelection() { setSelection(0, 0); }
    void selectAll() { setSelection(0, static_cast<int>(getText().size())); }
    void setCursorVisible(bool on) { setEditProp(PropCursorVisible, on); }
    void setChangeCursorImage(bool on) { setEditProp(PropChangeCursorImage, on); }
    void setTextHidden(bool hidden);
    void setShiftNavigation(bool on) { setEditProp(PropShiftNavigation, on); }
    void setMultiline(bool on) { setEditProp(PropMultiline, on); }
    void setEditable(bool on) { setEditProp(PropEditable, on); }
    void setSelectable(bool on) { setEditProp(PropSelectable, on); }
    void setAutoScroll(bool on) { setEditProp(PropAutoScroll, on); }
    void setEditProp(uint32_t bit, bool on) { m_editProps = on ? (m_editProps | bit) : (m_editProps & ~bit); }
    bool hasEditProp(uint32_t bit) const { return (m_editProps & bit) != 0; }
    void invalidateSelection() { setEditProp(PropSelectionStale, true); }
    void setSelectionColor(const Color& color) { m_selectionColor = color; }
    void setSelectionBackgroundColor(const Color& color) { m_selectionBackgroundColor = color; }
    // Applies to later insertions only: the text is not cut.
    void setMaxLength(uint32_t length) { m_maxLength = length; }
    // Nothing is checked or laid out again.
    void setValidCharacters(const std::string& characters) { m_validCharacters = characters; }
    void setPlaceholder(const std::string& text) { m_placeholder = text; }
    void setPlaceholderAlign(int align) { m_placeholderAlign = align; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color; }
    void setPlaceholderFont(const std::string& name);
    void setTextVirtualOffset(const Point& offset);

    // Editing; each change goes through setText.
    void appendCharacter(char c);
    void appendText(const std::string& text);
    void deleteSelection();
    // The selection, else the byte after (right) or before the cursor.
    void del(bool right = false);
    void removeCharacter(bool right);
    // Deletes the selection first, then inserts as appendText does.
    void paste(const std::string& text);
    // The selection onto the window's clipboard; a hidden text never goes
    // there and gives "".
    std::string copy();
    // copy, then del: a hidden text is only deleted.
    std::string cut();
    // The wrapped lines become the text.
    void wrapText();
    void blinkCursor();

    const std::string& getDisplayedText() const { return m_displayedText; }
    std::string getSelection() const;
    bool hasSelection() const { return m_selectionEnd - m_selectionStart > 0; }
    int getCursorPos() const { return m_cursorPos; }
    uint32_t getMaxLength() const { return m_maxLength; }
    const std::string& getValidCharacters() const { return m_validCharacters; }
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }
    const std::string& getPlaceholder() const { return m_placeholder; }
    int getPlaceholderAlign() const { return m_placeholderAlign; }
    const Color& getPlaceholderColor() const { return m_placeholderColor; }
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    const Rect& getDrawArea() const { return m_drawArea; }
    bool isEditable() const { return hasEditProp(PropEditable); }
    bool isSelectable() const { return hasEditProp(PropSelectable); }
    bool isCursorVisible() const { return hasEditProp(PropCursorVisible); }
    bool isChangingCursorImage() const { return hasEditProp(PropChangeCursorImage); }
    bool isTextHidden() const { return hasEditProp(PropTextHidden); }
    bool isShiftNavigation() const { return hasEditProp(PropShiftNavigation); }
    bool isMultiline() const { return hasEditProp(PropMultiline); }
    bool isAutoScroll() const { return hasEditProp(PropAutoScroll); }
    bool isCursorInView() const { return hasEditProp(PropCursorInView); }
    int64_t getCursorBlinkStart() const { return m_cursorBlinkStart; }

    // Layout (uitexteditlayout.cpp).
    // Lays the displayed text out in the padding area, scrolling to the
    // cursor when asked; raises onTextAreaUpdate unless skipAreaUpdate.
    void update(bool scrollToCursor = false, bool skipAreaUpdate = false);
    // The text position under a screen point.
    int getTextPos(const Point& point);
    void moveCursorHorizontally(bool right);
    void moveCursorVertically(bool up);
    // The displayed position of the cursor, within the laid-out glyphs.
    int displayedCursorPos() const;
    // The on-screen glyph rectangle of each displayed byte (invalid: not drawn).
    const std::vector<std::pair<Rect, Rect>>& getGlyphRecords() const { return m_glyphRecords; }

    void updateText() override;
    bool isTextEdit() const override { return true; }

    // Input (uitexteditinput.cpp).
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;
    void onHoverChange(bool hovered) override;

    // Drawing (uitexteditdraw.cpp).
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onFocusChange(bool focused, Fw::FocusReason reason) override;
    // After each layout that moved the scroll, the area or the total size.
    virtual void onTextAreaUpdate(const Point& virtualOffset, const Size& virtualSize, const Size& totalSize);

private:
    struct Line
    {
        int start{0};
        int end{0};
    };
    struct LineBox
    {
        int top;
        int bottom;
        int left;
        int right;
        bool hasGlyphs{false};
    };

    void rebuildDisplayedText();
    // The displayed text's lines, each ending at a "\n" or the end.
    std::vector<Line> splitLines() const;
    static int lineOf(const std::vector<Line>& lines, int displayed);
    // The boxes of the lines from the glyph records' screen rectangles, for
    // hit tests: a line without glyphs stands below the one before.
    std::vector<LineBox> screenLineBoxes(const std::vector<Line>& lines) const;
    int textPosOfDisplayed(int displayed) const;
    // Where a displayed byte's glyph stands on screen, unclipped (scrolled
    // out of the area too); invalid past the laid-out text.
    Rect glyphScreenBox(int displayed) const;
    // The last text position whose displayed position does not pass `displayedEnd`.
    int lastTextPosBefore(int displayedEnd) const;
    // Input helpers.
    void moveToLineEdge(bool end);
    void extendSelectionTo(int oldCursor, bool clearInstead);
    void removeWordBeforeCursor();
    void rebuildSelectionCache(int start, int end, int count);
    void drawCursor(int count);

    std::string m_validCharacters;
    uint32_t m_maxLength{0};
    Rect m_drawArea;
    Point m_textVirtualOffset;
    Size m_textVirtualSize{-1, -1};
    Size m_textTotalSize{-1, -1};
    int64_t m_cursorBlinkStart{0};
    uint32_t m_editProps{0x7F8};
    int m_selectionAnchor{0};
    int m_selectionStart{0};
    int m_selectionEnd{0};
    int m_cursorPos{0};
    int m_preferredCursorX{-1};
    std::vector<int> m_textToDisplay;
    std::vector<int> m_displayToText;
    Color m_selectionColor{Color::white};
    Color m_selectionBackgroundColor{Color::black};
    std::vector<std::pair<Rect, Rect>> m_glyphRecords;
    std::vector<std::pair<Rect, Rect>> m_selectedGlyphs;
    std::vector<Rect> m_selectionRects;
    std::string m_displayedText;
    std::vector<Point> m_editGlyphPositions;
    std::string m_placeholder;
    Color m_placeholderColor{160, 160, 160, 255};
    int m_placeholderAlign{Fw::AlignLeftCenter};
    std::shared_ptr<BitmapFont> m_placeholderFont;
    const AtlasRegion* m_cachedAtlasRegion{nullptr};
    bool m_pushedTextCursor{false};
    bool m_showsSystemTextCursor{false};
};

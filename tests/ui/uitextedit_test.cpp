/*
 * Drives a text editor through its key, mouse, clipboard and style entry points and checks text,
 * cursor, selection, scrolling and layout. Most single edits are rows of one table: the fixture
 * builds an editor, the row's setUp prepares it, its action runs, and the outcome is compared. The
 * other tests cover what needs several steps, such as focus moving between fields, wrapping,
 * scrolling, and a handler that changes the text during layout. Positions are byte offsets into
 * the text, and a selection is the half-open range from start to end. Expected coordinates follow
 * from the fixed glyph sizes given below.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <memory>
#include <string>

#include "ui/layouthandler.h"
#include "ui/textwidgettest.h"
#include "ui/uitextedit.h"

// The editor's model on the "fixed" font: every glyph 4 pixels wide (the
// space 2), 10 high, no spacing; editors are 200 × 100 at the origin, so a
// glyph's screen rectangle is where the font puts it.

namespace {

// An editor that writes down "offset.x total.width;" for each area update.
class AreaEdit : public UITextEdit
{
public:
    // Tests clear this between steps, so that a comparison sees only the updates since then.
    std::string areas;

protected:
    // Does not pass the call on to the base. An offset of 1 with a total width of 40 is written as
    // "1 40;", so one string shows both the values and the number of updates.
    void onTextAreaUpdate(const Point& offset, const Size& size, const Size& total) override
    {
        areas += std::to_string(offset.x) + " " + std::to_string(total.width()) + ";";
    }
};

using LayoutHandlerEdit = LayoutHandler<UITextEdit>;

class TextEditTest : public TextWidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        // Hides the base's function of the same name, which gtest then does not run by itself.
        TextWidgetTest::SetUpTestSuite();
        // Base before derived: UITextEdit has to be known before the two test editors name it as
        // their base.
        g_lua.registerClass<UITextEdit, UIWidget>();
        g_lua.registerClass<AreaEdit, UITextEdit>();
        g_lua.registerClass<LayoutHandlerEdit, UITextEdit>();
    }

    // Builds the editor the cases start from. The text goes in last, so it is laid out with the
    // font, size and line mode already set. The cursor of a new editor stands at 0.
    static std::shared_ptr<UITextEdit> editor(const std::string& text, bool multiline = false)
    {
        auto edit = std::make_shared<UITextEdit>();
        // Editors start with the default font; these cases measure "fixed".
        edit->setFont("fixed");
        edit->setRect(Rect(0, 0, 200, 100));
        edit->setMultiline(multiline);
        edit->setText(text);
        return edit;
    }
};

using Edit = std::function<void(UITextEdit&)>;

// Calls the editor's handler directly, with no focus or window involved, and drops the result;
// tests that care whether the key was taken call onKeyPress themselves.
void press(UITextEdit& edit, Fw::Key key, int modifiers = Fw::KeyboardNoModifier)
{
    edit.onKeyPress(key, modifiers, 0);
}

// One row of the table: setUp brings the editor into its starting state, action is the edit under
// test, and the remaining fields are the state expected after it. A start and end of 0 and 0 stand
// for no selection.
struct EditCase
{
    const char* name;
    std::string text;
    bool multiline;
    Edit setUp;
    Edit action;
    std::string expectedText;
    int expectedCursor;
    int selectionStart;
    int selectionEnd;
};

// The helpers below return functions that run only when the test does, so they capture their
// arguments by value: the arguments themselves are gone by then.
Edit cursorAt(int pos)
{
    return [pos](UITextEdit& e) { e.setCursorPos(pos); };
}
Edit selecting(int start, int end)
{
    return [start, end](UITextEdit& e) { e.setSelection(start, end); };
}
// The limit is set after the text, so it bears only on what the action adds.
Edit limitedTo(uint32_t length, int cursor)
{
    return [length, cursor](UITextEdit& e) {
        e.setMaxLength(length);
        e.setCursorPos(cursor);
    };
}
Edit digitsOnly = [](UITextEdit& e) { e.setValidCharacters("0123456789"); };
// Pasting and typing enter by different calls, paste and onKeyText, so both have rows of their
// own.
Edit pasting(const std::string& text)
{
    return [text](UITextEdit& e) { e.paste(text); };
}
Edit typing(const std::string& text)
{
    return [text](UITextEdit& e) { e.onKeyText(text); };
}
Edit pressing(Fw::Key key, int modifiers = Fw::KeyboardNoModifier)
{
    return [key, modifiers](UITextEdit& e) { press(e, key, modifiers); };
}
Edit nothing = [](UITextEdit&) {};

// Three lines: "abc" [0, 3), "defgh" [4, 9), "ij" [10, 12); the cursor
// before "f" stands at x 8.
const std::string ThreeLines = "abc\ndefgh\nij";

// Copies ThreeLines, digitsOnly and nothing, which are initialised in order of definition and so
// have to stand above. Up from 6 (x 8) lands on 2, where "c" starts; Down finds "ij" only 8 pixels
// wide and stops before "j", at 11. A selection of (3, -1) is swapped to (-1, 3) first and becomes
// 0 to 3; with (-1, -1) the end becomes the length, 11. A double click at x 10 in "ab   cd" hits
// the second space, at 10..11, and selects the run from 2 to 5.
const EditCase EditCases[] = {
    {"CtrlBackspaceTakesTheWordBeforeTheCursor", "hello world", false, cursorAt(11),
     pressing(Fw::KeyBackspace, Fw::KeyboardCtrlModifier), "hello ", 6, 0, 0},
    {"CtrlBackspaceTakesTheSpacesThenTheWord", "ab cd   ", false, cursorAt(8),
     pressing(Fw::KeyBackspace, Fw::KeyboardCtrlModifier), "ab ", 3, 0, 0},
    {"CtrlBackspaceAtTheStartTakesTheFirstByte", "hello", false, cursorAt(0),
     pressing(Fw::KeyBackspace, Fw::KeyboardCtrlModifier), "ello", 0, 0, 0},
    {"CtrlBackspaceWithASelectionTakesOnlyTheSelection", "hello world", false, selecting(0, 6),
     pressing(Fw::KeyBackspace, Fw::KeyboardCtrlModifier), "world", 0, 0, 0},
    {"BackspaceTakesTheByteBeforeTheCursor", "hello", false, cursorAt(2), pressing(Fw::KeyBackspace), "hllo", 1, 0, 0},
    {"DeleteTakesTheByteAfterTheCursor", "hello", false, cursorAt(2), pressing(Fw::KeyDelete), "helo", 2, 0, 0},
    {"DeleteAtTheEndTakesTheLastByte", "hello", false, cursorAt(5), pressing(Fw::KeyDelete), "hell", 4, 0, 0},
    {"DeleteWithASelectionTakesTheSelection", "hello", false, selecting(1, 3), pressing(Fw::KeyDelete), "hlo", 1, 0, 0},
    {"SelectionEndsAreOrdered", "hello world", false, nothing, selecting(7, 3), "hello world", 0, 3, 7},
    {"SelectionMinusOneToMinusOneIsEverything", "hello world", false, nothing, selecting(-1, -1), "hello world", 0, 0,
     11},
    {"SelectionSwapsBeforeTheEndBecomesTheLength", "hello world", false, nothing, selecting(3, -1), "hello world", 0, 0,
     3},
    {"SelectionIsClampedToTheText", "hello", false, nothing, selecting(2, 99), "hello", 0, 2, 5},
    {"CtrlASelectsEverything", "hello", false, nothing, pressing(Fw::KeyA, Fw::KeyboardCtrlModifier), "hello", 0, 0, 5},
    {"ShiftLeftSelectsFromTheCursor", "hello", false, cursorAt(5), pressing(Fw::KeyLeft, Fw::KeyboardShiftModifier), "hello",
     4, 4, 5},
    {"ShiftLeftWithShiftNavigationMovesWithoutSelecting", "hello",
     false,
     [](UITextEdit& e) {
         // In this mode Shift with an arrow moves the cursor, here from 5 to 4, and selects
         // nothing; the plain arrows are left to the parent.
         e.setShiftNavigation(true);
         e.setCursorPos(5);
     }, pressing(Fw::KeyLeft, Fw::KeyboardShiftModifier), "hello",
     4, 0, 0},
    {"TypingWithinTheMaximumLengthInserts", "abcd", false, limitedTo(5, 4), typing("e"), "abcde", 5, 0, 0},
    {"PastingPastTheMaximumLengthInsertsNothing", "abcd", false, limitedTo(5, 4), pasting("ef"), "abcd", 4, 0, 0},
    {"PastingOverASelectionCountsTheTextWithoutIt", "abcd", false,
     [](UITextEdit& e) {
         // Without the selected "bc" two bytes remain, and "xyz" makes five, just within the
         // limit. Counting the selection as well would give seven and refuse the paste.
         e.setMaxLength(5);
         e.setSelection(1, 3);
     },
     pasting("xyz"), "axyzd", 4, 0, 0},
    {"PastingABytePastTheValidCharactersInsertsNothing", "", false, digitsOnly, pasting("12a"), "", 0, 0, 0},
    {"TypingAValidCharacterInserts", "", false, digitsOnly, typing("7"), "7", 1, 0, 0},
    {"TypingAtTheStartInsertsThere", "bc", false, cursorAt(0), typing("a"), "abc", 1, 0, 0},
    {"ASingleLinePasteTurnsLineBreaksIntoSpaces", "", false, nothing, pasting("a\nb"), "a b", 3, 0, 0},
    {"AMultiLinePasteKeepsLineBreaks", "", true, nothing, pasting("a\nb"), "a\nb", 3, 0, 0},
    {"APastedTabIsFourSpaces", "", false, nothing, pasting("x\ty"), "x    y", 6, 0, 0},
    {"ACarriageReturnNeverReachesTheText", "", true, nothing, pasting("a\r\nb\r"), "a\nb", 3, 0, 0},
    {"EnterBreaksAMultiLineText", "ab", true, cursorAt(1), pressing(Fw::KeyEnter), "a\nb", 2, 0, 0},
    {"EnterLeavesASingleLineText", "ab", false, cursorAt(1), pressing(Fw::KeyEnter), "ab", 1, 0, 0},
    {"RightAtTheEndWrapsToTheStart", "abc", false, cursorAt(3), pressing(Fw::KeyRight), "abc", 0, 0, 0},
    {"LeftAtTheStartWrapsToTheEnd", "abc", false, cursorAt(0), pressing(Fw::KeyLeft), "abc", 3, 0, 0},
    {"UpLandsOnTheSameColumn", ThreeLines, true, cursorAt(6), pressing(Fw::KeyUp), ThreeLines, 2, 0, 0},
    {"DownToAShorterLineStopsBeforeItsLastGlyph", ThreeLines, true, cursorAt(6), pressing(Fw::KeyDown), ThreeLines, 11,
     0, 0},
    {"UpFromTheFirstLineGoesToTheStart", ThreeLines, true, cursorAt(2), pressing(Fw::KeyUp), ThreeLines, 0, 0, 0},
    {"DownFromTheLastLineGoesToTheEnd", ThreeLines, true, cursorAt(10), pressing(Fw::KeyDown), ThreeLines, 12, 0, 0},
    {"ShiftDownSelectsToTheLineBelow", ThreeLines, true, cursorAt(6), pressing(Fw::KeyDown, Fw::KeyboardShiftModifier),
     ThreeLines, 11, 6, 11},
    {"HomeGoesToTheLineStart", ThreeLines, true, cursorAt(6), pressing(Fw::KeyHome), ThreeLines, 4, 0, 0},
    {"EndGoesToTheLineEnd", ThreeLines, true, cursorAt(6), pressing(Fw::KeyEnd), ThreeLines, 9, 0, 0},
    {"ShiftHomeSelectsToTheLineStart", ThreeLines, true, cursorAt(6),
     pressing(Fw::KeyHome, Fw::KeyboardShiftModifier), ThreeLines, 4, 4, 6},
    {"DoubleClickOnSpacesSelectsTheRun", "ab   cd", false, nothing,
     [](UITextEdit& e) { e.onDoubleClick(Point(10, 5)); }, "ab   cd", 5, 2, 5},
    {"DoubleClickOnAWordTakesUnderscoresAndDigits", "a_b1 x", false, nothing,
     [](UITextEdit& e) { e.onDoubleClick(Point(1, 5)); }, "a_b1 x", 4, 0, 4},
    {"DoubleClickOnPunctuationTakesItsRun", "x--y", false, nothing,
     [](UITextEdit& e) { e.onDoubleClick(Point(5, 5)); }, "x--y", 3, 1, 3},
};

class EditingCases : public TextEditTest, public testing::WithParamInterface<EditCase> {};

// The expected cursor matters even where the action only selects: setSelection leaves it where it
// was, at 0 in those rows.
TEST_P(EditingCases, GiveTheTextCursorAndSelection)
{
    const EditCase& c = GetParam();
    const auto edit = editor(c.text, c.multiline);
    c.setUp(*edit);
    c.action(*edit);
    EXPECT_EQ(edit->getText(), c.expectedText);
    EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
    EXPECT_EQ(edit->getSelectionStart(), c.selectionStart);
    EXPECT_EQ(edit->getSelectionEnd(), c.selectionEnd);
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique; gtest stops the program at start-up otherwise.
INSTANTIATE_TEST_SUITE_P(TextEdit, EditingCases, testing::ValuesIn(EditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A result of false means the editor did not take the key. Refused here are Ctrl and Shift
// together with an arrow, Ctrl+A on an empty text, Up in a single line, Tab and a plain arrow
// under shift navigation, and edits to a read-only field.
TEST_F(TextEditTest, KeysWhoseConditionsFailAreLeftToTheParent)
{
    const auto edit = editor("hello");
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyLeft, Fw::KeyboardCtrlModifier | Fw::KeyboardShiftModifier, 0));
    EXPECT_FALSE(editor("")->onKeyPress(Fw::KeyA, Fw::KeyboardCtrlModifier, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyUp, Fw::KeyboardNoModifier, 0));
    edit->setShiftNavigation(true);
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyTab, Fw::KeyboardNoModifier, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyRight, Fw::KeyboardNoModifier, 0));
    edit->setEditable(false);
    EXPECT_FALSE(edit->onKeyText("x"));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyBackspace, Fw::KeyboardNoModifier, 0));
    EXPECT_EQ(edit->getText(), "hello");
}

TEST_F(TextEditTest, TabMovesTheFocusOnAndPutsTheCursorAtTheEndOfTheNextField)
{
    auto parent = std::make_shared<UIWidget>();
    parent->setRect(Rect(0, 0, 200, 100));
    const auto first = editor("first");
    const auto second = editor("second");
    parent->addChild(first);
    parent->addChild(second);
    first->focus();
    first->setSelection(0, 2);
    // Puts the cursor away from the end, so that the 6 expected below, the length of "second", can
    // only come from the focus change.
    second->setCursorPos(0);

    EXPECT_TRUE(first->onKeyPress(Fw::KeyTab, Fw::KeyboardNoModifier, 0));
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(second->getCursorPos(), 6) << "a keyboard focus puts the cursor at the end";
    EXPECT_FALSE(first->hasSelection());

    second->selectAll();
    // Shift+Tab walks the fields the other way, back to the first.
    EXPECT_TRUE(second->onKeyPress(Fw::KeyTab, Fw::KeyboardShiftModifier, 0));
    EXPECT_TRUE(first->isFocused());
    EXPECT_FALSE(second->hasSelection()) << "losing the focus clears the selection";
}

TEST_F(TextEditTest, AWrappedTextKeepsItsBytesAndTheColumnAcrossLines)
{
    // Wrapped at 20 pixels into "aaaa ", "bb " and "bbbbb": the breaks are
    // the display's only, the text keeps its bytes.
    const auto edit = editor("aaaa bb bbbbb", true);
    // Wrapping is turned on before the width shrinks to 20, which holds five glyphs of 4 pixels.
    edit->setTextWrap(true);
    edit->setRect(Rect(0, 0, 20, 100));
    edit->updateText();
    EXPECT_EQ(edit->getText(), "aaaa bb bbbbb");
    // The display has two bytes the text lacks, so positions differ after the first break: the
    // space after "bb" is byte 7 of the text but byte 8 of the display.
    ASSERT_EQ(edit->getDisplayedText(), "aaaa \nbb \nbbbbb");
    // Before the last "a" (x 12), down to the short line: before its last
    // glyph, the space; down again: the remembered column.
    edit->setCursorPos(3);
    edit->moveCursorVertically(false);
    EXPECT_EQ(edit->getCursorPos(), 7);
    // Position 7 stands at x 8, and taking the column from there would lead to 10. The x of 12
    // from the first line is still remembered and leads to 8 + 3 = 11.
    edit->moveCursorVertically(false);
    EXPECT_EQ(edit->getCursorPos(), 11);
    // Right of a wrapped line's glyphs: its last text position before the break.
    EXPECT_EQ(edit->getTextPos(Point(19, 5)), 4);

    // wrapText makes the breaks the text's own.
    edit->wrapText();
    EXPECT_EQ(edit->getText(), "aaaa \nbb \nbbbbb");
    EXPECT_EQ(edit->getDisplayedText(), edit->getText());
}

TEST_F(TextEditTest, CutGivesTheSelectionAndLeavesTheRest)
{
    const auto edit = editor("hello");
    // Covers bytes 1 and 2, "el"; the cursor then falls to where the selection began.
    edit->setSelection(1, 3);
    EXPECT_EQ(edit->cut(), "el");
    EXPECT_EQ(edit->getText(), "hlo");
    EXPECT_EQ(edit->getCursorPos(), 1);
    EXPECT_FALSE(edit->hasSelection());
    // Nothing selected: nothing copied, the byte before the cursor goes.
    EXPECT_EQ(edit->copy(), "");
    EXPECT_EQ(edit->cut(), "");
    EXPECT_EQ(edit->getText(), "lo");
}

TEST_F(TextEditTest, AHiddenTextShowsAStarPerByteAndNeverCopies)
{
    // Seven bytes for six letters: \xc3 and \xa4 form one letter but count as two, hence seven
    // stars.
    const auto edit = editor("p\xc3\xa4ss w");
    edit->setTextHidden(true);
    EXPECT_EQ(edit->getDisplayedText(), "*******");
    // The cursor after the space stands after its star.
    edit->setCursorPos(6);
    EXPECT_EQ(edit->displayedCursorPos(), 6);
    edit->selectAll();
    EXPECT_EQ(edit->copy(), "");
    // A hidden text is not handed out, but the cut still removes what was selected.
    EXPECT_EQ(edit->cut(), "");
    EXPECT_EQ(edit->getText(), "");
}

TEST_F(TextEditTest, APointFindsTheTextPositionUnderIt)
{
    const auto edit = editor(ThreeLines, true);
    // Horizontally the nearer edge of a glyph counts: "b" covers x 4..7, so 5 and 6 give position
    // 1 and 7 gives 2. Right of a line's glyphs is the end of that line, before its break: 3 for
    // the first, 9 for the second. A point above the text gives 0 whatever its x, and one below
    // gives the length, 12.
    struct Case
    {
        Point point;
        int pos;
    };
    // Lines at y 0-9, 10-19, 20-29; glyphs 4 wide from x 0.
    for (const Case& c : {Case{{5, -5}, 0}, Case{{1, 5}, 0}, Case{{5, 5}, 1}, Case{{6, 5}, 1}, Case{{7, 5}, 2}, Case{{0, 15}, 4},
                          Case{{30, 5}, 3}, Case{{100, 15}, 9}, Case{{100, 25}, 12}, Case{{5, 50}, 12}})
        EXPECT_EQ(edit->getTextPos(c.point), c.pos) << c.point.x << "," << c.point.y;
}

TEST_F(TextEditTest, TypingPastTheRightEdgeScrollsAndTellsTheArea)
{
    const auto edit = std::make_shared<AreaEdit>();
    edit->setFont("fixed");
    edit->setRect(Rect(0, 0, 40, 10));
    edit->appendText("0123456789");
    // Forty pixels of text end at x 40, one past the area.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(1, 0));
    // Scrolled by 1, the first glyph would cover -1..2, and only 0..2 of it is in the area.
    EXPECT_EQ(edit->getGlyphRecords()[0].first, Rect::fromEdges(0, 0, 2, 9)) << "cut on the left";
    // The last glyph ends at x 38, which leaves column 39 for the cursor.
    EXPECT_EQ(edit->getGlyphRecords()[9].first, Rect(35, 0, 4, 10));
    EXPECT_EQ(edit->areas, "1 40;");

    // Storing an offset tells nothing by itself; the layout moving it back does.
    edit->areas.clear();
    edit->setTextVirtualOffset(Point(0, 0));
    edit->setText("ab");
    EXPECT_EQ(edit->areas, "");
    // An offset of 5 cannot stay, as "ab" is 8 pixels wide in an area of 40. The layout brings it
    // back to 0 and reports that; the total of 40 in the record is the editor's width, not the
    // text's.
    edit->setTextVirtualOffset(Point(5, 0));
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0)) << "the text fits";
    EXPECT_EQ(edit->areas, "0 40;");
}

TEST_F(TextEditTest, AMultiLineTextScrollsToTheCursorLineAndBack)
{
    // One line shows at a time; lines stand 10 pixels apart.
    const auto edit = editor("", true);
    edit->setRect(Rect(0, 0, 40, 10));
    edit->appendText("ab\ncd\nef");
    // Appending takes the cursor along to the end, position 8 on the third line. That line starts
    // at y 20, so the view moves down by 20.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 20));
    // Records are indexed by byte, line breaks included, so 6 is the "e" that starts the third
    // line.
    EXPECT_EQ(edit->getGlyphRecords()[6].first, Rect(0, 0, 4, 10)) << "the last line on top";
    EXPECT_FALSE(edit->getGlyphRecords()[0].first.isValid()) << "the first line scrolled away";
    // Up twice from the end through lines out of view keeps the column:
    // before each line's last glyph.
    press(*edit, Fw::KeyUp);
    // Position 8 stands at x 8, just right of "d" at 4..7, so Up stops before "d", at 4.
    EXPECT_EQ(edit->getCursorPos(), 4);
    press(*edit, Fw::KeyUp);
    EXPECT_EQ(edit->getCursorPos(), 1);
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
    EXPECT_TRUE(edit->isCursorInView());
    // Without auto-scroll the view stays and the cursor leaves it.
    edit->setAutoScroll(false);
    // The cursor goes to the second line, at y 10, while the 10-pixel view still shows only the
    // first.
    press(*edit, Fw::KeyDown);
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
    EXPECT_FALSE(edit->isCursorInView());
}

TEST_F(TextEditTest, StyleKeysSetTheEditor)
{
    const auto edit = std::make_shared<UITextEdit>();
    edit->setRect(Rect(0, 0, 200, 100));
    edit->applyStyle(style("S\n  text: hello\n  multiline: true\n  text-align: center\n  max-length: 12\n"
                           "  text-hidden: true\n  editable: false\n  selection: 1 3\n"
                           "  selection-color: #ff0000\n  placeholder: Name\n  placeholder-align: right\n"));
    EXPECT_EQ(edit->getText(), "hello");
    // The style leaves the cursor at the end of its text, and setting the selection does not move
    // it.
    EXPECT_EQ(edit->getCursorPos(), 5);
    EXPECT_TRUE(edit->isMultiline());
    EXPECT_TRUE(edit->isTextHidden());
    EXPECT_FALSE(edit->isEditable());
    EXPECT_EQ(edit->getMaxLength(), 12u);
    EXPECT_EQ(edit->getDisplayedText(), "*****");
    // A multi-line text is laid out from the top; the selection survives.
    EXPECT_EQ(edit->getTextAlign(), Fw::AlignTop | Fw::AlignHorizontalCenter);
    EXPECT_EQ(edit->getSelectionStart(), 1);
    EXPECT_EQ(edit->getSelectionEnd(), 3);
    EXPECT_EQ(edit->getSelectionColor(), Color(255, 0, 0));
    EXPECT_EQ(edit->getPlaceholder(), "Name");
    // The placeholder keeps its vertical centre: "right" gives right and centred, while the text's
    // own "center" has become top and centred, because a multi-line text starts at the top.
    EXPECT_EQ(edit->getPlaceholderAlign(), Fw::AlignRightCenter);
}

TEST_F(TextEditTest, AnySequenceOfEditsKeepsTheCursorAndSelectionInTheText)
{
    // Seeded, so a failure repeats: keys, typing, pastes, clicks, selections
    // and the display's flags in any order, on a wrapped multi-line text.
    std::mt19937 random(24);
    const auto edit = editor("", true);
    // Narrow and low enough that a few words wrap and scroll: seven glyphs fit across, and two and
    // a half lines down.
    edit->setRect(Rect(0, 0, 30, 25));
    edit->setTextWrap(true);
    const Fw::Key keys[] = {Fw::KeyBackspace, Fw::KeyDelete, Fw::KeyEnter, Fw::KeyHome, Fw::KeyEnd, Fw::KeyUp,
                            Fw::KeyDown, Fw::KeyLeft, Fw::KeyRight, Fw::KeyA, Fw::KeyX, Fw::KeyTab};
    const int modifiers[] = {Fw::KeyboardNoModifier, Fw::KeyboardCtrlModifier, Fw::KeyboardShiftModifier};
    const std::string pastes[] = {"ab cd", "\t", "x\ny\r", "\xc3\xa4\xc3\xb6", "  ", "-", "longword"};
    for (int step = 0; step < 3000; ++step) {
        const int length = static_cast<int>(edit->getText().size());
        // Keys take two of the eight numbers and the other actions one each, with 7 falling to the
        // default.
        switch (random() % 8) {
        case 0:
        case 1:
            edit->onKeyPress(keys[random() % std::size(keys)], modifiers[random() % std::size(modifiers)], 0);
            break;
        case 2:
            edit->onKeyText(std::string(1, static_cast<char>('a' + random() % 3)));
            break;
        case 3:
            edit->paste(pastes[random() % std::size(pastes)]);
            break;
        case 4:
            // Gives -5 to 34 in both directions, so presses also land outside the editor on all
            // sides. The cast comes before the subtraction, as the random numbers are unsigned.
            edit->onMousePress(Point(static_cast<int>(random() % 40) - 5, static_cast<int>(random() % 40) - 5),
                               Fw::MouseLeftButton);
            break;
        case 5:
            edit->onDoubleClick(Point(static_cast<int>(random() % 40), static_cast<int>(random() % 30)));
            break;
        case 6:
            // Both ends run from -1 to one past the length, in either order, so swapping, clamping
            // and the special -1 are all reached. The added 3 also keeps the divisor above zero
            // for an empty text.
            edit->setSelection(static_cast<int>(random() % (length + 3)) - 1, static_cast<int>(random() % (length + 3)) - 1);
            break;
        default:
            // One time in four the stars go on or off; otherwise an offset is stored without
            // regard to what the text allows, which the layout has to cope with.
            if (random() % 4 == 0)
                edit->setTextHidden(!edit->isTextHidden());
            else
                edit->setTextVirtualOffset(Point(static_cast<int>(random() % 20), static_cast<int>(random() % 20)));
            break;
        }
        // Measured again, because the step may have changed the text since length was taken.
        const int now = static_cast<int>(edit->getText().size());
        ASSERT_GE(edit->getCursorPos(), 0) << "step " << step;
        ASSERT_LE(edit->getCursorPos(), now) << "step " << step;
        ASSERT_LE(0, edit->getSelectionStart()) << "step " << step;
        ASSERT_LE(edit->getSelectionStart(), edit->getSelectionEnd()) << "step " << step;
        ASSERT_LE(edit->getSelectionEnd(), now) << "step " << step;
        // Compared with the displayed text and not with now, since wrapping adds breaks that the
        // text does not have.
        ASSERT_LE(edit->displayedCursorPos(), static_cast<int>(edit->getDisplayedText().size())) << "step " << step;
        // Long texts start again, so the wrapping keeps being exercised.
        if (now > 60)
            edit->setText("");
    }
}

// An editor that fits its text resizes while it lays the text out, which
// runs its layout's handler: one that sets a shorter text leaves the
// shorter text laid out, every glyph where the font puts it.
TEST_F(TextEditTest, AHandlerThatShortensTheTextWhileItIsLaidOutLeavesTheShortTextLaidOut)
{
    const auto edit = std::make_shared<LayoutHandlerEdit>();
    edit->setFont("fixed");
    edit->setRect(Rect(0, 0, 200, 100));
    edit->addChild(std::make_shared<UIWidget>());
    edit->setText("q");
    edit->setTextAutoResize(true);
    // Set after the preparation above, so the first text and the switch to auto-resize do not run
    // it.
    edit->onLayout = [edit] { edit->setText("ab"); };
    // The resize for 300 glyphs runs the handler, which puts in two. Control then returns into a
    // layout begun for a text 298 bytes longer, and nothing measured for that text may be written
    // over the new one.
    edit->setText(std::string(300, 'x'));

    EXPECT_EQ(edit->getText(), "ab");
    EXPECT_EQ(edit->getDisplayedText(), "ab");
    // Two glyphs of 4 pixels, not the 1200 that the long text would take.
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 8, 10));
    EXPECT_EQ(edit->getTextPos(Point(5, 5)), 1);
    EXPECT_EQ(edit->getTextPos(Point(7, 5)), 2);
    // Runs what was put off during the layout; the size has to hold after that as well.
    g_dispatcher.poll();
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 8, 10));
}

// An editor that fits its text keeps the cursor's column when the text
// is empty, and grows again with the next text.
TEST_F(TextEditTest, AnAutoResizingEditorKeepsTheCursorColumnWhenEmptyAndGrowsAgain)
{
    const auto edit = editor("ab");
    edit->setTextAutoResize(true);
    // Turning the option on is enough to shrink the editor from 200 × 100 to its text.
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 8, 10));
    edit->setText("");
    // One column for the cursor and the height of one line remain, where the text alone would give
    // a width of 0.
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 1, 10));
    // Starts from a width of 1, which must not limit the new text: three glyphs need 12.
    edit->setText("abc");
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 12, 10));
    g_dispatcher.poll();
    EXPECT_EQ(edit->getRect(), Rect(0, 0, 12, 10));
}

} // namespace

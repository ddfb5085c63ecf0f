/*
 * Makes the text edit widget a Lua class derived from UIWidget and fills it with rows for the
 * cursor, selection, editing and limits. Nearly all rows hand the binder a member pointer, so a
 * script call passes its arguments straight to UITextEdit. The exceptions are create, which builds
 * a new shared object, and setCursorPos, which reshapes the argument list.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "ui/uitextedit.h"

void luaapi::registerUiTextEditLuaClass()
{
    g_lua.registerClass<UITextEdit, UIWidget>();
    // A member pointer carries no default arguments, so a default added in UITextEdit does not
    // reach Lua by itself. A method that gains an overload needs a cast or a lambda here, since
    // its plain address becomes ambiguous. The lambda in setCursorPos shows the way to fix one
    // parameter and expose the others.
    g_lua.bindClassFunctions<UITextEdit>({
        {"create", [] { return std::make_shared<UITextEdit>(); }},
        // (pos, keepInView): the second scrolls the cursor into view; the
        // remembered column of vertical moves is forgotten.
        {"setCursorPos",
         [](const std::shared_ptr<UITextEdit>& edit, int pos, bool keepInView) {
             // A null edit makes the call do nothing. The middle parameter is not offered to
             // scripts: setCursorPos(5, true) in Lua becomes setCursorPos(5, false, true) here.
             if (edit)
                 edit->setCursorPos(pos, false, keepInView);
         }},
        {"setSelection", &UITextEdit::setSelection},
        {"setCursorVisible", &UITextEdit::setCursorVisible},
        {"setChangeCursorImage", &UITextEdit::setChangeCursorImage},
        {"setTextHidden", &UITextEdit::setTextHidden},
        {"setValidCharacters", &UITextEdit::setValidCharacters},
        {"setShiftNavigation", &UITextEdit::setShiftNavigation},
        {"setMultiline", &UITextEdit::setMultiline},
        {"setEditable", &UITextEdit::setEditable},
        {"setSelectable", &UITextEdit::setSelectable},
        {"setSelectionColor", &UITextEdit::setSelectionColor},
        {"setSelectionBackgroundColor", &UITextEdit::setSelectionBackgroundColor},
        {"setMaxLength", &UITextEdit::setMaxLength},
        {"setTextVirtualOffset", &UITextEdit::setTextVirtualOffset},
        {"getTextVirtualOffset", &UITextEdit::getTextVirtualOffset},
        {"getTextVirtualSize", &UITextEdit::getTextVirtualSize},
        {"getTextTotalSize", &UITextEdit::getTextTotalSize},
        {"moveCursorHorizontally", &UITextEdit::moveCursorHorizontally},
        {"moveCursorVertically", &UITextEdit::moveCursorVertically},
        {"appendText", &UITextEdit::appendText},
        {"wrapText", &UITextEdit::wrapText},
        {"removeCharacter", &UITextEdit::removeCharacter},
        {"blinkCursor", &UITextEdit::blinkCursor},
        {"del", &UITextEdit::del},
        {"paste", &UITextEdit::paste},
        {"copy", &UITextEdit::copy},
        {"cut", &UITextEdit::cut},
        {"selectAll", &UITextEdit::selectAll},
        {"clearSelection", &UITextEdit::clearSelection},
        {"getDisplayedText", &UITextEdit::getDisplayedText},
        {"getSelection", &UITextEdit::getSelection},
        {"getTextPos", &UITextEdit::getTextPos},
        {"getCursorPos", &UITextEdit::getCursorPos},
        {"getMaxLength", &UITextEdit::getMaxLength},
        {"getSelectionStart", &UITextEdit::getSelectionStart},
        {"getSelectionEnd", &UITextEdit::getSelectionEnd},
        {"getSelectionColor", &UITextEdit::getSelectionColor},
        {"getSelectionBackgroundColor", &UITextEdit::getSelectionBackgroundColor},
        {"hasSelection", &UITextEdit::hasSelection},
        {"isEditable", &UITextEdit::isEditable},
        {"isSelectable", &UITextEdit::isSelectable},
        {"isCursorVisible", &UITextEdit::isCursorVisible},
        {"isChangingCursorImage", &UITextEdit::isChangingCursorImage},
        {"isTextHidden", &UITextEdit::isTextHidden},
        {"isShiftNavigation", &UITextEdit::isShiftNavigation},
        {"isMultiline", &UITextEdit::isMultiline},
    });
}

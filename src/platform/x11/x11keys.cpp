/*
 * Translates X key symbols to the program's key codes in two steps: buildKeyMap makes the table
 * once, and translateKey picks which of a key's two symbols to look up in it. Symbols that are not
 * in the table, digits typed on the keypad and the Ctrl, Shift and Alt keys come out as
 * KeyUnknown.
 */
#include "platform/x11/x11keys.h"

#include <X11/keysym.h>

namespace x11keys {

KeyMap buildKeyMap()
{
    KeyMap map{
        {XK_Escape, Fw::KeyEscape}, {XK_Tab, Fw::KeyTab}, {XK_ISO_Left_Tab, Fw::KeyTab},
        {XK_BackSpace, Fw::KeyBackspace}, {XK_Return, Fw::KeyEnter}, {XK_KP_Enter, Fw::KeyEnter},
        {XK_Insert, Fw::KeyInsert}, {XK_Delete, Fw::KeyDelete}, {XK_KP_Delete, Fw::KeyDelete},
        {XK_Pause, Fw::KeyPause}, {XK_Print, Fw::KeyPrintScreen},
        {XK_Home, Fw::KeyHome}, {XK_End, Fw::KeyEnd}, {XK_Prior, Fw::KeyPageUp}, {XK_Next, Fw::KeyPageDown},
        {XK_Up, Fw::KeyUp}, {XK_Down, Fw::KeyDown}, {XK_Left, Fw::KeyLeft}, {XK_Right, Fw::KeyRight},
        {XK_Num_Lock, Fw::KeyNumLock}, {XK_Scroll_Lock, Fw::KeyScrollLock}, {XK_Caps_Lock, Fw::KeyCapsLock},
        {XK_Control_L, Fw::KeyCtrl}, {XK_Control_R, Fw::KeyCtrl},
        {XK_Shift_L, Fw::KeyShift}, {XK_Shift_R, Fw::KeyShift},
        {XK_Alt_L, Fw::KeyAlt}, {XK_Alt_R, Fw::KeyAlt},
        {XK_Super_L, Fw::KeyMeta}, {XK_Super_R, Fw::KeyMeta}, {XK_Menu, Fw::KeyMenu},
        {XK_space, Fw::KeySpace}, {XK_apostrophe, Fw::KeyApostrophe}, {XK_comma, Fw::KeyComma},
        {XK_minus, Fw::KeyMinus}, {XK_period, Fw::KeyPeriod}, {XK_slash, Fw::KeySlash},
        {XK_semicolon, Fw::KeySemicolon}, {XK_equal, Fw::KeyEqual},
        {XK_bracketleft, Fw::KeyLeftBracket}, {XK_backslash, Fw::KeyBackslash},
        {XK_bracketright, Fw::KeyRightBracket}, {XK_grave, Fw::KeyGrave},
        {XK_F1, Fw::KeyF1}, {XK_F2, Fw::KeyF2}, {XK_F3, Fw::KeyF3}, {XK_F4, Fw::KeyF4}, {XK_F5, Fw::KeyF5},
        {XK_F6, Fw::KeyF6}, {XK_F7, Fw::KeyF7}, {XK_F8, Fw::KeyF8}, {XK_F9, Fw::KeyF9},
        {XK_F10, Fw::KeyF10}, {XK_F11, Fw::KeyF11}, {XK_F12, Fw::KeyF12},
        // The keypad as it reads with Num Lock off.
        {XK_KP_Insert, Fw::KeyNumpad0}, {XK_KP_End, Fw::KeyNumpad1}, {XK_KP_Down, Fw::KeyNumpad2},
        {XK_KP_Next, Fw::KeyNumpad3}, {XK_KP_Left, Fw::KeyNumpad4}, {XK_KP_Begin, Fw::KeyNumpad5},
        {XK_KP_Right, Fw::KeyNumpad6}, {XK_KP_Home, Fw::KeyNumpad7}, {XK_KP_Up, Fw::KeyNumpad8},
        {XK_KP_Prior, Fw::KeyNumpad9},
    };
    // Counts on Fw::Key0 and the nine codes after it being consecutive, as the X digit symbols
    // are: i = 2 pairs XK_2 with Key0 + 2.
    for (int i = 0; i < 10; ++i)
        map.emplace(XK_0 + i, static_cast<Fw::Key>(Fw::Key0 + i));
    // Lower case suffices because letters are looked up by their unshifted symbol. The codes from
    // Fw::KeyA on must be consecutive too.
    for (int i = 0; i < 26; ++i)
        map.emplace(XK_a + i, static_cast<Fw::Key>(Fw::KeyA + i));
    return map;
}

Fw::Key translateKey(const KeyMap& keyMap, unsigned long baseSym, unsigned long lookedUpSym)
{
    // Keypad keys follow Num Lock (and Shift, which inverts it): only the
    // cursor meanings are keys, the digits arrive as text alone.
    const bool keypad = baseSym >= XK_KP_Space && baseSym <= XK_KP_9;
    // Other keys use the unshifted symbol, so Shift with the 1 key still looks up XK_1, not
    // XK_exclam. The keypad 7 key looks up XK_KP_Home with Num Lock off and gives KeyNumpad7; with
    // Num Lock on it has XK_KP_7 and is rejected below.
    const unsigned long sym = keypad ? lookedUpSym : baseSym;
    if ((sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Separator || sym == XK_KP_Decimal)
        return Fw::KeyUnknown;

    // Keypad operators such as XK_KP_Add have no entry and end here as unknown.
    const auto it = keyMap.find(sym);
    if (it == keyMap.end())
        return Fw::KeyUnknown;
    // Modifier keys are seen only through the keyboard modifiers.
    if (it->second == Fw::KeyCtrl || it->second == Fw::KeyShift || it->second == Fw::KeyAlt)
        return Fw::KeyUnknown;
    return it->second;
}

} // namespace x11keys

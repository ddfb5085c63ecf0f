#pragma once

#include <cstdint>
#include <string>

#include "stdext/geometry.h"

// Framework enumerations of the window's input. Lua modules compare these
// values as numbers, so they never change.
namespace Fw
{
    enum Key : uint8_t
    {
        KeyUnknown = 0,
        KeyEscape = 1,
        KeyTab = 2,
        KeyBackspace = 3,
        KeyEnter = 5,
        KeyInsert = 6,
        KeyDelete = 7,
        KeyPause = 8,
        KeyPrintScreen = 9,
        KeyHome = 10,
        KeyEnd = 11,
        KeyPageUp = 12,
        KeyPageDown = 13,
        KeyUp = 14,
        KeyDown = 15,
        KeyLeft = 16,
        KeyRight = 17,
        KeyNumLock = 18,
        KeyScrollLock = 19,
        KeyCapsLock = 20,
        KeyCtrl = 21,
        KeyShift = 22,
        KeyAlt = 23,
        KeyMeta = 25,
        KeyMenu = 26,
        KeySpace = 32,
        KeyApostrophe = 39,
        KeyComma = 44,
        KeyMinus = 45,
        KeyPeriod = 46,
        KeySlash = 47,
        Key0 = 48, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
        KeySemicolon = 59,
        KeyEqual = 61,
        KeyA = 65, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
        KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
        KeyLeftBracket = 91,
        KeyBackslash = 92,
        KeyRightBracket = 93,
        KeyGrave = 96,
        KeyF1 = 128, KeyF2, KeyF3, KeyF4, KeyF5,
        // 133 is never produced.
        KeyF6 = 134, KeyF7, KeyF8, KeyF9, KeyF10, KeyF11, KeyF12,
        KeyNumpad0 = 141, KeyNumpad1, KeyNumpad2, KeyNumpad3, KeyNumpad4,
        KeyNumpad5, KeyNumpad6, KeyNumpad7, KeyNumpad8, KeyNumpad9,
        KeyLast = KeyNumpad9
    };

    enum MouseButton : uint8_t
    {
        MouseNoButton = 0,
        MouseLeftButton = 1,
        MouseRightButton = 2,
        MouseMidButton = 3,
        MouseXButton1 = 4,
        MouseXButton2 = 5
    };

    enum MouseWheelDirection : uint8_t
    {
        MouseNoWheel = 0,
        MouseWheelUp = 1,
        MouseWheelDown = 2
    };

    enum KeyboardModifier : uint32_t
    {
        KeyboardNoModifier = 0,
        KeyboardCtrlModifier = 1,
        KeyboardAltModifier = 2,
        KeyboardShiftModifier = 4
    };

    enum InputEventType : uint8_t
    {
        NoInputEvent = 0,
        KeyTextInputEvent = 1,
        KeyDownInputEvent = 2,
        KeyPressInputEvent = 3,
        KeyUpInputEvent = 4,
        MousePressInputEvent = 5,
        MouseReleaseInputEvent = 6,
        MouseMoveInputEvent = 7,
        MouseWheelInputEvent = 8
    };
}

// One keyboard or mouse event of the window. The window reuses a single
// instance; receivers that keep it copy it.
struct InputEvent
{
    Fw::InputEventType type{Fw::NoInputEvent};
    Fw::MouseWheelDirection wheelDirection{Fw::MouseNoWheel};
    Fw::MouseButton mouseButton{Fw::MouseNoButton};
    Fw::Key keyCode{Fw::KeyUnknown};
    // One Latin-1 byte in a key-text event, empty otherwise.
    std::string keyText;
    uint32_t keyboardModifiers{0};
    // In UI units: window pixels divided by the display density.
    Point mousePos;
    Point mouseMoved;
    // Milliseconds since the key went down; 0 for the first press.
    int autoRepeatTicks{0};

    // Modifiers and position describe the moment, not the event: they stay.
    void reset(Fw::InputEventType eventType = Fw::NoInputEvent)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = Point();
        autoRepeatTicks = 0;
    }
};

#pragma once

#include <unordered_map>

#include "platform/inputevent.h"

namespace x11keys {

using KeyMap = std::unordered_map<unsigned long, Fw::Key>;

// Unshifted key symbols to key codes, keypad cursor keys included.
KeyMap buildKeyMap();

// `baseSym` is the key's unshifted symbol, `lookedUpSym` the one the current
// modifiers and Num Lock select. Keypad digits, and the modifier keys
// themselves, give no key code.
Fw::Key translateKey(const KeyMap& keyMap, unsigned long baseSym, unsigned long lookedUpSym);

} // namespace x11keys

#pragma once

#include <string>

namespace x11 {

// A modal message box with the caption "FATAL ERROR" and an OK button, on
// a connection of its own so that it works from any thread and whatever
// state the main window is in. Returns when the user closes it, or at once
// when no display can be opened.
void showFatalBox(const std::string& latin1Text, unsigned long ownerWindow);

} // namespace x11

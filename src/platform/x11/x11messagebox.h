#pragma once

#include <string>

namespace x11 {

// A modal message box with an OK button, on a connection of its own so that
// it works from any thread and whatever state the main window is in.
// Returns when the user answers it, or at once when no display can be opened.
// A box can be shown: a display is named and this is no CI run, where
// nobody would answer it.
bool messageBoxesAllowed();

void showMessageBox(const std::string& caption, const std::string& latin1Text, unsigned long ownerWindow);

} // namespace x11

#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <X11/Xlib.h>

namespace x11clipboard {

// The CLIPBOARD text as Latin-1 (code points outside it dropped), read on a
// connection of its own so that any thread may ask while the main thread
// polls the window. Empty when there is no owner, on refusal or time-out.
// When `ownWindow` owns the selection, `ownText` answers: asking ourselves
// would wait for our own poll.
std::string read(std::chrono::milliseconds timeout, Window ownWindow, const std::function<std::string()>& ownText);

// Answers another client's request for the text we own.
void serve(Display* display, const XSelectionRequestEvent& request, const std::string& latin1Text);

} // namespace x11clipboard

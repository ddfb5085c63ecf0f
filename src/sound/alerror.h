#pragma once

#include <string>

namespace sound {

// OpenAL's text for an error code. Without a current context OpenAL has no
// text at all; a fixed one stands in so that messages stay readable.
std::string alErrorText(int error);

// Takes and clears the pending error of the current context: 0 when none.
// Without a context every call fails, so this reports an error then too.
int takeAlError();

} // namespace sound

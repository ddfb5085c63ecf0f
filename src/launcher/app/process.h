#pragma once

// Starting other programs without waiting for them, and the launcher's own
// executable as the system names it.

#include <string>
#include <vector>

#include "launcher/updater/error.h"

namespace vask {

// Starts `path` with the arguments (the first is the program's name) in
// the working folder, with this process's environment plus the entries
// ("NAME=value", each replacing one of the same name). A program that
// cannot be started is the failure.
Error startProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& workingFolder,
                   const std::vector<std::string>& environment = {});
// Opens a web address or a folder in the desktop's program for it.
void openWithDesktop(const std::string& target);
// The texts as the array of pointers an exec takes, ending with null; it
// points into `texts`.
std::vector<char*> execArray(std::vector<std::string>& texts);
// The running executable's path with symbolic links resolved, or "".
std::string ownExecutable();

} // namespace vask

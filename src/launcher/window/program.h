#pragma once

#include "launcher/app/launcher.h"

namespace vask {

// The whole program: the command line, the instance lock, the game
// folder, the log, the window and its message loop. Returns the exit code.
int runLauncher(int argc, char** argv, const LauncherSettings& settings);

} // namespace vask

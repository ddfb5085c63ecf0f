/*
 * Fills the launcher's settings from macros and returns runLauncher's result as the exit status.
 */
#include "launcher/window/program.h"

int main(int argc, char** argv)
{
    vask::LauncherSettings settings;
    settings.bases = {VASK_BASE_URLS};
    settings.exeName = VASK_GAME_EXE;
    settings.siteUrl = VASK_SITE_URL;
    return vask::runLauncher(argc, argv, settings);
}

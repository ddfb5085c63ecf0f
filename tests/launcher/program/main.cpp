// The launcher as the tests build it: the same program with the update
// server's bases, the game's executable name and the web site taken from
// the environment the test starts it with.

#include <cstdlib>
#include <sstream>

#include "launcher/window/program.h"

int main(int argc, char** argv)
{
    const auto setting = [](const char* name, const char* fallback) {
        const char* value = std::getenv(name);
        return std::string(value ? value : fallback);
    };
    vask::LauncherSettings settings;
    std::istringstream bases(setting("VASK_TEST_BASES", ""));
    for (std::string base; std::getline(bases, base, ' ');) {
        if (!base.empty())
            settings.bases.push_back(base);
    }
    settings.exeName = setting("VASK_TEST_EXE", "Vask Doriruz");
    settings.siteUrl = setting("VASK_TEST_SITE", "http://127.0.0.1:9/");
    return vask::runLauncher(argc, argv, settings);
}

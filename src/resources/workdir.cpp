#include <string>

#include <physfs.h>

#include "core/logger.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"

bool ResourceManager::discoverWorkDir(const std::string& existentFile)
{
    const std::string baseDir = getBaseDir();
    const std::string candidates[] = {
        g_platform.getCurrentDir(),
        baseDir,
        baseDir + "/game_data/",
        baseDir + "../",
        baseDir + "../share/" + getCompactName() + "/",
    };

    for (const std::string& dir : candidates) {
        if (!PHYSFS_mount(dir.c_str(), nullptr, 0))
            continue;
        if (PHYSFS_exists(existentFile.c_str())) {
            g_logger.debug("Found work dir at '{}'", dir);
            m_workDir = dir;
            return true;
        }
        PHYSFS_unmount(dir.c_str());
    }
    return false;
}

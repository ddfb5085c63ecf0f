/*
 * Finds the data folder by mounting candidates one at a time and looking for a known file in the
 * tree.
 */
#include <string>
#include <vector>

#include <physfs.h>

#include "core/logger.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"

std::vector<std::string> ResourceManager::getWorkDirCandidates() const
{
    const std::string baseDir = getBaseDir();
    return {
        g_platform.getCurrentDir(),
        baseDir,
        baseDir + "/game_data/",
        baseDir + "../",
        baseDir + "../share/" + getCompactName() + "/",
    };
}

bool ResourceManager::discoverWorkDir(const std::string& existentFile)
{
    for (const std::string& dir : getWorkDirCandidates()) {
        if (!PHYSFS_mount(dir.c_str(), nullptr, 0))
            continue;
        if (PHYSFS_exists(existentFile.c_str())) {
            g_logger.debug("Found work dir at '{}'", dir);
            // The mount that matched stays at the front of the search, but is not recorded in
            // m_searchPaths.
            m_workDir = dir;
            return true;
        }
        // Otherwise the rejected folder's files would stay in the tree.
        PHYSFS_unmount(dir.c_str());
    }
    return false;
}

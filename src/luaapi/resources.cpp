/*
 * Exposes the resource manager to Lua as the g_resources table: search paths and the write
 * directory, reading and writing files, checksums, updates and archives. The table holds no logic
 * of its own; each call goes straight to the g_resources object, so paths and failures are handled
 * there.
 */
#include "luaapi/arearegistrations.h"

#include <string>

#include "lua/luabinder.h"
#include "resources/resourcemanager.h"

// One call fills the whole table, and the alias ahead of it exists for a single row,
// writeFileContents.
void luaapi::registerResourcesLuaApi()
{
    using WriteContents = bool (ResourceManager::*)(const std::string&, const std::string&);
    // A plain address of an overloaded member has no single type for the binder to deduce, so
    // writeFileContents is cast to the form that takes two strings and returns bool. The cast also
    // pins that signature: if the parameters or the result of the method change, this row stops
    // compiling and does not silently bind another overload. Any other method here that gains an
    // overload will need the same treatment.
    g_lua.bindSingletonFunctions("g_resources", &g_resources, {
        {"addSearchPath", &ResourceManager::addSearchPath},
        {"setupUserWriteDir", &ResourceManager::setupUserWriteDir},
        {"setWriteDir", &ResourceManager::setWriteDir},
        {"searchAndAddPackages", &ResourceManager::searchAndAddPackages},
        {"removeSearchPath", &ResourceManager::removeSearchPath},
        {"fileExists", &ResourceManager::fileExists},
        {"directoryExists", &ResourceManager::directoryExists},
        {"getRealDir", &ResourceManager::getRealDir},
        {"getWorkDir", &ResourceManager::getWorkDir},
        {"getUserDir", &ResourceManager::getUserDir},
        {"getWriteDir", &ResourceManager::getWriteDir},
        {"getSearchPaths", &ResourceManager::getSearchPaths},
        {"getRealPath", &ResourceManager::getRealPath},
        {"listDirectoryFiles", &ResourceManager::listDirectoryFiles},
        {"getDirectoryFiles", &ResourceManager::getDirectoryFiles},
        {"readFileContents", &ResourceManager::readFileContents},
        {"writeFileContents", static_cast<WriteContents>(&ResourceManager::writeFileContents)},
        {"guessFilePath", &ResourceManager::guessFilePath},
        {"isFileType", &ResourceManager::isFileType},
        {"getFileName", &ResourceManager::getFileName},
        {"getFileTime", &ResourceManager::getFileTime},
        {"makeDir", &ResourceManager::makeDir},
        {"deleteFile", &ResourceManager::deleteFile},
        {"resolvePath", &ResourceManager::resolvePath},
        {"fileChecksum", &ResourceManager::fileChecksum},
        {"filesChecksums", &ResourceManager::filesChecksums},
        {"selfChecksum", &ResourceManager::selfChecksum},
        // Each downloaded file comes with the digest its body must have: the
        // table maps file names to digests.
        {"updateFiles", &ResourceManager::updateFiles},
        {"updateExecutable", &ResourceManager::updateExecutable},
        {"createArchive", &ResourceManager::createArchive},
        {"decompressArchive", &ResourceManager::decompressArchive},
    });
}

/*
 * Gives the program one virtual file tree over real folders and archives, through PhysFS. init has
 * to run before the tree is used, and setWriteDir has to succeed before anything is written.
 * openFile and readFileContents pass names through resolvePath, which makes them start at the
 * root; createFile, makeDir and writeFileContents take them relative to the write directory
 * instead. addSearchPath records in m_searchPaths what it mounts, and removeSearchPath takes it
 * out again.
 */
#include "resources/resourcemanager.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include <physfs.h>

#include "core/appidentity.h"
#include "core/global.h"
#include "core/logger.h"
#include "platform/platform.h"
#include "resources/archivelayer.h"
#include "resources/downloadcache.h"
#include "stdext/atomicfile.h"
#include "stdext/exception.h"
#include "stdext/filename.h"
#include "stdext/string.h"

namespace
{
    Global<ResourceManager> s_resources;
}

constinit ResourceManager& g_resources = s_resources.object;

namespace {

std::string genericPath(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

void ResourceManager::setScriptDirectorySource(ScriptDirectorySource source)
{
    m_scriptDirectorySource = std::move(source);
}

void ResourceManager::setPreDrawingTest(PreDrawingTest test)
{
    m_preDrawingTest = std::move(test);
}

std::string ResourceManager::getOrganizationName() const
{
    return g_appIdentity.getOrganizationName();
}

std::string ResourceManager::getCompactName() const
{
    return g_appIdentity.getCompactName();
}

void ResourceManager::init(const char* argv0)
{
    PHYSFS_init(argv0);
    // PhysFS skips symbolic links unless told otherwise, so linked data folders would not be
    // found.
    PHYSFS_permitSymbolicLinks(1);
    m_executablePath = g_platform.getExecutablePath();
    connectLua();
}

void ResourceManager::terminate()
{
    // The archive layer's deinit crashes when it was never initialised (a
    // start that stopped before the file system, a second terminate).
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    // These mirror what the archive layer has just dropped; left in place, a later setWriteDir
    // would try to unmount a path that is gone.
    m_searchPaths.clear();
    m_writeDir.clear();
    m_writeDirSearchPath.clear();
    m_workDir.clear();
}

std::string ResourceManager::getBaseDir() const
{
    const char* dir = PHYSFS_getBaseDir();
    return dir ? dir : "";
}

std::string ResourceManager::getUserDir() const
{
    // PhysFS 3.0 crashes when asked before it is initialised.
    if (!PHYSFS_isInit())
        return {};
    // PhysFS creates this folder when it is missing and ends the name with a separator, which lets
    // setupUserWriteDir append to it directly.
    const char* dir = PHYSFS_getPrefDir(getOrganizationName().c_str(), getCompactName().c_str());
    return dir ? dir : "";
}

bool ResourceManager::mountInTree(const std::string& path, bool pushFront)
{
    // The last argument asks PhysFS to append, the reverse of pushFront: 0 puts the path ahead of
    // the others. A null mount point means the root.
    return PHYSFS_mount(path.c_str(), nullptr, pushFront ? 0 : 1) != 0;
}

// Tries the path as given, then behind each recorded search path in order, and stops at the first
// that mounts. The two are joined without a separator: entry '/opt/app/' and path 'mods' give
// '/opt/app/mods'. The name that really mounted is recorded, and removeSearchPath needs that one.
bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    stdext::check_file_name(path);
    std::string mounted = path;
    if (!mountInTree(mounted, pushFront)) {
        bool found = false;
        for (const std::string& entry : m_searchPaths) {
            if (mountInTree(entry + path, pushFront)) {
                mounted = entry + path;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    if (pushFront)
        m_searchPaths.push_front(std::move(mounted));
    else
        m_searchPaths.push_back(std::move(mounted));
    return true;
}

// PhysFS decides the result, and refuses while files from that path are open. A path mounted
// without being recorded, as discoverWorkDir does, is unmounted too and has no entry to erase.
bool ResourceManager::removeSearchPath(const std::string& path)
{
    stdext::check_file_name(path);
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    const auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), path);
    if (it != m_searchPaths.end())
        m_searchPaths.erase(it);
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt)
{
    stdext::check_file_name(packageExt);
    // The search entry holding the directory, plus the directory inside it:
    // the entry alone would only find packages at the root of the tree.
    std::string dirInEntry = resolvePath(packagesDir);
    while (!dirInEntry.empty() && dirInEntry.back() == '/')
        dirInEntry.pop_back();
    const std::string realDir = getRealDir(packagesDir) + dirInEntry;

    // The names come sorted and each package is pushed to the front, so the last one is searched
    // first: a file in 'b.zip' hides its namesake in 'a.zip'.
    for (const std::string& name : listDirectoryFiles(packagesDir, false, false, false)) {
        if (!name.ends_with(packageExt))
            continue;
        const std::string package = realDir + "/" + name;
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, resources::lastArchiveError());
    }
}

bool ResourceManager::setWriteDir(const std::string& writeDir, bool)
{
    stdext::check_file_name(writeDir);
    if (!PHYSFS_setWriteDir(writeDir.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", writeDir, resources::lastArchiveError());
        return false;
    }
    // Only a search path this call added goes with the next write directory:
    // a folder that was searched before (the work directory) stays.
    if (!m_writeDirSearchPath.empty())
        removeSearchPath(m_writeDirSearchPath);
    m_writeDirSearchPath.clear();
    m_writeDir = writeDir;
    // Already mounted, so m_writeDirSearchPath stays empty and the next call will not unmount it.
    if (PHYSFS_getMountPoint(writeDir.c_str()))
        return true;
    // Appended, so files of paths already mounted win over same-named ones here. The entry is read
    // back from the deque because addSearchPath may have mounted a longer name.
    if (addSearchPath(writeDir, false))
        m_writeDirSearchPath = m_searchPaths.back();
    else
        g_logger.error("Unable to add write '{}' directory to search path", writeDir);
    return true;
}

bool ResourceManager::setupUserWriteDir(const std::string& appWriteDirName)
{
    stdext::check_file_name(appWriteDirName);
    const std::string userDir = getUserDir();
    const std::string writeDir = userDir + appWriteDirName;
    if (!PHYSFS_setWriteDir(writeDir.c_str())) {
        // PHYSFS_mkdir works inside the current write directory, so the user directory has to take
        // that role before the folder can be made in it. setWriteDir below then switches to the
        // new folder and records it.
        if (!PHYSFS_setWriteDir(userDir.c_str()) || !PHYSFS_mkdir(appWriteDirName.c_str())) {
            g_logger.error("Unable to create write directory '{}': {}", writeDir, resources::lastArchiveError());
            return false;
        }
    }
    return setWriteDir(writeDir, false);
}

// Looks for the prefix anywhere: '/mods/downloads/a' counts as well as '/downloads/a'. A relative
// 'downloads/a' counts only once resolvePath has put a slash before it.
bool ResourceManager::isDownloadPath(std::string_view path)
{
    return path.size() >= DownloadsPrefix.size() && path.find(DownloadsPrefix) != std::string_view::npos;
}

bool ResourceManager::fileExists(const std::string& fileName)
{
    stdext::check_file_name(fileName);
    if (isDownloadPath(fileName))
        return g_downloads.getDownloadedFile(fileName.substr(DownloadsPrefix.size())) != nullptr;
    // PHYSFS_exists is true for directories as well, hence the second test.
    return PHYSFS_exists(resolvePath(fileName).c_str()) && !directoryExists(fileName);
}

bool ResourceManager::isDirectoryInTree(const std::string& virtualPath) const
{
    PHYSFS_Stat stat;
    // stat is filled only when the call succeeds, so the type must be tested second.
    return PHYSFS_stat(virtualPath.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

bool ResourceManager::directoryExists(const std::string& directoryName)
{
    if (directoryName == DownloadsPrefix)
        return true;
    return isDirectoryInTree(resolvePath(directoryName));
}

// Reads from the mounted tree alone; a body in the download cache is reached through
// readFileContents.
FileStreamPtr ResourceManager::openFile(const std::string& fileName)
{
    const std::string fullPath = resolvePath(fileName);
    PHYSFS_File* file = PHYSFS_openRead(fullPath.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", fullPath, resources::lastArchiveError());
    return std::make_shared<FileStream>(fullPath, file, false);
}

// The name is taken relative to the write directory, without the script directory, and an existing
// file is emptied on opening.
FileStreamPtr ResourceManager::createFile(const std::string& fileName)
{
    stdext::check_file_name(fileName);
    PHYSFS_File* file = PHYSFS_openWrite(fileName.c_str());
    if (!file)
        throw stdext::exception("failed to create file '{}': {}", fileName, resources::lastArchiveError());
    return std::make_shared<FileStream>(fileName, file, true);
}

std::string ResourceManager::readFileContents(const std::string& fileName)
{
    const std::string fullPath = resolvePath(fileName);
    if (isDownloadPath(fullPath)) {
        // A file missing from the cache falls through to the mounted tree.
        if (const auto body = g_downloads.getDownloadedFile(fullPath.substr(DownloadsPrefix.size())))
            return *body;
    }

    PHYSFS_File* file = PHYSFS_openRead(fullPath.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", fullPath, resources::lastArchiveError());
    return resources::readWholeFile(file, fullPath);
}

void ResourceManager::readFileStream(const std::string& fileName, std::stringstream& stream)
{
    const std::string contents = readFileContents(fileName);
    // A reused stream may still carry eof or fail flags, and a failed stream would refuse the
    // seek.
    stream.clear();
    stream.str(contents);
    stream.seekg(0, std::ios::beg);
    // Nothing has been read yet, so eof() would be false; setting the flag lets a loop that tests
    // eof() first end at once.
    if (contents.empty())
        stream.setstate(std::ios::eofbit);
}

bool ResourceManager::writeFileContents(const std::string& fileName, const std::string& data)
{
    return writeFileContents(fileName, data.data(), data.size(), false);
}

bool ResourceManager::writeFileContents(const std::string& fileName, const char* data, size_t size, bool createDirectory)
{
    stdext::check_file_name(fileName);
    if (createDirectory) {
        // 'a/b/c.txt' gives 'a/b'; 'c.txt' and '/c.txt' give an empty folder, and nothing is made.
        const size_t slash = fileName.find_last_of("/\\");
        const std::string dir = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
        if (!dir.empty() && !isDirectoryInTree(dir) && !PHYSFS_mkdir(dir.c_str())) {
            g_logger.error("Unable to create write directory '{}': {}", dir, resources::lastArchiveError());
            return false;
        }
    }

    // Written beside the old file and renamed over it: a failed or cut-short
    // save leaves the old file as it was.
    std::string error;
    const std::string path = resources::realWritePath(fileName, error);
    if (!path.empty())
        error = stdext::save_file_atomically(path, std::string_view(data, size));
    if (!error.empty()) {
        g_logger.error("Unable to write file '{}': {}", fileName, error);
        return false;
    }
    return true;
}

// raw takes the path as it stands instead of resolving it. With recursive on, an entry found to be
// a folder is replaced by its contents and not listed itself.
std::vector<std::string> ResourceManager::listDirectoryFiles(const std::string& directoryPath, bool fullPath, bool raw, bool recursive)
{
    stdext::check_file_name(directoryPath);
    std::vector<std::string> files;
    const std::string dir = raw ? directoryPath : resolvePath(directoryPath);

    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names)
        return files;

    for (char** name = names; *name; ++name) {
        std::string item = *name;
        if (fullPath)
            item = dir == "/" ? "/" + item : dir + "/" + item;
        if (recursive && directoryExists("/" + item)) {
            auto inner = listDirectoryFiles(item, fullPath, raw, recursive);
            files.insert(files.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
        } else {
            files.push_back(std::move(item));
        }
    }
    PHYSFS_freeList(names);

    // Merging nested lists breaks the order, and searchAndAddPackages relies on it for which
    // package wins.
    std::sort(files.begin(), files.end());
    return files;
}

// Works on the real file system, unlike listDirectoryFiles, and has a side effect: the folder, and
// with recursive each nested one, is added at the front of the search path. The result comes in
// the directory iterator's order, unsorted.
std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive)
{
    stdext::check_file_name(path);
    std::vector<std::string> files;
    if (!std::filesystem::exists(path))
        return files;

    const std::string generic = genericPath(path);
    addSearchPath(generic, true);

    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (recursive && entry.is_directory()) {
            auto inner = getDirectoryFiles(entry.path().string(), filenameOnly, recursive);
            files.insert(files.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
            continue;
        }
        const std::string name = entry.path().filename().string();
        files.push_back(filenameOnly ? name : generic + "/" + name);
    }
    return files;
}

// Gives the mounted folder or archive that holds the path, not its parent: '/data/a.png' found in
// '/opt/app' gives '/opt/app'. Nothing found gives an empty string.
std::string ResourceManager::getRealDir(const std::string& path)
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path)
{
    return getRealDir(path) + "/" + path;
}

std::string ResourceManager::getFileName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int64_t ResourceManager::getFileTime(const std::string& path)
{
    return g_platform.getFileModificationTime(getRealPath(path));
}

bool ResourceManager::isFileType(std::string_view fileName, std::string_view type)
{
    // For 'init.lua' and 'lua' the dot is expected at 8 - 3 - 1 = 4. The size test keeps that
    // index from wrapping below zero, so 'lua' alone is refused.
    return fileName.size() > type.size() && fileName.ends_with(type)
        && fileName[fileName.size() - type.size() - 1] == '.';
}

std::string ResourceManager::guessFilePath(const std::string& fileName, std::string_view type)
{
    if (isFileType(fileName, type))
        return fileName;
    return fileName + "." + std::string(type);
}

bool ResourceManager::makeDir(const std::string& directory)
{
    stdext::check_file_name(directory);
    return PHYSFS_mkdir(directory.c_str()) != 0;
}

bool ResourceManager::deleteFile(const std::string& fileName)
{
    // Resolved like a read, but PhysFS deletes only inside the write directory.
    return PHYSFS_delete(resolvePath(fileName).c_str()) != 0;
}

// A path starting with '/' only has its double slashes folded. Otherwise, with script directory
// '/modules/game', 'a.png' is built as '//modules/game/a.png' and folded to '/modules/game/a.png';
// with no script running it ends as '/a.png'.
std::string ResourceManager::resolvePath(std::string_view path) const
{
    // Every operation that resolves a name refuses a cut-short one here.
    stdext::check_file_name(path);
    // Built by appending: g++ 12 at -O3 misreads "/" + std::string as an overflow.
    std::string fullPath;
    if (path.empty() || path.front() != '/') {
        fullPath = '/';
        // While the test reports true, the script directory is not asked for and names resolve
        // against the root. Both functions may be unset, and calling an empty std::function
        // throws.
        if (!(m_preDrawingTest && m_preDrawingTest())) {
            if (m_scriptDirectorySource)
                fullPath += m_scriptDirectorySource();
            fullPath += '/';
        }
    }
    fullPath += path;
    stdext::replace_all(fullPath, "//", "/");
    return fullPath;
}

std::string ResourceManager::createArchive(const std::map<std::string, std::string>&)
{
    return {};
}

std::map<std::string, std::string> ResourceManager::decompressArchive(const std::string&)
{
    return {};
}

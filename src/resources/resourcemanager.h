#pragma once

// g_resources: the virtual file tree every data file is reached through. An
// ordered search path of directories and archives is mounted at "/" and
// searched front to back; new files go to the write directory. Paths that do
// not begin with "/" are resolved against the directory of the running script.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resources/filestream.h"

class ResourceManager
{
public:
    // Virtual paths containing this name files downloaded by the HTTP service.
    static constexpr std::string_view DownloadsPrefix = "/downloads";

    // The neighbours path resolution and the user directory depend on; the
    // subsystems that own them install them at start. Until then: no script
    // running, no draw pool being recorded. The application's names come
    // from g_appIdentity.
    using ScriptDirectorySource = std::function<std::string()>;
    using PreDrawingTest = std::function<bool()>;
    void setScriptDirectorySource(ScriptDirectorySource source);
    void setPreDrawingTest(PreDrawingTest test);

    void init(const char* argv0);
    // Shuts the archive layer down; every mount and the write directory go with it.
    void terminate();

    // The folders discoverWorkDir tries, in its order.
    std::vector<std::string> getWorkDirCandidates() const;
    bool discoverWorkDir(const std::string& existentFile);
    bool launchCorrect(const std::vector<std::string>& args);

    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    void searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt);
    bool setWriteDir(const std::string& writeDir, bool create = false);
    bool setupUserWriteDir(const std::string& appWriteDirName);

    std::string getBaseDir() const;
    std::string getUserDir() const;
    const std::string& getWorkDir() const { return m_workDir; }
    const std::string& getWriteDir() const { return m_writeDir; }
    std::vector<std::string> getSearchPaths() const { return {m_searchPaths.begin(), m_searchPaths.end()}; }
    const std::filesystem::path& getExecutablePath() const { return m_executablePath; }

    bool fileExists(const std::string& fileName);
    bool directoryExists(const std::string& directoryName);

    FileStreamPtr openFile(const std::string& fileName);
    FileStreamPtr createFile(const std::string& fileName);
    std::string readFileContents(const std::string& fileName);
    void readFileStream(const std::string& fileName, std::stringstream& stream);
    bool writeFileContents(const std::string& fileName, const std::string& data);
    bool writeFileContents(const std::string& fileName, const char* data, size_t size, bool createDirectory);

    std::vector<std::string> listDirectoryFiles(const std::string& directoryPath = "", bool fullPath = false, bool raw = false, bool recursive = false);
    std::vector<std::string> getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive);

    std::string getRealDir(const std::string& path);
    std::string getRealPath(const std::string& path);
    static std::string getFileName(std::string_view path);
    int64_t getFileTime(const std::string& path);
    static bool isFileType(std::string_view fileName, std::string_view type);
    static std::string guessFilePath(const std::string& fileName, std::string_view type);

    bool makeDir(const std::string& directory);
    bool deleteFile(const std::string& fileName);
    std::string resolvePath(std::string_view path) const;

    // Whether a virtual path names a file of the download cache; such files
    // are data only and never loaded as scripts.
    static bool isDownloadPath(std::string_view path);

    std::string fileChecksum(const std::string& path);
    std::map<std::string, std::string> filesChecksums();
    std::string selfChecksum();

    // `files` maps each downloaded file name to the hex MD5 (32 digits) or
    // SHA-256 (64 digits) its body must have; bodies that do not match are
    // not installed.
    void updateFiles(const std::map<std::string, std::string>& files);
    void updateExecutable(std::string fileName, const std::string& expectedDigest);

    std::string createArchive(const std::map<std::string, std::string>& files);
    std::map<std::string, std::string> decompressArchive(const std::string& data);

private:
    std::string getOrganizationName() const;
    std::string getCompactName() const;
    bool mountInTree(const std::string& path, bool pushFront);
    bool isDirectoryInTree(const std::string& virtualPath) const;
    // Lua reads its scripts from here, and paths resolve beside the running script.
    void connectLua();

    std::string m_workDir;
    std::string m_writeDir;
    // The search path that setting the write directory added, if it added one.
    std::string m_writeDirSearchPath;
    std::filesystem::path m_executablePath;
    std::deque<std::string> m_searchPaths;

    ScriptDirectorySource m_scriptDirectorySource;
    PreDrawingTest m_preDrawingTest;
};

extern ResourceManager& g_resources;

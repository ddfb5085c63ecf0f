#pragma once

// An update server on loopback for the launcher's tests: the manifest and
// gzip objects the test makes, counted hits per path, and a hook that
// answers chosen requests in its own way (an error status, a reset, a
// pause).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/loopbackserver.h"

namespace launchertest {

std::string gzip(std::string_view data);
std::string md5Hex(std::string_view data);

struct FileSpec
{
    std::string path;
    std::string content;
    int keep{0};
};

// A manifest's JSON text: "format" 1, the files with their sizes and
// digests, and any further members given as JSON text ("\"news\":\"x\"").
std::string manifestJson(const std::vector<FileSpec>& files, const std::string& extra = "", const std::string& launcher = "");
// One entry's JSON object.
std::string entryJson(const FileSpec& file);

class UpdateServer
{
public:
    // Answers the request itself and returns true, or returns false to let
    // the server answer as usual. `path` is the request's path without the
    // query.
    using Hook = std::function<bool(LoopbackConnection&, const std::string& path)>;

    explicit UpdateServer(const TlsIdentity* identity = nullptr);

    // The base URL, ending in "/launcher/".
    std::string base() const { return m_server->url("/launcher/"); }
    void setManifest(std::string text);
    // Serves the content's gzip object under its MD5; returns the MD5.
    std::string addObject(const std::string& content);
    // Serves `body` as the object of the digest, as it is.
    void setObject(const std::string& md5, std::string body);
    void setHook(Hook hook);
    // Requests whose path begins with the prefix.
    int hits(const std::string& prefix = "/launcher/") const;
    int objectHits() const { return hits("/launcher/objects/"); }
    std::vector<std::string> requests() const { return m_server->requests(); }

private:
    void serve(LoopbackConnection& connection);

    mutable std::mutex m_mutex;
    std::string m_manifest;
    std::map<std::string, std::string> m_objects;
    std::vector<std::string> m_paths;
    Hook m_hook;
    std::unique_ptr<LoopbackServer> m_server;
};

// Serves the files: the manifest lists them and their objects are there.
void serveFiles(UpdateServer& server, const std::vector<FileSpec>& files, const std::string& extra = "", const std::string& launcher = "");

// A port that nothing listens on.
int deadPort();

} // namespace launchertest

namespace launchertest {

// The run's server identity for "localhost" and 127.0.0.1, signed by a CA
// of this run that SSL_CERT_FILE names from the first call on.
const TlsIdentity& testIdentity();
// The CA's PEM file.
const std::string& testCaFile();

} // namespace launchertest

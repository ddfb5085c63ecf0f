#pragma once

// One update run: fetches and checks the manifest from the first base URL
// that serves an acceptable one, brings the game folder in step with it
// and replaces the launcher's own executable when the manifest names
// another. Only a manifest that came over TLS may replace the launcher or
// change the game's executable; one from a plain-HTTP base leaves both as
// they are.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/updater/error.h"
#include "launcher/updater/httpclient.h"
#include "launcher/updater/manifest.h"

namespace vask {

inline constexpr const char* LauncherVersion = "1.1.0";
inline constexpr const char* UserAgent = "VaskLauncher/1.1.0";
inline constexpr const char* TempSuffix = ".vasktmp";
inline constexpr const char* CacheName = "launcher.cache";
inline constexpr int64_t ManifestReadLimit = 32 * 1024 * 1024;

// Where a run reports; absent functions are not called. Status and
// Progress may be called from several download tasks at once.
struct Callbacks
{
    std::function<void(const std::string&)> Status;
    std::function<void(double)> Progress;
    // Lines for the launcher's log.
    std::function<void(const std::string&)> Log;
};

// The value SelfUpdate returns when it replaced the launcher ("launcher
// atualizado"); compare with Error::is.
const Error& selfUpdateSignal();

class Updater
{
public:
    std::string Dir;
    // The launcher's own executable; empty turns self-update off.
    std::string SelfPath;
    std::vector<std::string> Bases;
    Callbacks CB;
    int Workers{4};
    // The game's executable name the program uses now; a manifest from a
    // TLS base may name another ("exe").
    std::string ExeName;
    // The waits between attempts (the tests time them without waiting).
    std::function<void(std::chrono::milliseconds)> Sleep;
    long ManifestTimeoutMs{20000};
    long HeaderTimeoutMs{30000};

    Error FetchManifest();
    Error Update();
    Error SelfUpdate();
    void CleanLeftovers();

    // The base whose manifest was accepted, and the manifest.
    const std::string& acceptedBase() const { return base; }
    const vask::Manifest& manifest() const { return Manifest; }
    // Whether the accepted manifest came from a TLS base.
    bool trusted() const { return m_trusted; }
    // The game's executable name for this run: the manifest's "exe" when
    // it is trusted and given, else ExeName.
    std::string gameExe() const;

    Error getWith(HttpClient& client, const std::string& url, bool identity, const HttpClient::Sink& sink, long timeoutMs = 0,
                  bool* encrypted = nullptr);
    Error download(const Entry& entry, const std::function<void(int64_t)>& onBytes, const std::string& destination,
                   bool executable);
    Cache loadCache();
    void saveCache(const Cache& cache);

    void status(const std::string& text);
    void progress(double fraction);

private:
    void log(const std::string& text);
    void pause(std::chrono::milliseconds time);
    // Whether the target is the game's executable (or the launcher's file
    // the manifest names), which gets mode 0755.
    bool isExecutable(const std::string& target) const;

    std::shared_ptr<HttpClient> client;
    std::string base;
    vask::Manifest Manifest;
    bool m_trusted{false};
    // The cache file's text as last read or written.
    std::string m_cacheText;
};

Error replaceFile(const std::string& from, const std::string& to, const std::function<void(std::chrono::milliseconds)>& sleep);

} // namespace vask

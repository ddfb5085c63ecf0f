/*
 * Tries the configured base URLs in order and keeps the first manifest that passes the checks,
 * together with its base and a trust flag. gameExe and isExecutable read that state, so until
 * FetchManifest has succeeded gameExe gives ExeName. Requests go through getWith, which turns a
 * status other than 200 into an error. loadCache and saveCache share the cache file's text, so
 * call loadCache first if an unchanged cache is to be left unwritten.
 */
#include "launcher/updater/updater.h"

#include <cerrno>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "launcher/updater/files.h"
#include "launcher/updater/paths.h"

namespace vask {

const Error& selfUpdateSignal()
{
    static const Error signal = Error::make("launcher atualizado");
    return signal;
}

void Updater::status(const std::string& text)
{
    if (CB.Status)
        CB.Status(text);
}

void Updater::progress(double fraction)
{
    if (CB.Progress)
        CB.Progress(std::clamp(fraction, 0.0, 1.0));
}

void Updater::log(const std::string& text)
{
    if (CB.Log)
        CB.Log(text);
}

void Updater::pause(std::chrono::milliseconds time)
{
    if (Sleep)
        Sleep(time);
    else
        std::this_thread::sleep_for(time);
}

std::string Updater::gameExe() const
{
    return m_trusted && !Manifest.Exe.empty() ? Manifest.Exe : ExeName;
}

bool Updater::isExecutable(const std::string& target) const
{
    std::string exe;
    // SafeJoin returns an Error that tests true on failure, so the negation means the path was
    // joined and `exe` can be compared.
    if (!SafeJoin(Dir, gameExe(), exe) && samePath(exe, target))
        return true;
    std::string launcher;
    return Manifest.Launcher && !SafeJoin(Dir, Manifest.Launcher->P, launcher) && samePath(launcher, target);
}

Error Updater::getWith(HttpClient& client, const std::string& url, bool identity, const HttpClient::Sink& sink, long timeoutMs,
                       bool* encrypted)
{
    HttpClient::Request request;
    request.url = url;
    request.headers = {std::string("User-Agent: ") + UserAgent, "Cache-Control: no-cache"};
    if (identity)
        request.headers.push_back("Accept-Encoding: identity");
    else
        request.decodeContent = true;
    request.timeoutMs = timeoutMs;
    HttpClient::Response response;
    if (Error error = client.get(request, sink, response))
        return error;
    if (response.status != 200)
        return Error::make("o servidor respondeu " + response.statusText);
    if (encrypted)
        *encrypted = response.encrypted;
    return {};
}

Error Updater::FetchManifest()
{
    if (!client)
        client = std::make_shared<HttpClient>(HeaderTimeoutMs, 8);
    Error last = Error::make("nenhum servidor configurado");
    for (const std::string& candidate : Bases) {
        status("Conectando ao servidor...");
        // The time in the query changes each second, so a cache on the way is unlikely to answer
        // with an older manifest.
        const std::string url = fmt::format("{}manifest.json?t={}", candidate, static_cast<long long>(std::time(nullptr)));
        std::string text;
        bool truncated = false;
        bool encrypted = false;
        const Error fetched = getWith(*client, url, false, [&](const char* data, size_t size) -> Error {
            // Past the limit the text is cut, and decoding it fails.
            const size_t room = static_cast<size_t>(ManifestReadLimit) - text.size();
            text.append(data, std::min(size, room));
            if (size > room) {
                truncated = true;
                return Error::make("cut");
            }
            return {};
        }, ManifestTimeoutMs, &encrypted);
        // A cut text goes on to the decoder, so the error reported is about the manifest and not
        // the internal "cut".
        if (fetched && !truncated) {
            last = fetched;
            continue;
        }
        vask::Manifest decoded;
        if (Error error = decodeManifest(text, decoded)) {
            last = Error::wrap("manifesto inválido: %v", error);
            continue;
        }
        if (decoded.Format != 1 || decoded.Files.empty()) {
            last = Error::make(fmt::format("manifesto inválido (formato {}, {} arquivos)", decoded.Format, decoded.Files.size()));
            continue;
        }
        std::string full;
        // Unlike the failures above, a refused path or a hash that is not 32 characters long ends
        // the whole fetch, and later bases are not tried.
        for (const Entry& entry : decoded.Files) {
            if (Error error = SafeJoin(Dir, entry.P, full))
                return error;
            if (entry.M.size() != 32)
                return Error::make("manifesto inválido: md5 de " + entry.P);
        }
        if (!decoded.Exe.empty()) {
            if (Error error = SafeJoin(Dir, decoded.Exe, full))
                return error;
        }
        base = candidate;
        Manifest = std::move(decoded);
        // What the server of a plain connection says decides no code that runs.
        m_trusted = encrypted && candidate.rfind("https://", 0) == 0;
        if (!m_trusted)
            log("manifesto sem TLS de " + candidate + ": o launcher e o executável do jogo ficam como estão");
        return {};
    }
    // With no bases at all, `last` still holds its initial "no server configured" error.
    return Error::wrap("não foi possível falar com o servidor de atualização (%v)", last);
}

Cache Updater::loadCache()
{
    m_cacheText.clear();
    if (readWholeFile(Dir + "/" + CacheName, m_cacheText))
        return {};
    return decodeCache(m_cacheText);
}

void Updater::saveCache(const Cache& cache)
{
    std::string text = encodeCache(cache);
    // A file that already says exactly this stays as it is.
    if (text == m_cacheText)
        return;
    const std::string path = Dir + "/" + CacheName;
    const std::string temporary = path + TempSuffix;
    // Renaming over the old file means a reader finds either the old cache or the complete new
    // one. The remembered text changes only after both steps succeed, so a failed save is tried
    // again at the next call.
    if (!writeWholeFile(temporary, text, 0644) && ::rename(temporary.c_str(), path.c_str()) == 0)
        m_cacheText = std::move(text);
}

} // namespace vask

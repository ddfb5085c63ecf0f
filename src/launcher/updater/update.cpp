/*
 * Brings the game folder in line with the manifest and replaces the launcher's own file. An update
 * first checks every listed file against its size and a cached or fresh MD5, then worker threads
 * download what differs into temporary files beside the targets. Only when all of them have
 * arrived are they renamed into place one after another, after which the cache is saved and the
 * manifest's deletions are carried out. Compressed bytes flow from the HTTP client through a
 * counter and the gzip decoder into the file, which hashes them as it writes; the workers share
 * atomic counters and one mutex-guarded first error.
 */
#include "launcher/updater/updater.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "launcher/updater/files.h"
#include "launcher/updater/gzipstream.h"
#include "launcher/updater/md5.h"
#include "launcher/updater/paths.h"
#include "launcher/updater/texts.h"

namespace vask {

namespace {

using Clock = std::chrono::steady_clock;

// Only differences between two readings mean anything; a steady clock does not jump when the
// system time is set.
int64_t nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Passes the compressed bytes of a download on and counts them as they
// arrive from the network.
struct countReader
{
    std::function<void(int64_t)> counted;
    HttpClient::Sink next;

    Error operator()(const char* data, size_t size) const
    {
        // Counted before they are unpacked, so a download that fails in the decoder has still
        // reported its bytes; the caller has to take them back.
        if (size > 0 && counted)
            counted(static_cast<int64_t>(size));
        return next(data, size);
    }
};

// A file that takes the unpacked bytes, made when the first of them (or
// the end of an empty object) comes, with their count and MD5.
class Destination
{
public:
    Destination(std::string path, int64_t limit, bool executable) : m_path(std::move(path)), m_limit(limit), m_executable(executable) {}
    ~Destination()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Does nothing when the file is already open, so write can call it for every block and
    // download once more at the end.
    Error open()
    {
        if (m_fd >= 0)
            return {};
        if (Error error = makeFolders(parentOf(m_path)))
            return error;
        // O_TRUNC makes a retry start from an empty file, whatever an earlier attempt left there.
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return Error::system("open", m_path, errno);
        // The umask limits the mode given to open but not this one, so the execute bits are set as
        // written.
        if (m_executable)
            ::fchmod(m_fd, 0755);
        return {};
    }

    Error write(const char* data, size_t size)
    {
        if (Error error = open())
            return error;
        m_written += static_cast<int64_t>(size);
        // An object that unpacks to more than its entry says stops here,
        // so a small object cannot fill the disk.
        if (m_written > m_limit)
            return Error::make("arquivo corrompido no download");
        m_md5.update(data, size);
        // A write may accept fewer bytes than offered; the loop goes on with the rest and repeats
        // a call that a signal interrupted.
        while (size > 0) {
            const ssize_t wrote = ::write(m_fd, data, size);
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return Error::system("write", m_path, errno);
            }
            data += wrote;
            size -= static_cast<size_t>(wrote);
        }
        return {};
    }

    // Closes the file; a failure of the close is returned.
    Error close()
    {
        if (m_fd < 0)
            return {};
        // The descriptor is forgotten before the close, so the destructor cannot close the same
        // number again even when this close fails.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return Error::system("close", m_path, errno);
        return {};
    }

    bool made() const { return m_fd >= 0; }
    int64_t written() const { return m_written; }
    // To be called once, after the last write, because it spends the hash.
    std::string digest() { return m_md5.hex(); }

private:
    std::string m_path;
    int64_t m_limit;
    bool m_executable;
    int m_fd{-1};
    int64_t m_written{0};
    Md5 m_md5;
};

// The game's folders, each opened once: their files are looked up by name
// in them, and each one's listing says which temporary leftovers it holds
// (instead of an attempt to remove a leftover beside every file).
class Folders
{
public:
    Folders() = default;
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
    ~Folders()
    {
        for (auto& [path, folder] : m_folders) {
            if (folder.fd >= 0)
                ::close(folder.fd);
        }
    }

    // Looks the target up and removes its temporary file when one is left.
    Error visit(const std::string& target, FileInfo& info)
    {
        const size_t slash = target.rfind('/');
        const std::string_view path = slash == std::string::npos ? std::string_view(".") : std::string_view(target).substr(0, slash);
        // Files of one folder mostly follow each other in a manifest.
        if (m_last == m_folders.end() || m_last->first != path) {
            m_last = m_folders.find(std::string(path));
            if (m_last == m_folders.end())
                m_last = m_folders.emplace(std::string(path), open(std::string(path))).first;
        }
        const Folder& folder = m_last->second;
        const char* name = target.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (!folder.leftovers.empty() && folder.leftovers.count(std::string(name) + TempSuffix))
            removeQuietly(target + TempSuffix);
        // A folder that could not be opened, such as one not made yet, is remembered with fd -1;
        // its files are looked up by their full path.
        if (folder.fd < 0)
            return lookUp(target, info);
        return lookUpAt(folder.fd, name, target, info);
    }

private:
    struct Folder
    {
        int fd{-1};
        std::set<std::string> leftovers;
    };

    static Folder open(const std::string& path)
    {
        Folder folder;
        folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd < 0)
            return folder;
        const size_t suffix = std::strlen(TempSuffix);
        // closedir also closes the descriptor the stream was made from, so the stream gets a
        // duplicate and folder.fd stays open for the lookups.
        if (DIR* dir = ::fdopendir(::dup(folder.fd))) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name = entry->d_name;
                if (name.size() > suffix && name.substr(name.size() - suffix) == TempSuffix)
                    folder.leftovers.emplace(name);
            }
            ::closedir(dir);
        }
        return folder;
    }

    std::map<std::string, Folder> m_folders;
    // Declared after m_folders because its initial value comes from it. Adding folders leaves map
    // iterators valid, so it can be kept between visits.
    std::map<std::string, Folder>::iterator m_last{m_folders.end()};
};

// Takes cache items out by path, trying the item after the last one taken
// first: a manifest in path order meets the cache's items in turn. An item
// moves into the new cache as it is, with no copy.
class CacheCursor
{
public:
    explicit CacheCursor(Cache& cache) : m_cache(cache), m_next(cache.begin()) {}

    // The item leaves the old cache, so a second request for the same path gets an empty node.
    Cache::node_type take(const std::string& path)
    {
        auto found = m_next != m_cache.end() && m_next->first == path ? m_next : m_cache.find(path);
        if (found == m_cache.end())
            return {};
        // The successor has to be found before the extract, which takes `found` out of the map.
        m_next = std::next(found);
        return m_cache.extract(found);
    }

private:
    Cache& m_cache;
    Cache::iterator m_next;
};

} // namespace

// Tries five times and waits 300 ms after each failure, the last one included, so giving up takes
// about 1.5 seconds. The error returned is that of the final attempt.
Error replaceFile(const std::string& from, const std::string& to, const std::function<void(std::chrono::milliseconds)>& sleep)
{
    Error last;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return {};
        const int error = errno;
        last = Error::make(fmt::format("rename {} {}: {}", from, to, std::strerror(error)), error);
        if (sleep)
            sleep(std::chrono::milliseconds(300));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return last;
}

Error Updater::download(const Entry& entry, const std::function<void(int64_t)>& onBytes, const std::string& destination,
                        bool executable)
{
    if (!client)
        client = std::make_shared<HttpClient>(HeaderTimeoutMs, 8);
    // The first two digits of the digest name the subfolder: a digest starting "ab12" is fetched
    // from objects/ab/.
    const std::string url = fmt::format("{}objects/{}/{}.gz", base, entry.M.substr(0, 2), entry.M);
    Destination file(destination, entry.S, executable);
    GzipStream unpacked([&](const char* data, size_t size) { return file.write(data, size); });
    const countReader counted{onBytes, [&](const char* data, size_t size) { return unpacked.write(data, size); }};
    Error error = getWith(*client, url, true, counted);
    if (!error)
        error = unpacked.finish();
    // An object that unpacks to nothing has caused no write, so its empty file is made here.
    if (!error)
        error = file.open();
    // Has to be asked before the close, which resets the descriptor that made() looks at.
    const bool made = file.made();
    const Error closed = file.close();
    if (error || closed) {
        if (made)
            removeQuietly(destination);
        return error ? error : closed;
    }
    // The byte count is compared first, which spares the digest for a short file. A successful
    // return therefore means that the destination has the entry's size and MD5.
    if (file.written() != entry.S || file.digest() != entry.M) {
        removeQuietly(destination);
        return Error::make("arquivo corrompido no download");
    }
    return {};
}

Error Updater::Update()
{
    if (Error error = makeFolders(Dir))
        return error;
    // The cache as the file holds it, read in step with a manifest in path
    // order; decoded whole only when an entry is not the next item.
    m_cacheText.clear();
    (void)readWholeFile(Dir + "/" + CacheName, m_cacheText);
    // The reader hands out views into m_cacheText, and `recorded` keeps some of them: the text
    // must not change until they are copied into `fresh`.
    OwnCacheReader reader(m_cacheText);
    bool pending = reader.next();
    bool decoded = false;
    Cache old;
    // The targets SafeJoin makes are clean, and absolute with an absolute
    // folder: they compare with the clean launcher's path as they are.
    const std::string self = SelfPath.empty() ? std::string() : absolutePath(SelfPath);
    const auto isSelf = [&](const std::string& target) {
        return !self.empty() && (target.front() == '/' ? target == self : samePath(target, SelfPath));
    };
    Folders folders;
    std::optional<CacheCursor> cursor;
    // What the new cache records, in manifest order: a digest the old cache
    // gave (a view into its text) or one computed here.
    struct Recorded
    {
        const Entry* entry;
        int64_t time;
        std::string_view cached;
        std::string computed;
    };
    std::vector<Recorded> recorded;
    // Whether the new cache comes out as the file already holds it.
    bool unchanged = true;
    const std::vector<Entry>& files = Manifest.Files;
    const int count = static_cast<int>(files.size());

    // The game's executable of a manifest that came without TLS stays.
    std::string guarded;
    // An empty `guarded` means that no file is held back; that is also the outcome when SafeJoin
    // refuses the executable's name.
    if (m_trusted || SafeJoin(Dir, gameExe(), guarded))
        guarded.clear();

    struct Item
    {
        const Entry* entry;
        std::string target;
        bool executable;
    };
    std::vector<Item> list;
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const Entry& entry = files[static_cast<size_t>(i)];
        // With 60 files this reports at 0, 25 and 50, as 0, 0.42 and 0.83.
        if (i % 25 == 0) {
            status(fmt::format("Verificando arquivos... {} de {}", i, count));
            progress(static_cast<double>(i) / count);
        }
        std::string target;
        if (Error error = SafeJoin(Dir, entry.P, target))
            return error;
        if (isSelf(target) || (!guarded.empty() && samePath(target, guarded)))
            continue;
        FileInfo info;
        (void)folders.visit(target, info);
        if (info.folder)
            return Error::make("existe uma pasta no lugar do arquivo " + entry.P);
        // Such a file is neither hashed nor cached; a missing one goes on to the download list.
        if (info.exists && entry.K == 1)
            continue;
        // A file of another size cannot match, so it goes to the download list without being
        // hashed.
        if (info.exists && info.size == entry.S) {
            Recorded record{&entry, info.modified, {}, {}};
            if (!decoded && pending && reader.path == entry.P) {
                // The cached digest counts only while size and modification time are both the
                // same. A stale item is still consumed below, to keep the reader in step with the
                // manifest.
                if (reader.size == entry.S && reader.time == info.modified && !reader.digest.empty())
                    record.cached = reader.digest;
                pending = reader.next();
            } else {
                // The first path out of step ends the item-by-item reading for the rest of the
                // run: the whole text is decoded once, later entries are looked up in the map, and
                // the cache will be written anew.
                if (!decoded) {
                    old = decodeCache(m_cacheText);
                    cursor.emplace(old);
                    decoded = true;
                    unchanged = false;
                }
                Cache::node_type node = cursor->take(entry.P);
                if (node && node.mapped().S == entry.S && node.mapped().T == info.modified && !node.mapped().M.empty())
                    record.computed = std::move(node.mapped().M);
            }
            if (record.cached.empty() && record.computed.empty()) {
                unchanged = false;
                if (Error error = FileMD5(target, record.computed))
                    return Error::wrap("não consegui ler " + entry.P + ": %v", error);
            }
            const bool current = (record.cached.empty() ? std::string_view(record.computed) : record.cached) == entry.M;
            // Recorded even when the digest differs from the manifest's, so that if the download
            // fails the next run need not hash the file again.
            recorded.push_back(std::move(record));
            if (current)
                continue;
        }
        list.push_back({&entry, std::move(target), false});
        // Sums compressed sizes, the same unit the download callback counts in.
        total += entry.Z;
    }
    // Every item of the file went into the new cache as it was, in its
    // order: there is nothing to write.
    unchanged = unchanged && !decoded && !pending && reader.complete();
    Cache fresh;
    // `fresh` is needed to rewrite the cache or to receive the items of installed files; otherwise
    // building it is skipped.
    if (!unchanged || !list.empty()) {
        // A manifest in path order appends at the end of the map.
        auto last = fresh.end();
        for (Recorded& record : recorded) {
            std::string digest = record.cached.empty() ? std::move(record.computed) : std::string(record.cached);
            // A path listed twice keeps its later record.
            last = fresh.insert_or_assign(last, record.entry->P, cacheItem{record.entry->S, record.time, std::move(digest)});
        }
    }
    // Saved before any download, so the digests computed above survive a failure further on.
    if (!unchanged)
        saveCache(fresh);

    if (!list.empty()) {
        // Filled in before the threads start; from then on the workers only read the list.
        for (Item& item : list)
            item.executable = isExecutable(item.target);
        std::atomic<int64_t> bytes{0};
        std::atomic<int32_t> finished{0};
        std::atomic<int64_t> lastReport{0};
        const auto start = Clock::now();
        std::mutex firstMutex;
        Error first;
        // Runs on the worker threads, possibly on several at once, and so do the status and
        // progress calls it makes.
        const auto report = [&] {
            const int64_t done = bytes.load();
            // Totals of 0 and 1 divide by 1, which keeps a list of empty sizes from dividing by
            // zero.
            const double fraction = static_cast<double>(done) / (total < 2 ? 1.0 : static_cast<double>(total));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Left out during the first second, when the figure would jump about. 30,000,000 bytes
            // after 4 seconds give " - 7.5 MB/s".
            const std::string speed = seconds > 1.0 ? fmt::format(" - {:.1f} MB/s", static_cast<double>(done) / seconds / 1000000.0) : "";
            status(fmt::format("Baixando {} de {} arquivos ({} de {}){}", finished.load(), list.size(), mb(done), mb(total), speed));
            progress(fraction);
        };
        std::atomic<size_t> next{0};
        const auto task = [&] {
            for (;;) {
                // The atomic increment gives each index to exactly one worker; an index past the
                // end tells the worker to stop.
                const size_t index = next++;
                if (index >= list.size())
                    return;
                {
                    std::lock_guard lock(firstMutex);
                    // After a failure the remaining indexes are used up without downloading;
                    // downloads already under way run to their end.
                    if (first)
                        continue;
                }
                const Item& item = list[index];
                Error last;
                bool done = false;
                for (int attempt = 1; attempt <= 3 && !done; ++attempt) {
                    // Counts this attempt alone, so that a failure can take its bytes back out of
                    // the shared sum. An attempt that breaks off after 600 of 1000 bytes adds 600
                    // and removes them, and the retry ends at 1000 instead of 1600.
                    int64_t mine = 0;
                    last = download(*item.entry, [&](int64_t n) {
                        mine += n;
                        bytes += n;
                        const int64_t now = nowNanos();
                        int64_t previous = lastReport.load();
                        // At most one report per 150 ms comes from here: of several threads that
                        // see the interval over, only the one whose exchange succeeds reports.
                        if (now - previous > 150000000 && lastReport.compare_exchange_strong(previous, now))
                            report();
                    }, item.target + TempSuffix, item.executable);
                    if (!last) {
                        done = true;
                        break;
                    }
                    bytes -= mine;
                    // The waits grow to 700, 1400 and 2100 ms; the third also follows the last
                    // attempt.
                    pause(std::chrono::milliseconds(700 * attempt));
                }
                if (done) {
                    ++finished;
                    report();
                    continue;
                }
                std::lock_guard lock(firstMutex);
                if (!first)
                    first = Error::wrap("falha ao baixar " + item.entry->P + ": %v", last);
            }
        };
        const int workers = Workers < 1 ? 4 : Workers;
        std::vector<std::thread> tasks;
        // With fewer files than workers, the surplus threads draw an index past the end and leave
        // at once.
        for (int i = 0; i < workers; ++i)
            tasks.emplace_back(task);
        for (std::thread& t : tasks)
            t.join();
        // All threads are joined, so `first` can be read without the lock. No target has been
        // touched yet: dropping the temporary files leaves the installation as it was.
        if (first) {
            for (const Item& item : list)
                removeQuietly(item.target + TempSuffix);
            return first;
        }

        status("Instalando os arquivos...");
        for (size_t i = 0; i < list.size(); ++i) {
            const Item& item = list[i];
            if (Error error = replaceFile(item.target + TempSuffix, item.target, Sleep)) {
                // Files before i are already replaced and stay so. The temporary ones from i on
                // are dropped, and the cache is saved with what was installed.
                for (size_t j = i; j < list.size(); ++j)
                    removeQuietly(list[j].target + TempSuffix);
                saveCache(fresh);
                (void)error;
                return Error::fileInUse(item.entry->P);
            }
            FileInfo info;
            // The time is read again after the rename because the cache item must carry the
            // installed file's own. The digest needs no second hashing, since download has
            // compared it.
            if (!lookUp(item.target, info) && info.exists)
                fresh[item.entry->P] = cacheItem{item.entry->S, info.modified, item.entry->M};
        }
        saveCache(fresh);
    }

    std::set<std::string> kept;
    if (!Manifest.Delete.empty()) {
        // Compared without regard to ASCII case, so a deletion of "Data/A.txt" is ignored while
        // the manifest lists "data/a.txt".
        for (const Entry& entry : files)
            kept.insert(lowerAscii(entry.P));
    }
    for (const std::string& path : Manifest.Delete) {
        if (kept.count(lowerAscii(path)))
            continue;
        std::string target;
        // A path that SafeJoin refuses is passed over here, whereas in the file list it ends the
        // update.
        if (SafeJoin(Dir, path, target) || isSelf(target) || (!guarded.empty() && samePath(target, guarded)))
            continue;
        FileInfo info;
        if (!lookUp(target, info) && info.exists && !info.folder)
            removeQuietly(target);
    }
    progress(1);
    return {};
}

// An empty Error means nothing was replaced, which includes a launcher file that could not be
// hashed. After a replacement the result is selfUpdateSignal(), which the caller has to tell apart
// from a failure.
Error Updater::SelfUpdate()
{
    if (SelfPath.empty() || !Manifest.Launcher || Manifest.Launcher->M.empty())
        return {};
    std::string current;
    if (FileMD5(SelfPath, current) || current == Manifest.Launcher->M)
        return {};
    if (!m_trusted) {
        log("o launcher do manifesto sem TLS não foi instalado");
        return {};
    }
    const Entry& entry = *Manifest.Launcher;
    status("Atualizando o launcher...");
    progress(0);
    // Lies beside the launcher, so the rename stays within one folder; rename cannot move a file
    // across file systems.
    const std::string temporary = SelfPath + TempSuffix;
    int64_t sum = 0;
    if (Error error = download(entry, [&](int64_t n) {
            sum += n;
            if (entry.Z > 0)
                progress(static_cast<double>(sum) / static_cast<double>(entry.Z));
        }, temporary, true))
        return Error::wrap("falha ao atualizar o launcher: %v", error);
    const std::string old = SelfPath + ".old";
    removeQuietly(old);
    if (::rename(SelfPath.c_str(), old.c_str()) != 0) {
        const int error = errno;
        removeQuietly(temporary);
        return Error::wrap("falha ao atualizar o launcher: %v",
                           Error::make(fmt::format("rename {} {}: {}", SelfPath, old, std::strerror(error)), error));
    }
    // Between the two renames no file bears the launcher's name, so a failure here moves the old
    // one back.
    if (::rename(temporary.c_str(), SelfPath.c_str()) != 0) {
        const int error = errno;
        ::rename(old.c_str(), SelfPath.c_str());
        return Error::wrap("falha ao atualizar o launcher: %v",
                           Error::make(fmt::format("rename {} {}: {}", temporary, SelfPath, std::strerror(error)), error));
    }
    return selfUpdateSignal();
}

// A successful SelfUpdate leaves the previous launcher behind as ".old"; this removes it, together
// with a temporary file from an unfinished run.
void Updater::CleanLeftovers()
{
    if (SelfPath.empty())
        return;
    removeQuietly(SelfPath + ".old");
    removeQuietly(SelfPath + TempSuffix);
}

} // namespace vask

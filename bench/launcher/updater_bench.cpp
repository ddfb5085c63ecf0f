// The updater's own cost beside the work it cannot avoid:
// - a warm run (every file cached) against a bare stat of the same files;
// - a cold run's verification (every file read for its MD5) against
//   OpenSSL's MD5 of the same files alone;
// - unpacking a gzip object against zlib's inflate alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <fmt/format.h>

#include "common/loopbackserver.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "launcher/updater/gzipstream.h"
#include "launcher/updater/md5.h"
#include "launcher/updater/updater.h"
#include "launcher/updateserver.h"

namespace {

// A game folder of `count` files of `size` bytes in 20 folders, a server
// whose manifest lists them and an Updater that accepted it.
class Installation
{
public:
    // The server, the manifest and the files must agree before the updater runs, so the order here
    // matters: files and manifest entries first, then the server, whose address goes into Bases,
    // then the first Update.
    Installation(int count, size_t size) : m_dir("vask-bench")
    {
        std::string files;
        for (int i = 0; i < count; ++i) {
            // Integer division spreads the files evenly: with a count of 2000, file 99 gives 1980
            // / 2000 = 0 and file 100 gives 1, up to folder 19 for file 1999.
            const std::string path = fmt::format("data{:02}/file{:05}.dat", i * 20 / count, i);
            std::string content(size, '\0');
            // The index shifts the pattern so that files differ: at byte 5, file 0 holds 655 >> 3
            // = 81 and file 1 holds 656 >> 3 = 82.
            for (size_t j = 0; j < size; ++j)
                content[j] = static_cast<char>((j * 131 + static_cast<size_t>(i)) >> 3);
            const std::string full = m_dir.file("game/" + path);
            std::filesystem::create_directories(std::filesystem::path(full).parent_path());
            // The temporary stream closes at the end of this statement, so the file is complete on
            // disk before Update looks at it.
            std::ofstream(full, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
            vask::Md5 md5;
            md5.update(content.data(), content.size());
            files += (i ? "," : "") + std::string("{\"p\":\"") + path + "\",\"m\":\"" + md5.hex() + "\",\"s\":" + std::to_string(size) + "}";
            m_paths.push_back(full);
        }
        const std::string manifest = "{\"format\":1,\"files\":[" + files + "]}";
        // The handler outlives this constructor, so it holds its own copy of the manifest. It
        // sends that same answer to each connection, whatever was requested.
        m_server = std::make_unique<LoopbackServer>([manifest](LoopbackConnection& connection) { connection.send(LoopbackServer::answer(manifest)); });
        updater.Dir = m_dir.file("game");
        // As the launcher runs in the game folder: its own file is left out.
        updater.SelfPath = m_dir.file("game/Vask Launcher");
        updater.Bases = {m_server->url("/launcher/")};
        // An empty error means success, and Update is skipped when the manifest could not be
        // fetched. This first Update also leaves the installation in the state that the warm
        // benchmark starts from.
        m_ready = !updater.FetchManifest() && !updater.Update();
    }

    bool ready() const { return m_ready; }
    const std::vector<std::string>& paths() const { return m_paths; }
    std::string cache() const { return m_dir.file("game/launcher.cache"); }

    vask::Updater updater;

private:
    TempDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::vector<std::string> m_paths;
    bool m_ready{false};
};

void BM_WarmRunAgainstStat(benchmark::State& state)
{
    Installation installation(2000, 64);
    // SkipWithError does not leave the function, so the return has to follow it.
    if (!installation.ready()) {
        state.SkipWithError("the installation failed");
        return;
    }
    long sizes = 0;
    // The reference goes first and the subject second; the label names the ratio of subject to
    // reference.
    pairedrounds::run(state,
        [&] {
            struct stat st;
            for (const std::string& path : installation.paths()) {
                if (::stat(path.c_str(), &st) == 0)
                    sizes += st.st_size;
            }
        },
        [&] { benchmark::DoNotOptimize(installation.updater.Update()); }, "warm_over_stat");
    benchmark::DoNotOptimize(sizes);
}
BENCHMARK(BM_WarmRunAgainstStat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ColdVerificationAgainstMd5(benchmark::State& state)
{
    Installation installation(200, 256 * 1024);
    if (!installation.ready()) {
        state.SkipWithError("the installation failed");
        return;
    }
    // One buffer holds a whole file of 256 KiB and is shared by all rounds, so its allocation
    // stays out of the measured work.
    std::vector<char> buffer(256 * 1024);
    // The subject removes the cache in each round, as otherwise the rounds after the first could
    // be warm ones.
    pairedrounds::run(state,
        [&] {
            unsigned char digest[EVP_MAX_MD_SIZE];
            for (const std::string& path : installation.paths()) {
                EVP_MD_CTX* context = EVP_MD_CTX_new();
                EVP_DigestInit_ex(context, EVP_md5(), nullptr);
                const int fd = ::open(path.c_str(), O_RDONLY);
                ssize_t got;
                while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
                    EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(got));
                ::close(fd);
                unsigned int length = 0;
                EVP_DigestFinal_ex(context, digest, &length);
                EVP_MD_CTX_free(context);
            }
            benchmark::DoNotOptimize(digest);
        },
        [&] {
            // Without its cache every file is read again.
            ::unlink(installation.cache().c_str());
            benchmark::DoNotOptimize(installation.updater.Update());
        }, "cold_over_md5");
}
BENCHMARK(BM_ColdVerificationAgainstMd5)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

std::string compressed(size_t size)
{
    std::string data(size, '\0');
    // The phrase has 28 characters, so the index never reaches its terminator. The XOR changes
    // every 1024 bytes and repeats after 8192: byte 1024 is 'e' (1024 % 28 = 16) XOR 1, which
    // gives 'd'.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>("the game's sprites and maps "[i % 28] ^ ((i >> 10) & 7));
    return launchertest::gzip(data);
}

void BM_UnpackingAgainstZlib(benchmark::State& state)
{
    const std::string object = compressed(32u << 20);
    // Pieces as a network read hands them over.
    constexpr size_t Piece = 16 * 1024;
    size_t unpacked = 0;
    pairedrounds::run(state,
        [&] {
            z_stream stream{};
            // 15 selects the largest window, 32 KiB, and adding 16 makes zlib expect a gzip header
            // and trailer. The zeroed stream selects zlib's default allocator.
            inflateInit2(&stream, 15 + 16);
            std::vector<unsigned char> out(256 * 1024);
            for (size_t at = 0; at < object.size(); at += Piece) {
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(object.data() + at));
                // The last piece may be shorter: 40,000 bytes would go in as 16,384, 16,384 and
                // 7,232.
                stream.avail_in = static_cast<uInt>(std::min(Piece, object.size() - at));
                // One piece can unpack to more than the output buffer holds, so the buffer is
                // reused until the piece is consumed or the stream ends.
                while (stream.avail_in > 0) {
                    stream.next_out = out.data();
                    stream.avail_out = static_cast<uInt>(out.size());
                    if (inflate(&stream, Z_NO_FLUSH) == Z_STREAM_END)
                        break;
                }
            }
            unpacked += stream.total_out;
            inflateEnd(&stream);
        },
        [&] {
            // The sink only counts the bytes and returns an empty error to let unpacking go on,
            // much as the reference overwrites its output.
            vask::GzipStream stream([&](const char*, size_t size) -> vask::Error {
                unpacked += size;
                return {};
            });
            for (size_t at = 0; at < object.size(); at += Piece)
                benchmark::DoNotOptimize(stream.write(object.data() + at, std::min(Piece, object.size() - at)));
            benchmark::DoNotOptimize(stream.finish());
        }, "unpack_over_zlib");
    benchmark::DoNotOptimize(unpacked);
}
BENCHMARK(BM_UnpackingAgainstZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

/*
 * Serves a launcher update from memory over a loopback HTTP server. An object is stored as gzip
 * bytes under the MD5 of its uncompressed content, and a manifest entry carries the same digest,
 * so a client can get from an entry to its object. Tests fill the manifest, the objects and the
 * hook while requests arrive through the server's callback, and one mutex guards all of it. The
 * last part makes one TLS identity per process and writes its CA to a temporary file.
 */
#include "updateserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include "launcher/updater/md5.h"

namespace launchertest {

// One deflate call is enough because deflateBound sizes the buffer beforehand; the string is then
// cut to the bytes written. The settings are fixed, so entryJson can compress the same content
// again just to learn the size that addObject will serve.
std::string gzip(std::string_view data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer.
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string md5Hex(std::string_view data)
{
    vask::Md5 md5;
    md5.update(data.data(), data.size());
    return md5.hex();
}

// The path goes into the text unescaped, so it must hold no quote or backslash.
std::string entryJson(const FileSpec& file)
{
    std::string text = "{\"p\":\"" + file.path + "\",\"m\":\"" + md5Hex(file.content) + "\",\"s\":" + std::to_string(file.content.size())
        + ",\"z\":" + std::to_string(gzip(file.content).size());
    if (file.keep)
        text += ",\"k\":" + std::to_string(file.keep);
    return text + "}";
}

std::string manifestJson(const std::vector<FileSpec>& files, const std::string& extra, const std::string& launcher)
{
    std::string text = "{\"format\":1,\"version\":\"2.0\",\"files\":[";
    for (size_t i = 0; i < files.size(); ++i)
        text += (i ? "," : "") + entryJson(files[i]);
    text += "]";
    if (!launcher.empty())
        text += ",\"launcher\":" + launcher;
    if (!extra.empty())
        text += "," + extra;
    return text + "}";
}

UpdateServer::UpdateServer(const TlsIdentity* identity)
{
    // m_server is declared last, so it is destroyed before the mutex and the maps that this
    // callback uses.
    m_server = std::make_unique<LoopbackServer>([this](LoopbackConnection& connection) { serve(connection); }, identity);
}

void UpdateServer::setManifest(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_manifest = std::move(text);
}

std::string UpdateServer::addObject(const std::string& content)
{
    const std::string md5 = md5Hex(content);
    setObject(md5, gzip(content));
    return md5;
}

void UpdateServer::setObject(const std::string& md5, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_objects[md5] = std::move(body);
}

void UpdateServer::setHook(Hook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

int UpdateServer::hits(const std::string& prefix) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const std::string& path : m_paths)
        count += path.rfind(prefix, 0) == 0;
    return count;
}

// The path lies between the first two spaces: "GET /launcher/manifest.json?a=1 HTTP/1.1" gives
// "/launcher/manifest.json". The hook and the answer are copied under the lock but used after it
// is released, so a hook may pause or call the setters without a deadlock.
void UpdateServer::serve(LoopbackConnection& connection)
{
    const std::string& request = connection.request();
    const size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    path = path.substr(0, path.find('?'));
    Hook hook;
    std::string body;
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the hook runs, so hits() also counts requests that the hook answers.
        m_paths.push_back(path);
        hook = m_hook;
        if (path == "/launcher/manifest.json") {
            body = m_manifest;
            found = !m_manifest.empty();
        } else if (path.rfind("/launcher/objects/", 0) == 0 && path.size() > 3) {
            // Directories before the name are ignored and its last three characters are cut:
            // "/launcher/objects/ab/abcd.gz" looks up "abcd".
            const size_t slash = path.rfind('/');
            const std::string name = path.substr(slash + 1);
            const auto it = m_objects.find(name.substr(0, name.size() - 3));
            if (it != m_objects.end()) {
                body = it->second;
                found = true;
            }
        }
    }
    if (hook && hook(connection, path))
        return;
    connection.send(found ? LoopbackServer::answer(body) : LoopbackServer::answer("no such thing", "404 Not Found"));
}

void serveFiles(UpdateServer& server, const std::vector<FileSpec>& files, const std::string& extra, const std::string& launcher)
{
    for (const FileSpec& file : files)
        server.addObject(file.content);
    server.setManifest(manifestJson(files, extra, launcher));
}

// Port 0 lets the system choose a free port, which is then closed without ever listening.
int deadPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace launchertest

#include <cstdlib>
#include <fstream>

#include "common/testca.h"

namespace launchertest {

namespace {

struct TestTls
{
    TestCa ca{"vask launcher test CA"};
    // Needs `ca` declared above it, as members are initialised in declaration order.
    TlsIdentity identity = ca.issue({"DNS:localhost", "IP:127.0.0.1"});
    std::string file;

    TestTls()
    {
        char pattern[] = "/tmp/vask-test-ca-XXXXXX";
        const int fd = ::mkstemp(pattern);
        ::close(fd);
        file = pattern;
        // The temporary stream closes at the end of this statement, so the PEM text is on disk
        // before SSL_CERT_FILE names it.
        std::ofstream(file) << ca.certificatePem();
        ::setenv("SSL_CERT_FILE", file.c_str(), 1);
        std::atexit([] { ::unlink(tls().file.c_str()); });
    }
    static TestTls& tls()
    {
        static TestTls instance;
        return instance;
    }
};

} // namespace

const TlsIdentity& testIdentity()
{
    return TestTls::tls().identity;
}

const std::string& testCaFile()
{
    return TestTls::tls().file;
}

} // namespace launchertest

/*
 * Runs the real client on an init.lua written to a temporary folder and lets it make two HTTPS
 * requests, a download and a login, to a server inside the test process. The server must exist
 * before the script is formatted, since its URL and port are written into it. Each finished
 * request logs an EVENT line and lowers `pending`; the second one exits the client. The test
 * therefore waits for the process to end and only then judges its output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "clientprocess.h"
#include "common/files.h"
#include "common/loopbackserver.h"
#include "common/tempdir.h"
#include "common/testca.h"
#include "stdext/checksum.h"

// The client's Lua over HTTPS to a loopback server: a finished download is
// read back through the file system, and the web login reaches EnterGame.

namespace {

// The length is given because the literal holds a NUL, at which a plain C string would end: 3 + 1
// + 4 + 1 = 9 bytes, so 3009 with the filler.
const std::string MapBytes = std::string("map\0data\n", 9) + std::string(3000, 'm');
const std::string Accepted = R"({"session":{"key":"k1"},"playdata":{"worlds":[{"id":1}],"characters":[{"name":"Ana"}]}})";

// The cookie is planted here so that the test can look for its value in the client's output.
std::string jsonAnswer(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nSet-Cookie: sid=cookie-secret-1\r\n\r\n" + body;
}

TEST(WebClient, DownloadIsReadThroughTheFileSystemAndTheWebLoginSucceeds)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TestCa ca;
    const TlsIdentity identity = ca.issue({"DNS:localhost", "IP:127.0.0.1"});
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            // Whatever is not the login gets the map bytes, so the download needs no path check.
            const bool login = connection.request().starts_with("POST /login ");
            connection.send(login ? jsonAnswer(Accepted) : LoopbackServer::answer(MapBytes));
        },
        &identity);

    TempDir dir("korvalin-webclient");
    // The web login trusts the bundle in the working folder, the HTTP service that too.
    writeFile(dir.path() / "cacert.pem", ca.certificatePem());
    // The text passes through fmt::format: Lua's own braces are doubled, and the two single pairs
    // take the download URL and then the login port.
    writeFile(dir.path() / "init.lua", fmt::format(R"(
local function event(text) g_logger.info('EVENT ' .. text) end
local pending = 2
local function done()
  pending = pending - 1
  if pending == 0 then g_app.exit() end
end
local MAP = '/downloads/maps/a.bin'

g_http.onDownload = function(id, url, err, path, checksum)
  local body = g_resources.fileExists(MAP) and g_resources.readFileContents(MAP) or ''
  event(string.format('download %s [%s] %s, read %d bytes: %s', path, err, checksum, #body,
                      (body:sub(1, 9):gsub('%z', '<0>'):gsub('\n', '<n>'))))
  done()
end
EnterGame = {{
  loginSuccess = function(requestId, session, worlds, characters)
    event(string.format('login %d %s %s %s', requestId, session, worlds, characters))
    done()
  end,
  loginFailed = function(requestId, message, code)
    event(string.format('login failed %d %s %d', requestId, message, code))
    done()
  end,
}}

g_http.download('{}', '/maps/a.bin', 10)
-- Lua drops its login object at once; the task holds it until the result.
LoginHttp.create():httpLogin('localhost', '/login', {}, 'a@b.example', 'secret-password', 7, false, '')
collectgarbage('collect')
)",
                                                            server.urlWithHost("localhost", "/files/a.bin"), server.port()));

    ClientProcess client(dir.path(), {}, {{"ALSOFT_DRIVERS", "null"}});
    ASSERT_EQ(client.wait(), 0) << client.output();
    const std::string output = client.output();
    // The two requests may finish in either order; sorted, "download" comes before "login".
    std::vector<std::string> got = events(output);
    std::sort(got.begin(), got.end());
    const std::string checksum = fmt::format("{:x}", stdext::crc32(MapBytes));
    EXPECT_EQ(got, (std::vector<std::string>{
                       fmt::format("download /maps/a.bin [] {}, read {} bytes: map<0>data<n>", checksum, MapBytes.size()),
                       R"(login 7 {"key":"k1"} [{"id":1}] [{"name":"Ana"}])"}))
        << output;
    // Neither the cookie from jsonAnswer nor the password in the script may show up in what the
    // client prints.
    EXPECT_EQ(output.find("cookie-secret-1"), std::string::npos) << output;
    EXPECT_EQ(output.find("secret-password"), std::string::npos) << output;
    EXPECT_EQ(server.encrypted(), (std::vector<bool>{true, true}));
}

} // namespace

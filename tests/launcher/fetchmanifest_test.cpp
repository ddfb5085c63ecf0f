/*
 * Runs the updater against loopback servers and checks which base it settles on, the exact message
 * when none serves, and the manifest it read. Each test hands makeUpdater a list of bases in the
 * order they are to be tried, then calls FetchManifest for the manifest alone or run for a whole
 * update. Two kinds of failure are kept apart: one that concerns a base leads on to the next,
 * while a bad path or digest ends the fetch, which a second server with no hits proves. The result
 * of FetchManifest converts to true on failure, so EXPECT_FALSE asks for success.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "launcher/updater/paths.h"
#include "launcher/updater/texts.h"
#include "updaterfixture.h"

namespace launchertest {
namespace {

using vask::Updater;

// Two files mean exactly two object requests in a full update, and one of them lies in a
// sub-folder.
const std::vector<FileSpec> TwoFiles = {{"data/a.txt", "alpha"}, {"b.bin", std::string(5000, 'b')}};

TEST_F(UpdaterTest, TheSecondBaseServesWhenTheFirstIsDead)
{
    UpdateServer second;
    serveFiles(second, TwoFiles);
    // The unreachable base stands first, so any success has to come from the fallback to the
    // second.
    Updater updater = makeUpdater({"http://127.0.0.1:" + std::to_string(deadPort()) + "/launcher/", second.base()});
    ASSERT_EQ(run(updater), "");
    EXPECT_EQ(updater.acceptedBase(), second.base());
    const std::vector<std::string> seen = statuses();
    // The status appears once for each base tried: the dead one and the one that served.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Conectando ao servidor..."), 2);
    // Only object requests count here. The manifest's own request is left out, so two files give
    // 2.
    EXPECT_EQ(second.objectHits(), 2);
    EXPECT_EQ(readFile(gamePath("data/a.txt")), "alpha");
    EXPECT_EQ(readFile(gamePath("b.bin")), std::string(5000, 'b'));
    // The manifest's request carries the launcher's headers and a time.
    const std::string request = second.requests().front();
    // The front request is the manifest's, since no object can be named before the manifest is
    // read. Only the start of the query is matched because the time changes from run to run.
    EXPECT_NE(request.find("GET /launcher/manifest.json?t="), std::string::npos);
    EXPECT_NE(request.find("User-Agent: VaskLauncher/1.1.0\r\n"), std::string::npos);
    EXPECT_NE(request.find("Cache-Control: no-cache\r\n"), std::string::npos);
    // Objects are asked for uncompressed, by their digest.
    const std::string object = second.requests().back();
    EXPECT_NE(object.find("Accept-Encoding: identity\r\n"), std::string::npos);
    EXPECT_NE(object.find("GET /launcher/objects/"), std::string::npos);
}

TEST_F(UpdaterTest, ALastFailureOfFormatTwoNamesItsFormatAndFiles)
{
    UpdateServer first; // no manifest: 404
    UpdateServer second;
    second.setManifest("{\"format\":2,\"files\":[" + entryJson({"a", "x"}) + "," + entryJson({"b", "y"}) + "]}");
    Updater updater = makeUpdater({first.base(), second.base()});
    // The parentheses carry the failure of the last base alone. The 404 of the first base leaves
    // no trace, and the two entries of the second are counted as "2 arquivos".
    EXPECT_EQ(updater.FetchManifest().message(),
              "não foi possível falar com o servidor de atualização (manifesto inválido (formato 2, 2 arquivos))");
    // A failed base is asked once in a fetch, not again after the others have failed.
    EXPECT_EQ(first.hits(), 1);
}

TEST_F(UpdaterTest, EveryFailureOfOneBaseGoesOnToTheNext)
{
    struct Case
    {
        const char* name;
        std::string manifest;
        // Compared as a prefix of the parenthesised reason, so a case such as "not json" can leave
        // out the parser's own wording after the colon.
        std::string error;
    };
    // An empty manifest string makes the test server answer 404. A missing "format" counts as 0,
    // and so fails like any other unsupported number.
    const std::vector<Case> cases = {
        {"status", "", "o servidor respondeu 404 Not Found"},
        {"empty files", "{\"format\":1,\"files\":[]}", "manifesto inválido (formato 1, 0 arquivos)"},
        {"no format", "{\"files\":[" + entryJson({"a", "x"}) + "]}", "manifesto inválido (formato 0, 1 arquivos)"},
        {"not json", "{\"format\":1,", "manifesto inválido: "},
        {"wrong type", "{\"format\":\"1\"}", "manifesto inválido: json: cannot unmarshal string into field \"format\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateServer first;
        first.setManifest(c.manifest);
        UpdateServer second;
        serveFiles(second, TwoFiles);
        Updater updater = makeUpdater({first.base(), second.base()});
        EXPECT_FALSE(updater.FetchManifest());
        EXPECT_EQ(updater.acceptedBase(), second.base());

        // With no second base to fall back on, the same failure surfaces as the result and its
        // text can be checked.
        Updater alone = makeUpdater({first.base()});
        const std::string message = alone.FetchManifest().message();
        const std::string prefix = "não foi possível falar com o servidor de atualização (" + c.error;
        EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    }
}

TEST_F(UpdaterTest, UnsafePathsEndTheFetchWithoutAskingTheSecondBase)
{
    // Covers parent and dot components, absolute paths, drive letters, backslashes, empty
    // components, components ending in a dot or space, the empty path and characters that Windows
    // reserves. The last entry gives its length, 3, because a plain literal would end at the NUL
    // and leave just "a".
    const std::vector<std::string> unsafe = {"a/../b", "/etc/passwd", "C:/x", "c:x", "a\\b", "./a", "a/./b", "..", ".",
                                             "a//b", "a/", "a/b.", "a /b", "a/b ", "", "a*b", "a?b", "a\"b", "a<b",
                                             "a>b", "a|b", std::string("a\0b", 3)};
    for (const std::string& path : unsafe) {
        SCOPED_TRACE(vask::quoted(path));
        UpdateServer first;
        // A good entry comes first, so the check has to reach past the first file. The bad entry
        // has a proper digest and size, which leaves the path as the only reason to fail, and the
        // JSON library escapes its backslashes, quotes and NUL.
        first.setManifest("{\"format\":1,\"files\":[" + entryJson({"good", "x"}) + ",{\"p\":" + nlohmann::json(path).dump() +
                          ",\"m\":\"" + md5Hex("y") + "\",\"s\":1}]}");
        UpdateServer second;
        serveFiles(second, TwoFiles);
        Updater updater = makeUpdater({first.base(), second.base()});
        EXPECT_EQ(updater.FetchManifest().message(), "caminho inválido no manifesto: " + vask::quoted(path));
        EXPECT_EQ(second.hits(), 0);
    }
}

TEST_F(UpdaterTest, TheExecutableNamePassesTheSamePathCheck)
{
    UpdateServer first;
    // The files themselves are valid; only the extra "exe" field steps out of the folder.
    serveFiles(first, TwoFiles, "\"exe\":\"../outside\"");
    UpdateServer second;
    serveFiles(second, TwoFiles);
    Updater updater = makeUpdater({first.base(), second.base()});
    EXPECT_EQ(updater.FetchManifest().message(), "caminho inválido no manifesto: \"../outside\"");
    EXPECT_EQ(second.hits(), 0);
}

TEST_F(UpdaterTest, ADigestOfAnotherLengthEndsTheFetch)
{
    // An MD5 digest has 32 hex digits, so these are one short and one over.
    for (const size_t length : {31u, 33u}) {
        UpdateServer first;
        // 'a' is a valid hex digit, which leaves the length as the only thing wrong.
        first.setManifest("{\"format\":1,\"files\":[{\"p\":\"a.txt\",\"m\":\"" + std::string(length, 'a') + "\",\"s\":1}]}");
        UpdateServer second;
        serveFiles(second, TwoFiles);
        Updater updater = makeUpdater({first.base(), second.base()});
        EXPECT_EQ(updater.FetchManifest().message(), "manifesto inválido: md5 de a.txt");
        EXPECT_EQ(second.hits(), 0);
    }
    // Letter case plays no part in the length check.
    UpdateServer upper;
    upper.setManifest("{\"format\":1,\"files\":[{\"p\":\"a.txt\",\"m\":\"" + std::string(32, 'A') + "\",\"s\":1}]}");
    Updater updater = makeUpdater({upper.base()});
    EXPECT_FALSE(updater.FetchManifest());
}

TEST_F(UpdaterTest, KeysMatchInAnyLetterCase)
{
    UpdateServer server;
    // Mixes upper, lower and odd case at both levels of the document, and adds an unknown key that
    // has to be passed over without an error.
    server.setManifest("{\"FORMAT\":1,\"Version\":\"3.1\",\"eXe\":\"bin/game\",\"News\":\"a\\nb\",\"unknown\":[1],"
                       "\"Files\":[{\"P\":\"x\",\"M\":\"" + md5Hex("x") + "\",\"S\":1,\"Z\":21,\"K\":1}],\"DELETE\":[\"old\"]}");
    Updater updater = makeUpdater({server.base()});
    ASSERT_FALSE(updater.FetchManifest());
    const vask::Manifest& manifest = updater.manifest();
    EXPECT_EQ(manifest.Version, "3.1");
    EXPECT_EQ(manifest.Exe, "bin/game");
    // The manifest holds the two characters of a JSON escape, which arrive as one real newline.
    EXPECT_EQ(manifest.News, "a\nb");
    ASSERT_EQ(manifest.Files.size(), 1u);
    EXPECT_EQ(manifest.Files[0].P, "x");
    EXPECT_EQ(manifest.Files[0].S, 1);
    EXPECT_EQ(manifest.Files[0].Z, 21);
    EXPECT_EQ(manifest.Files[0].K, 1);
    EXPECT_EQ(manifest.Delete, std::vector<std::string>{"old"});
    // The manifest names no launcher, so the field stays empty rather than holding a blank entry.
    EXPECT_FALSE(manifest.Launcher);
}

TEST_F(UpdaterTest, AManifestPastThirtyTwoMebibytesFailsForThatBase)
{
    UpdateServer first;
    const std::string files = "\"files\":[" + entryJson({"a", "x"}) + "]";
    // The news text alone is as long as the read limit, so the closing quote and brace lie beyond
    // it and what is read cannot be complete JSON.
    first.setManifest("{\"format\":1," + files + ",\"news\":\"" + std::string(vask::ManifestReadLimit, 'n') + "\"}");
    UpdateServer second;
    serveFiles(second, TwoFiles);
    Updater updater = makeUpdater({first.base(), second.base()});
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_EQ(updater.acceptedBase(), second.base());

    Updater alone = makeUpdater({first.base()});
    // Over-long input is reported as an invalid manifest, like text that is not JSON, and not as a
    // connection failure.
    EXPECT_NE(alone.FetchManifest().message().find("(manifesto inválido: "), std::string::npos);
}

TEST_F(UpdaterTest, TlsBasesAreVerifiedAgainstTheCertificateFile)
{
    UpdateServer secure(&testIdentity());
    serveFiles(secure, TwoFiles);
    Updater updater = makeUpdater({secure.base()});
    ASSERT_EQ(run(updater), "");
    EXPECT_TRUE(updater.trusted());
    // One request for the manifest and one for each of the two files.
    EXPECT_EQ(secure.requests().size(), 3u);

    // A server whose CA the file does not hold is refused.
    TestCa stranger("stranger CA");
    // The names cover the address the updater connects to, so the unknown CA is the only ground
    // for refusal.
    const TlsIdentity foreign = stranger.issue({"DNS:localhost", "IP:127.0.0.1"});
    UpdateServer impostor(&foreign);
    serveFiles(impostor, TwoFiles);
    UpdateServer plain;
    serveFiles(plain, TwoFiles);
    Updater other = makeUpdater({impostor.base(), plain.base()});
    ASSERT_FALSE(other.FetchManifest());
    EXPECT_EQ(other.acceptedBase(), plain.base());
    // A plain base can be accepted and still not be trusted: trusted() speaks of how the manifest
    // arrived, not of whether it was read.
    EXPECT_FALSE(other.trusted());
    // The TLS handshake fails before a request is sent, so the server counts none.
    EXPECT_EQ(impostor.hits(), 0);
}

TEST_F(UpdaterTest, AStalledBaseTimesOutAndTheNextServes)
{
    UpdateServer first;
    // The hook takes over the request and leaves it without an answer, so only the updater's own
    // time limit can end it.
    first.setHook([](LoopbackConnection& connection, const std::string&) {
        connection.stall();
        return true;
    });
    UpdateServer second;
    serveFiles(second, TwoFiles);
    Updater updater = makeUpdater({first.base(), second.base()});
    // Has to be set before the fetch starts; 300 ms keeps the test short.
    updater.ManifestTimeoutMs = 300;
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_EQ(updater.acceptedBase(), second.base());
}

TEST(SafeJoin, JoinsPlainRelativePathsInsideTheFolder)
{
    std::string full;
    // SafeJoin also converts to false on success and puts the path into its last argument. The
    // folder's trailing slash is not doubled.
    EXPECT_FALSE(vask::SafeJoin("/games/vask/", "data/things/a.dat", full));
    EXPECT_EQ(full, "/games/vask/data/things/a.dat");
    // A relative folder stays relative, and a space inside a name is allowed, unlike one at its
    // end.
    EXPECT_FALSE(vask::SafeJoin("relative", "a b/c.d", full));
    EXPECT_EQ(full, "relative/a b/c.d");
    // Leading dots alone are no offence: "...a" is an ordinary name, not a parent component.
    EXPECT_FALSE(vask::SafeJoin("/g", "...a", full));
    EXPECT_EQ(full, "/g/...a");
}

TEST(SamePath, ComparesCleanAbsolutePathsExactly)
{
    // The paths are compared as cleaned text, so "b/.." cancels out whether or not such a folder
    // exists.
    EXPECT_TRUE(vask::samePath("/a/b/../c", "/a/c"));
    EXPECT_TRUE(vask::samePath("/a//c/.", "/a/c"));
    // Linux file names are case-sensitive.
    EXPECT_FALSE(vask::samePath("/a/Game", "/a/game"));
    // An empty path equals nothing, not even another empty path.
    EXPECT_FALSE(vask::samePath("", ""));
    EXPECT_FALSE(vask::samePath("/a", ""));
    // A relative path is resolved against the current directory before the comparison.
    const std::string here = vask::absolutePath(".");
    EXPECT_TRUE(vask::samePath("x/y", here + "/x/y"));
}

} // namespace
} // namespace launchertest

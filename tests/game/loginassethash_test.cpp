// The asset hash of the loaded appearance catalogue in the login of client
// version 1334 on, as the loopback game server receives it.
#include <mutex>
#include <optional>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "gamesessiontest.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"

namespace {

using Features = GameFeatures;

// A string field: a 16-bit length, then the bytes.
std::string text(const std::string& value)
{
    // Low byte of the length first: "1334" becomes 04 00 31 33 34 33. The braces build a string of
    // two characters, not one of a repeated character.
    return std::string{static_cast<char>(value.size() & 0xFF), static_cast<char>(value.size() >> 8)} + value;
}

class LoginAssetHashTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        // The base session comes first and the search path is in place before anything is loaded.
        // TearDown goes through the same parts in reverse.
        GameSessionTest::SetUp();
        g_resources.init("game_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_things.init();
        writeFile(m_dir.file("catalog-content.json"), R"([{"type": "appearances", "file": "appearances.pb"}])");
        // An empty appearance file is enough for loadAppearances to succeed, so the tests need no
        // real assets.
        writeFile(m_dir.file("appearances.pb"), "");
    }
    void TearDown() override
    {
        g_things.terminate();
        g_resources.terminate();
        GameSessionTest::TearDown();
    }

    // The body of the login the server received.
    std::string loginBody(uint16_t version)
    {
        useVersion(version, {Features::FeatureProtocolChecksum, Features::FeatureAccountNames});
        std::mutex mutex;
        std::optional<std::string> body;
        GameTestServer server(frameFormat(version, true), [&](GameTestConnection& peer) {
            const std::optional<GameTestLogin> login = receiveGameLogin(peer, {false, std::nullopt});
            std::lock_guard lock(mutex);
            // A failed login still sets a body, so the poll ends at once and the caller's search
            // fails on it.
            body = login ? login->body : "no login";
        });
        login(server);
        EXPECT_TRUE(pollUntil([&] {
            std::lock_guard lock(mutex);
            return body.has_value();
        }));
        std::lock_guard lock(mutex);
        return body.value_or("");
    }

    // Belongs to the fixture object and not to SetUp, so files written during a test survive its
    // TearDown and SetUp in between.
    TempDir m_dir;
};

} // namespace

TEST_F(LoginAssetHashTest, TheLoginCarriesTheHashFileOrItsStandIn)
{
    {
        LogCapture log;
        ASSERT_TRUE(g_things.loadAppearances("/"));
        EXPECT_NE(log.text().find("WARNING: Cannot load asset hash identifier from assets.json.sha256"), std::string::npos);
    }
    // With no hash file, a fixed word follows the version string in the login.
    EXPECT_NE(loginBody(1334).find(text("1334") + text("appearancesHash")), std::string::npos);
    TearDown();
    SetUp();

    writeFile(m_dir.file("assets.json.sha256"), "0123abcd\n");
    ASSERT_TRUE(g_things.loadAppearances("/"));
    // The file's bytes go out as they are, newline included.
    EXPECT_NE(loginBody(1340).find(text("1340") + text("0123abcd\n")), std::string::npos);
}

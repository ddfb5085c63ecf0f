/*
 * Runs the real client against web and websocket servers on the loopback interface and judges it
 * by the text it prints, then parses the served page directly with the client's HTML and CSS
 * parsers. The fixture gives each client test its own copy of the data directory. A test that uses
 * the network starts its servers first, since their ports go into the module's settings, then
 * writes those settings and only then starts the client through runUntil. The parser test at the
 * end needs neither client nor display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "clientprocess.h"
#include "common/files.h"
#include "common/loopbackserver.h"
#include "common/tempdir.h"
#include "common/testca.h"
#include "common/websockettestserver.h"
#include "dom/cssparser.h"
#include "dom/htmlparser.h"

// The bundled sample module "sample_web" as a user runs it: the client on a
// copy of data/ whose settings name loopback servers the test starts.

namespace {

// The page the module's folder holds for a web server to serve.
const std::filesystem::path NewsPage = SampleData / "sample_web" / "news.html";
// The test servers never send this on their own: it has to come from the module and is only
// returned to it, so changing it here means changing the module's script too.
const std::string EchoMessage = "hello from korvalin";

// Answers each text frame with the same text, and a close frame with one.
void echo(WebsocketTestPeer& peer, std::atomic<int>& echoed)
{
    peer.acceptUpgrade();
    while (std::optional<websocket::Frame> frame = peer.readFrame()) {
        if (frame->opcode == websocket::OpcodeClose) {
            // 0x88 is the final-fragment bit 0x80 plus opcode 8, close; 0x81 below is the same bit
            // plus opcode 1, text.
            peer.write(WebsocketTestPeer::frame(0x88, ""));
            break;
        }
        peer.write(WebsocketTestPeer::frame(0x81, frame->payload));
        ++echoed;
    }
    peer.waitForEnd();
}

class SampleWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so no client is
        // started without a display or without the data.
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(std::filesystem::exists(SampleData / "sample_web" / "sample_web.kzml"));
        // The default copy options report an existing file as an error, so the target has to be
        // fresh; the tests then rewrite settings here and leave the source data alone.
        std::filesystem::copy(SampleData, work(), std::filesystem::copy_options::recursive);
        // The servers' certificates are trusted through OpenSSL's own variable.
        writeFile(m_dir.path() / "ca.pem", m_ca.certificatePem());
        // The null driver lets OpenAL Soft run without a sound device, and XDG_DATA_HOME keeps the
        // user's files inside the temporary directory.
        m_env = {{"ALSOFT_DRIVERS", "null"}, {"XDG_DATA_HOME", m_dir.file("user")},
                 {"SSL_CERT_FILE", m_dir.file("ca.pem")}};
    }

    std::filesystem::path work() const { return m_dir.path() / "data"; }

    // Has to be called before runUntil, which starts the client on these settings.
    void setAddresses(const std::string& pageUrl, const std::string& socketUrl)
    {
        writeFile(work() / "sample_web" / "sample_web.kzml", "pageUrl: " + pageUrl + "\nsocketUrl: " + socketUrl + "\n");
    }

    // A module loaded before the sample that fetches a page of its own with
    // g_http's shared event fields.
    void addNeighbour(const std::string& url)
    {
        writeFile(work() / "neighbour" / "neighbour.kzmod",
                  "Module\n  name: neighbour\n  autoload: true\n  autoload-priority: 250\n  scripts: [neighbour]\n");
        // The local is declared ahead of the handler so that the closure captures it; the
        // request's id is assigned afterwards and compared when the answer arrives. The URL lands
        // in a single-quoted Lua string and so must not hold a quote.
        writeFile(work() / "neighbour" / "neighbour.lua", "local id\n"
                  "g_http.onGet = function(got, url, err, response)\n"
                  "  g_logger.info(string.format('neighbour: %s %s %d bytes', tostring(got == id), err, #response))\n"
                  "end\n"
                  "id = g_http.get('" + url + "', 10)\n");
    }

    // Runs the client until the output holds every line, then ends it as a user would.
    std::string runUntil(const std::vector<std::string>& lines)
    {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT,
        // and so that a missing line still leads to an orderly end. Each line has its own 30
        // seconds: three missing lines take up to 90.
        ClientProcess client(work(), {}, m_env);
        for (const std::string& line : lines)
            EXPECT_TRUE(client.waitForOutput(line, std::chrono::seconds(30))) << line << "\n" << client.output();
        // An exit code of 0 shows that the client handles the signal and shuts down itself. The
        // output is read after the wait, so it includes what is printed while closing.
        client.signal(SIGTERM);
        EXPECT_EQ(client.wait(), 0) << client.output();
        return client.output();
    }

    TempDir m_dir{"korvalin-web"};
    TestCa m_ca;
    // Built from m_ca, which must stay declared above it, as members are initialised in
    // declaration order. The certificate names both the host name and the address, so URLs of
    // either form match it.
    TlsIdentity m_identity = m_ca.issue({"DNS:localhost", "IP:127.0.0.1"});
    std::map<std::string, std::string> m_env;
};

struct Transport
{
    // Becomes the suffix of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    bool tls;
};

class SampleWebOver : public SampleWeb, public ::testing::WithParamInterface<Transport>
{};

TEST_P(SampleWebOver, FetchesThePageAndHearsItsMessageEchoed)
{
    const bool tls = GetParam().tls;
    const std::string page = readFile(NewsPage);
    ASSERT_FALSE(page.empty()) << NewsPage;
    // Every path gets the same page, which is why the neighbour's byte count is also page.size().
    LoopbackServer http([&](LoopbackConnection& connection) { connection.send(LoopbackServer::answer(page)); },
                        tls ? &m_identity : nullptr);
    // Atomic because the handler counts while the test is blocked in runUntil, and declared before
    // the socket server so that it outlives the handler using it.
    std::atomic<int> echoed{0};
    WebsocketTestServer socket([&](WebsocketTestPeer& peer) { echo(peer, echoed); }, tls ? &m_identity : nullptr);
    const std::string pageUrl = http.urlWithHost("localhost", "/news");
    const std::string socketUrl = fmt::format("{}://localhost:{}/echo", tls ? "wss" : "ws", socket.port());
    setAddresses(pageUrl, socketUrl);
    addNeighbour(http.url("/neighbour"));

    // The two spaces after "true" enclose the neighbour's error text, so this line matches only
    // when that text is empty.
    const std::string output = runUntil({"\nfps: ", fmt::format("web: socket {} closed (close_code::normal)\n", socketUrl),
                                         fmt::format("neighbour: true  {} bytes\n", page.size())});

    for (const std::string& line : {fmt::format("web: page {}: {} bytes\n", pageUrl, page.size()),
                                    fmt::format("web: socket {} open (code::websocket_open)\n", socketUrl),
                                    fmt::format("web: echo '{}'\n", EchoMessage)})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_EQ(echoed.load(), 1);
    // The neighbour's report reached its own handler; the sample's page did not.
    EXPECT_EQ(output.find("neighbour: false"), std::string::npos) << output;
    std::vector<std::string> requestLines;
    for (const std::string& request : http.requests())
        requestLines.push_back(request.substr(0, request.find("\r\n")));
    // The two requests may arrive in either order, so their first lines are sorted before
    // comparing. The encryption flags below are equal for both and need no sorting.
    std::sort(requestLines.begin(), requestLines.end());
    EXPECT_EQ(requestLines, (std::vector<std::string>{"GET /neighbour HTTP/1.0", "GET /news HTTP/1.0"}));
    EXPECT_EQ(http.encrypted(), (std::vector<bool>{tls, tls}));
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleWebOver, ::testing::Values(Transport{"Plain", false}, Transport{"Tls", true}),
                         [](const ::testing::TestParamInfo<Transport>& info) { return info.param.name; });

// Servers that fail: the client reports each failure and runs on.
TEST_F(SampleWeb, ReportsAFailingPageAndAnUntrustedSocketAndRunsOn)
{
    // Promises 100 bytes but sends the 5 of "short", which the client has to report as a truncated
    // body instead of passing on as a page.
    LoopbackServer http([](LoopbackConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    });
    // Signed by a CA the client does not trust.
    TestCa stranger("stranger CA");
    // The name matches the URL's host, so the unknown issuer is the only reason to refuse this
    // certificate.
    const TlsIdentity untrusted = stranger.issue({"DNS:localhost"});
    std::atomic<int> echoed{0};
    WebsocketTestServer socket([&](WebsocketTestPeer& peer) { echo(peer, echoed); }, &untrusted);
    const std::string pageUrl = http.url("/short");
    const std::string socketUrl = fmt::format("wss://localhost:{}/echo", socket.port());
    setAddresses(pageUrl, socketUrl);

    const std::string output = runUntil({fmt::format("web: page {} failed: ", pageUrl),
                                         fmt::format("web: socket {} failed: close_code::error ", socketUrl), "\nfps: "});

    EXPECT_NE(output.find("body truncated"), std::string::npos) << output;
    EXPECT_EQ(output.find("web: echo"), std::string::npos) << output;
    // No message reached the handler, so the connection was given up before the module could send
    // its text.
    EXPECT_EQ(echoed.load(), 0);
    EXPECT_NE(output.find("closing\n"), std::string::npos) << output;
}

// Leaves out setAddresses, so the client sees the settings as copied from the sample data.
TEST_F(SampleWeb, WithoutAddressesSkipsTheNetwork)
{
    const std::string output = runUntil({"\nfps: "});
    EXPECT_NE(output.find("web: no address in /sample_web/sample_web.kzml, the network part is skipped\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// Sorted so that the comparison does not depend on the order in which the query returns its nodes.
std::vector<std::string> sortedAttributes(const HtmlNode::NodeList& nodes, const char* name)
{
    std::vector<std::string> values;
    for (const HtmlNodePtr& node : nodes)
        values.push_back(node->getAttr(name));
    std::sort(values.begin(), values.end());
    return values;
}

// What a reader of the sample's page sees in it: the head's style sheet
// moved to the front, whose rules find their elements; decoded text with
// unknown references kept; void elements inside a paragraph closed by the
// body's end.
TEST(SampleWebPage, ParsesIntoItsStylesHeadlinesAndLinks)
{
    const HtmlNodePtr root = html::parse(readFile(NewsPage));
    ASSERT_FALSE(root->getChildren().empty());
    const HtmlNodePtr style = root->getChildren().front();
    EXPECT_EQ(style->getTag(), "style");

    const css::StyleSheet sheet = css::parse(style->textContent());
    ASSERT_EQ(sheet.rules.size(), 2u);
    ASSERT_FALSE(sheet.rules[0].declarations.empty());
    EXPECT_EQ(sheet.rules[0].declarations[0].property, "color");
    // The selector is taken from the parsed sheet rather than written out here, so this checks
    // that the CSS parser's result works as a query on the HTML tree.
    const HtmlNode::NodeList headlines = root->querySelectorAll(std::string(sheet.rules[0].selectors[0]));
    ASSERT_EQ(headlines.size(), 1u);
    EXPECT_EQ(headlines[0]->getTag(), "h1");
    const HtmlNode::NodeList firstItems = root->querySelectorAll(std::string(sheet.rules[1].selectors[0]));
    ASSERT_EQ(firstItems.size(), 1u);
    EXPECT_EQ(firstItems[0]->textContent(), "The harbour opens again");

    ASSERT_TRUE(root->querySelector("title"));
    EXPECT_EQ(root->querySelector("title")->textContent(), "Korvalin news");
    EXPECT_EQ(root->querySelectorAll("ul.news > li").size(), 3u);
    EXPECT_EQ(root->querySelector("li:last-child")->textContent(), "Fish & chips at the inn &mdash; every evening");
    EXPECT_EQ(sortedAttributes(root->querySelectorAll("ul.news a[href]"), "href"),
              (std::vector<std::string>{"/news/1", "/news/2"}));

    const HtmlNodePtr image = root->querySelector("body > p > img");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getAttr("src"), "banner.png");
    EXPECT_TRUE(image->getChildren().empty());
    // Being the paragraph's last child as well as childless shows that the image neither swallowed
    // what follows it nor was moved out of its place.
    EXPECT_EQ(image->getParent()->getChildren().back(), image);
}

} // namespace

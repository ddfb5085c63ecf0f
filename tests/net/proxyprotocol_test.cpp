// A protocol on a proxy session: what the proxy thread receives reaches
// the protocol at the test thread's connection polls, and the session's end
// comes behind every message that arrived before it.

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/proxytestserver.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/proxymanager.h"
#include "nettest.h"

namespace {

using namespace std::chrono_literals;

const GameFrameFormat Format{1098, false, false, false, {}};

class CountingProtocol : public Protocol
{
public:
    std::vector<std::string> bodies;
    std::vector<std::thread::id> threads;
    std::optional<std::error_code> error;
    size_t bodiesAtError{0};

    void say(const std::string& text)
    {
        const auto message = std::make_shared<OutputMessage>();
        message->addString(text);
        send(message);
    }

protected:
    void onConnect() override {}
    void onRecv(const InputMessagePtr& message) override
    {
        bodies.push_back(message->getString());
        threads.push_back(std::this_thread::get_id());
    }
    void onError(const std::error_code& code) override
    {
        error = code;
        bodiesAtError = bodies.size();
        Protocol::onError(code);
    }
};

TEST(ProxyProtocolTest, TheMessagesBeforeASessionsEndAllComeBeforeIt)
{
    constexpr int Count = 300;
    nettest::setClientVersion(1098);
    // Answers the first message with a run of frames, then hangs up: the
    // proxy server sends close-session right behind the last of them.
    GameTestServer server(Format, [](GameTestConnection& peer) {
        if (!peer.readBody())
            return;
        for (int i = 0; i < Count; ++i) {
            std::string body;
            const std::string text = std::to_string(i);
            body.push_back(static_cast<char>(text.size()));
            body.push_back('\0');
            peer.sendFrame(body + text);
        }
    });
    ProxyTestServer proxies(Format);
    g_proxy.init();
    g_proxy.addProxy("127.0.0.1", proxies.port(), 0);

    const auto protocol = std::make_shared<CountingProtocol>();
    protocol->connect("proxy", server.port());
    protocol->say("go");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polled without a pause, so that polls fall between the messages.
    while (!protocol->error && std::chrono::steady_clock::now() < deadline)
        Connection::poll();
    g_proxy.terminate();
    nettest::setClientVersion(0);

    ASSERT_TRUE(protocol->error) << protocol->bodies.size() << " messages, no end";
    EXPECT_EQ(*protocol->error, asio::error::eof);
    EXPECT_EQ(protocol->bodiesAtError, size_t(Count)) << "every message came before the end";
    ASSERT_EQ(protocol->bodies.size(), size_t(Count));
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(protocol->bodies[i], std::to_string(i));
        ASSERT_EQ(protocol->threads[i], std::this_thread::get_id());
    }
}

} // namespace

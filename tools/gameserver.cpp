// kvn-game-server: the loopback game server of the tests as a program. It
// listens on 127.0.0.1 at the given port and plays a session script (see
// tests/common/gametestsession.h) to each client that connects, printing
// what the client sends and, when the script confirms the player's steps,
// what each step did. The client's RSA public key is printed first.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "common/gametestsession.h"

namespace {

// Parses a session script, hands each connection to a callback that plays it and prints the
// record, and keeps the process alive until told to stop. Two globals tie this together: s_stop,
// raised by SIGINT, SIGTERM or the end of a --once session and polled by main, and s_outputMutex,
// which keeps each block of printed lines whole.
std::atomic<bool> s_stop{false};
std::mutex s_outputMutex;

void usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s PORT SCRIPT [--once]\n"
                 "Plays SCRIPT to every game client that connects to 127.0.0.1:PORT (0 takes a free port)\n"
                 "and prints what each sends; --once ends after the first session.\n",
                 program);
}

void printRecord(int session, const GameTestRecord& record)
{
    std::lock_guard lock(s_outputMutex);
    std::cout << "session " << session << "\n";
    if (record.login) {
        if (!record.login->worldLine.empty())
            std::cout << "world-line " << gameHex(record.login->worldLine) << "\n";
        std::cout << "login " << gameHex(record.login->body) << "\n";
        if (!record.login->secret.empty())
            std::cout << "secret " << gameHex(record.login->secret) << "\n";
    }
    for (const std::string& body : record.received)
        std::cout << "> " << gameHex(body) << "\n";
    for (const std::string& step : record.steps)
        std::cout << "step " << step << "\n";
    std::cout << (record.completed ? "completed" : "stopped") << "\n" << std::flush;
}

}

int main(int argc, char* argv[])
{
    if (argc < 3) {
        usage(argv[0]);
        return 2;
    }
    const bool once = argc > 3 && std::string(argv[3]) == "--once";
    std::ifstream file(argv[2]);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    GameTestScript script;
    unsigned long port = 0;
    try {
        script = GameTestScript::parse(text.str());
        port = std::stoul(argv[1]);
        // Checked before the cast to uint16_t below, where 65536 would wrap to 0 and quietly ask
        // for a free port.
        if (port > 65535)
            throw std::out_of_range("port");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 2;
    }

    // The handlers only store to an atomic; printing and shutdown stay in ordinary code.
    std::signal(SIGINT, [](int) { s_stop = true; });
    std::signal(SIGTERM, [](int) { s_stop = true; });
    const GameTestRsaKey& key = GameTestRsaKey::perRun();
    std::atomic<int> sessions{0};
    // The callback holds script, sessions and once by reference, so they are declared before
    // server, which is destroyed first on return.
    GameTestServer server(script.format(), [&](GameTestConnection& peer) {
        const int session = ++sessions;
        // The script plays to its end before printRecord takes the lock, so a long session does
        // not hold up other output.
        printRecord(session, playGameScript(peer, script));
        if (once)
            s_stop = true;
    }, static_cast<uint16_t>(port));
    {
        std::lock_guard lock(s_outputMutex);
        // Printed once the server exists, because with PORT 0 the real number comes from
        // server.port().
        std::cout << "port " << server.port() << "\nrsa-modulus " << key.modulus() << "\nrsa-exponent " << key.exponent()
                  << "\n" << std::flush;
    }
    while (!s_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

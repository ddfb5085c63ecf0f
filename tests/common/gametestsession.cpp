/*
 * Plays the server's side of a game session from a text script. Parsing yields a frame format,
 * login options, a field of tiles and an ordered list of steps; playing runs the steps on one
 * connection and stops at the first that fails. The login step decrypts the end of the client's
 * first message with an RSA key shared by the whole process and switches the connection's framer
 * to the XTEA key found there. After a script confirms steps, a walker answers the client's
 * walking while the script waits, and other messages queue for later receives.
 */
#include "common/gametestsession.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "stdext/math.h"

namespace {

constexpr uint8_t ChallengeOpcode = 0x1F;
constexpr int KeyBits = 1024;
constexpr int MaxFloor = 15;
// How long a receive waits for a frame that is no step.
constexpr auto ReceiveLimit = std::chrono::seconds(10);
// How often a session waiting on a walking client looks at the server's stop.
constexpr int PumpMillis = 50;

// Coordinates must fit 16 unsigned bits.
bool onMap(int coordinate)
{
    return coordinate >= 0 && coordinate <= 0xFFFF;
}

std::string decimal(const BIGNUM* number)
{
    // OpenSSL allocates this text, so it is copied and then released with OPENSSL_free.
    char* text = BN_bn2dec(number);
    std::string result(text);
    OPENSSL_free(text);
    return result;
}

// The caller makes sure that four bytes exist from `at` on.
uint32_t readLe32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

}

// Owns the three numbers. They start as null so that OpenSSL allocates them when the key is read,
// and freeing a null one is harmless; the private exponent is wiped as it is freed.
struct GameTestRsaKey::Numbers
{
    BIGNUM* n{nullptr};
    BIGNUM* e{nullptr};
    BIGNUM* d{nullptr};
    ~Numbers()
    {
        BN_free(n);
        BN_free(e);
        BN_clear_free(d);
    }
};

const GameTestRsaKey& GameTestRsaKey::perRun()
{
    // Made on the first call and shared by every later one, so a client given the modulus and
    // exponent matches each login of the same process. Initialisation of a local static is
    // thread-safe.
    static const GameTestRsaKey key;
    return key;
}

GameTestRsaKey::GameTestRsaKey() : m_numbers(std::make_unique<Numbers>())
{
    EVP_PKEY* key = EVP_RSA_gen(KeyBits);
    if (!key || !EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &m_numbers->n) ||
        !EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &m_numbers->e) ||
        !EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &m_numbers->d))
        throw std::runtime_error("game test server: cannot make an RSA key");
    // The numbers fetched above are copies and outlive the key object.
    EVP_PKEY_free(key);
    m_modulus = decimal(m_numbers->n);
    m_exponent = decimal(m_numbers->e);
    // In bytes: 128 for a 1024-bit modulus. It is also the only block length decrypt() takes.
    m_size = BN_num_bytes(m_numbers->n);
}

GameTestRsaKey::~GameTestRsaKey() = default;

// Plain modular exponentiation: no padding scheme is removed, and the caller gets the whole block,
// leading zeros included.
std::optional<std::string> GameTestRsaKey::decrypt(std::string_view block) const
{
    if (static_cast<int>(block.size()) != m_size)
        return std::nullopt;
    BN_CTX* context = BN_CTX_new();
    BIGNUM* cipher = BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), m_size, nullptr);
    BIGNUM* plain = BN_new();
    std::optional<std::string> result;
    // A block whose value is not below the modulus cannot be a valid ciphertext and gives nothing.
    if (context && cipher && plain && BN_cmp(cipher, m_numbers->n) < 0 &&
        BN_mod_exp(plain, cipher, m_numbers->d, m_numbers->n, context)) {
        std::string bytes(static_cast<size_t>(m_size), '\0');
        // As a number the plain text loses its leading zero bytes; padding to the full size
        // restores them, which keeps the first byte and the key offsets in place.
        if (BN_bn2binpad(plain, reinterpret_cast<unsigned char*>(bytes.data()), m_size) == m_size)
            result = std::move(bytes);
    }
    BN_clear_free(plain);
    BN_free(cipher);
    BN_CTX_free(context);
    return result;
}

std::optional<GameTestLogin> receiveGameLogin(GameTestConnection& peer, const GameTestLoginOptions& options)
{
    GameTestLogin login;
    GameFrameFormat& format = peer.framer().format();
    // The world line comes before any frame and has no size field, so it must be taken off the
    // stream first. It is kept with its line feed.
    if (format.clientVersion >= 1200) {
        const std::optional<std::string> line = peer.readLine();
        if (!line)
            return std::nullopt;
        login.worldLine = *line;
    }
    // The challenge goes out before the client's login is read, and so before this function turns
    // XTEA on. Its body is the opcode, four timestamp bytes with the lowest first and the random
    // byte: 6 bytes, or 7 from version 1405.
    if (options.challenge) {
        std::string body(1, static_cast<char>(ChallengeOpcode));
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<char>(options.challenge->timestamp >> (8 * i)));
        body.push_back(static_cast<char>(options.challenge->random));
        if (format.clientVersion >= 1405)
            body.push_back('\0');
        if (!peer.sendFrame(body))
            return std::nullopt;
    }
    const std::optional<std::string> body = peer.readBody();
    if (!body)
        return std::nullopt;
    login.body = *body;
    if (options.rsa) {
        const GameTestRsaKey& key = GameTestRsaKey::perRun();
        if (static_cast<int>(body->size()) < key.size())
            return std::nullopt;
        // The RSA block is the last key.size() bytes of the body; whatever precedes it stays
        // readable in login.body.
        const std::optional<std::string> secret = key.decrypt(std::string_view(*body).substr(body->size() - key.size()));
        // A block made for another key would rarely decrypt to a leading zero, so this byte tells
        // whether the keys match.
        if (!secret || (*secret)[0] != '\0')
            return std::nullopt;
        login.secret = *secret;
        // The four key words follow the zero byte, at offsets 1, 5, 9 and 13.
        for (int i = 0; i < 4; ++i)
            login.key[i] = readLe32(*secret, 1 + 4 * i);
        // `format` refers to the connection's own framer, so from here on frames in both
        // directions use XTEA. The login had to be unframed before this.
        format.xtea = true;
        format.key = login.key;
    }
    return login;
}

// Reads one command per line and throws at the first line it cannot read. Settings and field areas
// go straight into the script, wherever they stand, while the other commands append steps in their
// order.
GameTestScript GameTestScript::parse(std::string_view text)
{
    GameTestScript script;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A '#' starts a comment anywhere in a line. It is cut from `line` itself, so an error
        // message shows the line without it.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string command;
        // Blank and comment lines do nothing but still count, which keeps the numbers in errors
        // right.
        if (!(words >> command))
            continue;
        std::string rest;
        // The remainder is kept as text for hex bytes and also wrapped in a stream for numbers.
        std::getline(words, rest);
        std::istringstream arguments(rest);
        // Throws, so the code after a failed check never runs with half-read values.
        const auto fail = [&] {
            throw std::runtime_error("line " + std::to_string(number) + ": cannot read '" + line + "'");
        };
        if (command == "version") {
            if (!(arguments >> script.m_format.clientVersion))
                fail();
        } else if (command == "checksum") {
            script.m_format.checksum = true;
        } else if (command == "sequenced") {
            script.m_format.sequenced = true;
        } else if (command == "no-rsa") {
            script.m_login.rsa = false;
        } else if (command == "challenge") {
            unsigned timestamp = 0;
            unsigned random = 0;
            // The random number is sent as a single byte, so a larger value is refused rather than
            // cut off.
            if (!(arguments >> timestamp >> random) || random > 255)
                fail();
            script.m_login.challenge = GameTestChallenge{timestamp, static_cast<uint8_t>(random)};
        } else if (command == "login") {
            script.m_steps.push_back({Step::Login, {}, 0});
        } else if (command == "send") {
            const std::string body = gameBytes(rest);
            // gameBytes() answers bad hex and no hex alike with an empty string, and both are
            // refused here.
            if (body.empty())
                fail();
            script.m_steps.push_back({Step::Send, body, 0});
        } else if (command == "receive") {
            script.m_steps.push_back({Step::Receive, {}, 0});
        } else if (command == "wait") {
            int millis = 0;
            if (!(arguments >> millis) || millis < 0)
                fail();
            script.m_steps.push_back({Step::Wait, {}, millis});
        } else if (command == "expect-close") {
            script.m_steps.push_back({Step::ExpectClose, {}, 0});
        } else if (command == "close") {
            script.m_steps.push_back({Step::Close, {}, 0});
        } else if (command == "tiles" || command == "walls") {
            GameTestField::Area area;
            std::string hex;
            // Corners must be in order, though left may equal right and top may equal bottom.
            if (!(arguments >> area.left >> area.top >> area.right >> area.bottom >> area.z) || !onMap(area.left) ||
                !onMap(area.right) || !onMap(area.top) || !onMap(area.bottom) || area.left > area.right ||
                area.top > area.bottom || area.z < 0 || area.z > MaxFloor)
                fail();
            std::getline(arguments, hex);
            const std::string things = gameBytes(hex);
            // An area may be given without things, so an empty result is an error only when the
            // text held something other than blanks.
            if (things.empty() && hex.find_first_not_of(" \t\r") != std::string::npos)
                fail();
            script.m_field.place(area, things, command == "walls");
        } else if (command == "confirm-steps") {
            Step step{Step::ConfirmSteps, {}, 0};
            GameTestPosition& at = step.walk.position;
            if (!(arguments >> step.walk.player >> at.x >> at.y >> at.z >> step.walk.pathStepMillis) || !onMap(at.x) ||
                !onMap(at.y) || at.z < 0 || at.z > MaxFloor || step.walk.pathStepMillis < 0)
                fail();
            script.m_steps.push_back(step);
        } else {
            fail();
        }
    }
    return script;
}

namespace {

// The client's end of a played script. Until the script confirms steps it
// reads and waits as the script says; from then on whatever waits reads
// the client's frames, answers its steps and keeps the other frames, in
// their order, for the script's receives.
class ScriptPeer
{
public:
    // Both arguments are kept as references and must outlive this object.
    ScriptPeer(GameTestConnection& peer, const GameTestField& field) : m_peer(peer), m_field(field) {}

    GameTestConnection& connection() { return m_peer; }
    // A second call replaces the walker, and the log of the earlier one goes with it.
    void confirmSteps(const GameTestWalkStart& start) { m_walker.emplace(m_field, start); }
    std::vector<std::string> stepLog() const { return m_walker ? m_walker->log() : std::vector<std::string>{}; }

    bool send(std::string_view body) { return m_peer.sendFrame(body); }

    std::optional<std::string> receive()
    {
        if (!m_walker)
            return m_peer.readBody();
        // The limit counts from the client's last message, as a plain
        // receive's does.
        auto deadline = Clock::now() + ReceiveLimit;
        // Messages already kept are handed out first, even after the connection has closed.
        // Answered steps also renew the limit, so a client that keeps walking can hold a receive
        // open beyond 10 seconds.
        while (m_kept.empty() && !m_closed && Clock::now() < deadline)
            if (pump(deadline))
                deadline = Clock::now() + ReceiveLimit;
        if (m_kept.empty())
            return std::nullopt;
        std::string body = std::move(m_kept.front());
        m_kept.erase(m_kept.begin());
        return body;
    }

    void wait(int millis)
    {
        // Without a walker nothing is read while sleeping; what the client sends stays in the
        // socket for the next receive.
        if (!m_walker) {
            std::this_thread::sleep_for(std::chrono::milliseconds(millis));
            return;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
        while (!m_closed && Clock::now() < deadline)
            pump(deadline);
    }

    bool expectClose()
    {
        if (!m_walker)
            return m_peer.waitForClose();
        while (!m_closed && !m_peer.stopping())
            pump(Clock::now() + std::chrono::milliseconds(PumpMillis));
        // The server's stop also ends the loop, but it does not count as a close by the client.
        return !m_peer.stopping();
    }

private:
    using Clock = GameTestWalker::Clock;

    // Takes the path's due steps, then reads what comes until the
    // deadline (or the next path step); true when the client sent a message.
    bool pump(Clock::time_point deadline)
    {
        // More than one path step may be due after a delay, so the loop catches up before anything
        // is read.
        while (m_walker->pathStepDue() && *m_walker->pathStepDue() <= Clock::now())
            sendAll(m_walker->takePathStep());
        if (const auto due = m_walker->pathStepDue(); due && *due < deadline)
            deadline = *due;
        // May be negative once the deadline has passed. The clamp below turns -3 into 0, a mere
        // look at the socket, and 120 into 50, after which the caller's loop comes round again and
        // sees a stop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (m_peer.stopping()) {
            m_closed = true;
            return false;
        }
        if (m_peer.quietFor(static_cast<int>(std::clamp<long long>(left, 0, PumpMillis))))
            return false;
        const std::optional<std::string> body = m_peer.readBody();
        // No body means a failed read or a frame that does not check out; either one ends the
        // session.
        if (!body) {
            m_closed = true;
            return false;
        }
        // The walker returns nothing for a message it does not handle, and only such messages are
        // kept for the script.
        if (const auto answer = m_walker->answer(*body))
            sendAll(*answer);
        else
            m_kept.push_back(*body);
        return true;
    }

    void sendAll(const std::vector<std::string>& frames)
    {
        for (const std::string& frame : frames)
            if (!m_peer.sendFrame(frame))
                m_closed = true;
    }

    GameTestConnection& m_peer;
    const GameTestField& m_field;
    std::optional<GameTestWalker> m_walker;
    std::vector<std::string> m_kept;
    // Set by a server stop, a failed read or a failed send, and never cleared. It ends every wait
    // that pumps.
    bool m_closed{false};
};

// Returns false at the first step that fails; what was recorded until then stays in `record`.
bool playSteps(ScriptPeer& peer, const GameTestScript& script, GameTestRecord& record)
{
    for (const GameTestScript::Step& step : script.steps()) {
        switch (step.kind) {
            case GameTestScript::Step::Login:
                record.login = receiveGameLogin(peer.connection(), script.loginOptions());
                if (!record.login)
                    return false;
                break;
            case GameTestScript::Step::Send:
                if (!peer.send(step.body))
                    return false;
                break;
            case GameTestScript::Step::Receive: {
                const std::optional<std::string> body = peer.receive();
                if (!body)
                    return false;
                record.received.push_back(*body);
                break;
            }
            case GameTestScript::Step::Wait:
                peer.wait(step.millis);
                break;
            case GameTestScript::Step::ExpectClose:
                if (!peer.expectClose())
                    return false;
                break;
            case GameTestScript::Step::Close:
                // Steps after a close are not played. The socket itself is closed by the server
                // once the handler returns.
                return true;
            case GameTestScript::Step::ConfirmSteps:
                peer.confirmSteps(step.walk);
                break;
        }
    }
    return true;
}

} // namespace

// Uses the script's steps, login options and field but not its frame format, which the connection
// must already have been given. The step log is taken even when the script did not complete.
GameTestRecord playGameScript(GameTestConnection& connection, const GameTestScript& script)
{
    GameTestRecord record;
    ScriptPeer peer(connection, script.field());
    record.completed = playSteps(peer, script, record);
    record.steps = peer.stepLog();
    return record;
}

// Blanks may stand anywhere, even inside a pair: "1f 0a" and "1 f0a" both give the bytes 1F 0A.
// Any other character, or an odd number of digits as in "1f0", gives an empty string.
std::string gameBytes(std::string_view hex)
{
    std::string bytes;
    // The first digit of an unfinished pair, or -1 between pairs.
    int high = -1;
    for (const char c : hex) {
        const int digit = stdext::hex_digit_value(c);
        if (digit < 0) {
            if (c != ' ' && c != '\t' && c != '\r')
                return {};
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    return high < 0 ? bytes : std::string();
}

// Lower-case pairs with one space between them, a form that gameBytes() reads back.
std::string gameHex(std::string_view bytes)
{
    std::string text;
    static const char* digits = "0123456789abcdef";
    for (const char c : bytes) {
        if (!text.empty())
            text.push_back(' ');
        // The cast keeps bytes from 0x80 up from becoming negative indexes: 0x9c gives '9' and
        // then 'c'.
        text.push_back(digits[static_cast<uint8_t>(c) >> 4]);
        text.push_back(digits[static_cast<uint8_t>(c) & 15]);
    }
    return text;
}

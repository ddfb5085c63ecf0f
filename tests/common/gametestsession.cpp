#include "common/gametestsession.h"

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

std::string decimal(const BIGNUM* number)
{
    char* text = BN_bn2dec(number);
    std::string result(text);
    OPENSSL_free(text);
    return result;
}

uint32_t readLe32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

}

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
    EVP_PKEY_free(key);
    m_modulus = decimal(m_numbers->n);
    m_exponent = decimal(m_numbers->e);
    m_size = BN_num_bytes(m_numbers->n);
}

GameTestRsaKey::~GameTestRsaKey() = default;

std::optional<std::string> GameTestRsaKey::decrypt(std::string_view block) const
{
    if (static_cast<int>(block.size()) != m_size)
        return std::nullopt;
    BN_CTX* context = BN_CTX_new();
    BIGNUM* cipher = BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), m_size, nullptr);
    BIGNUM* plain = BN_new();
    std::optional<std::string> result;
    if (context && cipher && plain && BN_cmp(cipher, m_numbers->n) < 0 &&
        BN_mod_exp(plain, cipher, m_numbers->d, m_numbers->n, context)) {
        std::string bytes(static_cast<size_t>(m_size), '\0');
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
    if (format.clientVersion >= 1200) {
        const std::optional<std::string> line = peer.readLine();
        if (!line)
            return std::nullopt;
        login.worldLine = *line;
    }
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
        const std::optional<std::string> secret = key.decrypt(std::string_view(*body).substr(body->size() - key.size()));
        if (!secret || (*secret)[0] != '\0')
            return std::nullopt;
        login.secret = *secret;
        for (int i = 0; i < 4; ++i)
            login.key[i] = readLe32(*secret, 1 + 4 * i);
        format.xtea = true;
        format.key = login.key;
    }
    return login;
}

GameTestScript GameTestScript::parse(std::string_view text)
{
    GameTestScript script;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        std::string rest;
        std::getline(words, rest);
        std::istringstream arguments(rest);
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
            if (!(arguments >> timestamp >> random) || random > 255)
                fail();
            script.m_login.challenge = GameTestChallenge{timestamp, static_cast<uint8_t>(random)};
        } else if (command == "login") {
            script.m_steps.push_back({Step::Login, {}, 0});
        } else if (command == "send") {
            const std::string body = gameBytes(rest);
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
        } else {
            fail();
        }
    }
    return script;
}

GameTestRecord playGameScript(GameTestConnection& peer, const GameTestScript& script)
{
    GameTestRecord record;
    for (const GameTestScript::Step& step : script.steps()) {
        switch (step.kind) {
            case GameTestScript::Step::Login:
                record.login = receiveGameLogin(peer, script.loginOptions());
                if (!record.login)
                    return record;
                break;
            case GameTestScript::Step::Send:
                if (!peer.sendFrame(step.body))
                    return record;
                break;
            case GameTestScript::Step::Receive: {
                const std::optional<std::string> body = peer.readBody();
                if (!body)
                    return record;
                record.received.push_back(*body);
                break;
            }
            case GameTestScript::Step::Wait:
                std::this_thread::sleep_for(std::chrono::milliseconds(step.millis));
                break;
            case GameTestScript::Step::ExpectClose:
                if (!peer.waitForClose())
                    return record;
                break;
            case GameTestScript::Step::Close:
                record.completed = true;
                return record;
        }
    }
    record.completed = true;
    return record;
}

std::string gameBytes(std::string_view hex)
{
    std::string bytes;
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

std::string gameHex(std::string_view bytes)
{
    std::string text;
    static const char* digits = "0123456789abcdef";
    for (const char c : bytes) {
        if (!text.empty())
            text.push_back(' ');
        text.push_back(digits[static_cast<uint8_t>(c) >> 4]);
        text.push_back(digits[static_cast<uint8_t>(c) & 15]);
    }
    return text;
}

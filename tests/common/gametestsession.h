#pragma once

// The game server's side of a session, on a GameTestConnection: the login
// handshake (world-name line, an optional challenge, the login frame with
// its RSA block opened by a key made once per run, then XTEA under the key
// the block carried) and scripted sessions that send frames and record
// what the client sends.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/gametestserver.h"
#include "common/gametestwalker.h"

// An RSA key pair made for one run; the client gets its public half.
class GameTestRsaKey
{
public:
    static const GameTestRsaKey& perRun();
    ~GameTestRsaKey();

    // Decimal texts, as the client's g_crypt.rsaSetPublicKey takes them.
    const std::string& modulus() const { return m_modulus; }
    const std::string& exponent() const { return m_exponent; }
    int size() const { return m_size; }
    // Raw RSA decryption (no padding) of one block of size() bytes.
    std::optional<std::string> decrypt(std::string_view block) const;

private:
    GameTestRsaKey();
    struct Numbers;
    std::unique_ptr<Numbers> m_numbers;
    std::string m_modulus;
    std::string m_exponent;
    int m_size{0};
};

struct GameTestChallenge
{
    uint32_t timestamp{0};
    uint8_t random{0};
};

struct GameTestLoginOptions
{
    // The login frame's last key-size bytes are the RSA block; what
    // follows the login is XTEA-protected with the key it carries.
    bool rsa{true};
    // Sent before the login frame is read.
    std::optional<GameTestChallenge> challenge;
};

struct GameTestLogin
{
    // The world name and line feed (client version 1200 and later).
    std::string worldLine;
    // The login message's body as it came, RSA block still encrypted.
    std::string body;
    // The decrypted RSA block (with rsa).
    std::string secret;
    std::array<uint32_t, 4> key{};
};

// Reads the login; from then on the connection's framer uses the key.
std::optional<GameTestLogin> receiveGameLogin(GameTestConnection& peer, const GameTestLoginOptions& options = {});

// A session script, one command a line ('#' starts a comment):
//   version N              client version of the frames (default 1098)
//   checksum | sequenced   the frames' field, from the start
//   no-rsa                 the login carries no RSA block (feature 63 off)
//   challenge T R          send the login challenge first (feature 3)
//   login                  read the world-name line and the login frame
//   send HEX               send one frame of this body ("0a 0b" or "0a0b")
//   receive                wait for one frame from the client and record it
//   wait MS                pause
//   expect-close           wait until the client closes
//   close                  end the session
// and, for a client at 1098 walking a field of tiles:
//   tiles X1 Y1 X2 Y2 Z HEX   the rectangle's tiles hold these thing records
//   walls X1 Y1 X2 Y2 Z HEX   the same, refusing steps; a later line covers
//                             an earlier one; what none covers is off the
//                             field: no tile, and no step onto it
//   confirm-steps ID X Y Z MS from here on the steps of player ID, now at
//                             (X, Y, Z), are answered wherever the script
//                             waits (receive skips them, expect-close waits
//                             for the close without a limit); an auto walk
//                             takes a step every MS
class GameTestScript
{
public:
    struct Step
    {
        enum Kind { Login, Send, Receive, Wait, ExpectClose, Close, ConfirmSteps } kind;
        std::string body;
        int millis{0};
        GameTestWalkStart walk{};
    };

    // Throws std::runtime_error naming the line of a command it does not know.
    static GameTestScript parse(std::string_view text);

    const GameFrameFormat& format() const { return m_format; }
    const GameTestLoginOptions& loginOptions() const { return m_login; }
    const std::vector<Step>& steps() const { return m_steps; }
    const GameTestField& field() const { return m_field; }

private:
    GameFrameFormat m_format;
    GameTestLoginOptions m_login;
    std::vector<Step> m_steps;
    GameTestField m_field;
};

// What the client sent during a played script.
struct GameTestRecord
{
    std::optional<GameTestLogin> login;
    std::vector<std::string> received;
    // What the confirmed steps did (GameTestWalker::log).
    std::vector<std::string> steps;
    // The script ran to its end (a failed login or receive stops it).
    bool completed{false};
};

GameTestRecord playGameScript(GameTestConnection& peer, const GameTestScript& script);

// Bytes from hex pairs, blanks ignored; and back, "0a 0b".
std::string gameBytes(std::string_view hex);
std::string gameHex(std::string_view bytes);

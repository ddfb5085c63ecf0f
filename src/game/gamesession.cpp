// The session's lifecycle: login, replay, game start and end, disconnect,
// and the server's session messages, each raised as a Lua event on g_game.
#include <filesystem>
#include <fstream>
#include <optional>

#include <asio/error.hpp>

#include "events/eventdispatcher.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "settings/crypt.h"
#include "stdext/exception.h"
#include "world/localplayer.h"
#include "world/map.h"

using gameevent::raise;

void Game::checkCanLogin() const
{
    if (m_protocolGame || m_online)
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (getProtocolVersion() == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, int worldPort, const std::string& characterName,
                      const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordFile)
{
    checkCanLogin();
    // A port outside the 16 bits would silently name another one.
    if (worldPort <= 0 || worldPort > 0xFFFF)
        throw stdext::exception("Invalid world port {}.", worldPort);
    // The login message is padded to the key's size and its secret block
    // encrypted with it: without a key no login message can be made.
    if (g_crypt.rsaGetSize() <= 0)
        throw stdext::exception("Must set an RSA public key (g_crypt.rsaSetPublicKey) before logging.");
    resetGameStates();

    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->onCreate();
    m_localPlayer->setName(characterName);
    m_protocolGame = std::make_shared<ProtocolGame>();
    if (!recordFile.empty())
        m_protocolGame->setRecorder(std::make_shared<PacketRecorder>(recordFile));
    m_characterName = characterName;
    g_gameFeatures.setWorldName(worldName);
    m_protocolGame->login(account, password, worldHost, static_cast<uint16_t>(worldPort), characterName,
                          authenticatorToken, sessionKey);
}

void Game::playRecord(const std::string& file)
{
    checkCanLogin();
    // A name the recorder refuses, or a file that cannot be read.
    const std::optional<std::filesystem::path> path = PacketRecorder::recordPath(file);
    if (!path || !std::ifstream(*path))
        throw stdext::exception("Invalid record file.");
    const auto player = std::make_shared<PacketPlayer>(file);
    resetGameStates();
    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->setName("Player");
    m_protocolGame = std::make_shared<ProtocolGame>();
    m_characterName = "Player";
    g_gameFeatures.setWorldName("Record");
    m_protocolGame->replay(player);
}

void Game::cancelLogin()
{
    if (m_protocolGame)
        m_protocolGame->sendLogout();
    processDisconnect();
}

void Game::forceLogout()
{
    if (!m_online)
        return;
    if (m_protocolGame)
        m_protocolGame->sendLogout();
    processDisconnect();
}

void Game::safeLogout()
{
    if (m_online && m_protocolGame)
        m_protocolGame->sendLogout();
}

void Game::processDisconnect()
{
    if (m_online)
        processGameEnd();
    if (m_protocolGame) {
        // The protocol may be the caller: it lives on through its own
        // reference until its handler returns.
        const ProtocolGamePtr protocol = std::move(m_protocolGame);
        m_protocolGame = nullptr;
        protocol->disconnect();
    }
}

void Game::processLogin()
{
    raise("onLogin");
}

void Game::processLoginError(const std::string& message)
{
    raise("onLoginError", message);
}

void Game::processLoginAdvice(const std::string& message)
{
    raise("onLoginAdvice", message);
}

void Game::processLoginWait(const std::string& message, int seconds)
{
    raise("onLoginWait", message, seconds);
}

void Game::processPendingGame()
{
    // The local player's pending-game flag is set here once it exists.
    raise("onPendingGame");
    if (m_protocolGame)
        m_protocolGame->sendEnterGame();
}

void Game::processEnterGame()
{
    // An event posted here clears the local player's pending-game flag,
    // holding the player until it runs, once the world model has one.
    raise("onEnterGame");
}

void Game::processGameStart()
{
    m_online = true;
    setTargetFps(0);
    if (m_protocolGame)
        m_protocolGame->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    if (getFeature(GameFeatures::FeatureClientPing) || getFeature(GameFeatures::FeatureExtendedClientPing))
        schedulePing();
    m_connectionCheckEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, ConnectionCheckMillis);
    raise("onGameStart");
}

void Game::processGameEnd()
{
    if (m_frameRate.getTargetFps && m_frameRate.getTargetFps() != OfflineTargetFps)
        setTargetFps(OfflineTargetFps);
    m_online = false;
    raise("onGameEnd");
    if (m_connectionFailingWarned) {
        raise("onConnectionFailing", false);
        m_connectionFailingWarned = false;
    }
    resetGameStates();
    g_gameFeatures.setWorldName("");
    m_characterName.clear();
    g_map.cleanDynamicThings();
}

void Game::processConnectionError(const std::error_code& error)
{
    if (!m_protocolGame)
        return;
    // A clean close by the server ends the session without an error.
    if (error != asio::error::eof)
        raise("onConnectionError", error.message(), error.value());
    processDisconnect();
}

void Game::processDeath(int deathType, int penalty)
{
    m_dead = true;
    if (m_localPlayer)
        m_localPlayer->stopWalk();
    raise("onDeath", deathType, penalty);
}

void Game::processGMActions(const std::vector<uint8_t>& actions)
{
    m_gmActions = actions;
    raise("onGMActions", actions);
}

void Game::processServerError(uint8_t code, const std::string& message)
{
    raise("onServerError", code, message);
}

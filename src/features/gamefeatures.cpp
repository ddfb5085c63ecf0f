/*
 * Keeps the one process-wide record of client version, protocol version and feature bits, and
 * answers questions derived from them. A new version is validated, stored and only then announced
 * to Lua through g_game, so handlers read the new state. A new client version empties the feature
 * set, so features have to be switched on after it.
 */
#include "features/gamefeatures.h"

#include "core/global.h"
#include "features/gameconfig.h"
#include "features/messagemodes.h"
#include "lua/luacalls.h"
#include "net/gamewiresource.h"
#include "stdext/exception.h"

namespace
{
    constinit Global<GameFeatures> s_gameFeatures;

    void checkVersion(uint16_t version, const char* kind)
    {
        if (version != 0 && (version < GameFeatures::FirstSupportedVersion || version > g_gameConfig.getLastSupportedVersion()))
            throw stdext::exception("{} version {} not supported", kind, version);
    }

    void checkFeature(int feature)
    {
        // The sign test has to come before the callers cast to size_t, where -1 would turn into a
        // huge position.
        if (feature < 0 || feature >= GameFeatures::FeatureCount)
            throw stdext::exception("invalid bitset position");
    }
}

constinit GameFeatures& g_gameFeatures = s_gameFeatures.object;

void GameFeatures::setClientVersion(uint16_t version)
{
    // Setting the current version again keeps the features and calls no Lua handler.
    if (version == m_clientVersion)
        return;
    checkVersion(version, "Client");
    // Cleared before the Lua callback, so features that the handler enables for the new version
    // stay on.
    m_features.reset();
    m_clientVersion = version;
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

void GameFeatures::setProtocolVersion(uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    checkVersion(version, "Protocol");
    m_protocolVersion = version;
    messagemodes::buildMessageModeTable(version);
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

bool GameFeatures::getFeature(int feature) const
{
    checkFeature(feature);
    return m_features.test(static_cast<size_t>(feature));
}

void GameFeatures::setFeature(int feature, bool enabled)
{
    checkFeature(feature);
    m_features.set(static_cast<size_t>(feature), enabled);
}

// The client is built for Linux only; a custom OS still stands in for it.
uint16_t GameFeatures::getOs() const
{
    return m_customOs != 0 ? m_customOs : OsLinux;
}

bool GameFeatures::isUsingProtobuf() const
{
    return m_protocolVersion >= FirstProtobufProtocolVersion && !getFeature(FeatureLegacyAssets);
}

std::string GameFeatures::formatCreatureName(const std::string& name) const
{
    std::string formatted = name;
    if (!getFeature(FeatureFormatCreatureName))
        return formatted;
    // Only a space starts a new word: "war-wolf den" becomes "War-wolf Den", and bytes outside a
    // to z stay as they are.
    bool wordStart = true;
    for (char& c : formatted) {
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        wordStart = c == ' ';
    }
    return formatted;
}

void GameFeatures::installNetworkSources()
{
    // The lambdas read g_gameFeatures at each call, so later changes show without installing
    // again.
    gamewire::setSources([] { return g_gameFeatures.getClientVersion(); }, [] { return g_gameFeatures.getWorldName(); });
}

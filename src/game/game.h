#pragma once

#include <cstdint>
#include <string>

#include "features/gamefeatures.h"

// The game session. Its versions and features are those of the features
// layer (`g_gameFeatures`); changing a version is refused while online.
class Game
{
public:
    uint16_t getClientVersion() const { return g_gameFeatures.getClientVersion(); }
    void setClientVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return g_gameFeatures.getProtocolVersion(); }
    void setProtocolVersion(uint16_t version);

    bool getFeature(int feature) const { return g_gameFeatures.getFeature(feature); }
    void enableFeature(int feature) { g_gameFeatures.enableFeature(feature); }
    void disableFeature(int feature) { g_gameFeatures.disableFeature(feature); }
    void setFeature(int feature, bool enabled) { g_gameFeatures.setFeature(feature, enabled); }

    uint16_t getOs() const { return g_gameFeatures.getOs(); }
    void setCustomOs(uint16_t os) { g_gameFeatures.setCustomOs(os); }
    bool isUsingProtobuf() const { return g_gameFeatures.isUsingProtobuf(); }
    std::string formatCreatureName(const std::string& name) const { return g_gameFeatures.formatCreatureName(name); }

    const std::string& getWorldName() const { return g_gameFeatures.getWorldName(); }
    bool isOnline() const { return m_online; }

private:
    bool m_online{false};
};

extern Game& g_game;

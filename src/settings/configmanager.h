#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/config.h"

// g_configs: the settings file, the other open configuration files, and
// the graphics options read once from "config.ini".
class ConfigManager
{
public:
    void init();
    void terminate();

    ConfigPtr getSettings() { return m_settings; }
    ConfigPtr loadSettings(const std::string& file);
    void saveSettings();

    ConfigPtr get(const std::string& file);
    ConfigPtr load(const std::string& file);
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);

    void loadGraphicsOptions(const std::string& file = "config.ini");

    // Upper bound of every texture atlas's side.
    uint16_t getMaxAtlasSize() const { return m_maxAtlasSize; }
    // 0: the graphics default; not positive as a signed 16-bit value: no atlas.
    uint16_t getMapAtlasSize() const { return m_mapAtlasSize; }
    uint16_t getForegroundAtlasSize() const { return m_foregroundAtlasSize; }
    // Empty: the game configuration's own font for that kind of text.
    const std::string& getWidgetFont() const { return m_widgetFont; }
    const std::string& getStaticTextFont() const { return m_staticTextFont; }
    const std::string& getAnimatedTextFont() const { return m_animatedTextFont; }
    const std::string& getCreatureTextFont() const { return m_creatureTextFont; }
    const std::string& getItemCountFont() const { return m_itemCountFont; }

private:
    static bool checkFileName(const std::string& file);
    ConfigPtr open(const std::string& file, bool createMissing);

    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;

    uint16_t m_maxAtlasSize = 8192;
    uint16_t m_mapAtlasSize = 0;
    uint16_t m_foregroundAtlasSize = 2048;
    std::string m_widgetFont;
    std::string m_staticTextFont;
    std::string m_animatedTextFont;
    std::string m_creatureTextFont;
    std::string m_itemCountFont;
};

extern ConfigManager& g_configs;

/*
 * Keeps one settings configuration plus a list of other open ones, and reads the graphics options
 * into plain members. init comes first: it makes the settings object, which loadSettings then
 * fills from a file, and reads the options from their default file. load and create both go
 * through open, which hands back the configuration already listed under that name or makes and
 * lists a new one. The pointers are shared, so a caller may still hold a configuration that unload
 * or terminate has unloaded and dropped here.
 */
#include "settings/configmanager.h"

#include <algorithm>
#include <memory>

#include <INIReader.h>

#include "core/global.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

namespace
{
    Global<ConfigManager> s_configs;
}

constinit ConfigManager& g_configs = s_configs.object;

void ConfigManager::init()
{
    m_settings = std::make_shared<Config>();
    loadGraphicsOptions();
}

void ConfigManager::terminate()
{
    // Null when init has not run or terminate already has, so a second call does nothing.
    if (m_settings) {
        m_settings->save();
        m_settings->unload();
        m_settings.reset();
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

bool ConfigManager::checkFileName(const std::string& file)
{
    if (!file.empty())
        return true;
    g_logger.error("Must provide a configuration file to load.");
    return false;
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (!checkFileName(file) || !m_settings)
        return nullptr;
    // A failed load gives the caller null but keeps m_settings, so saveSettings still acts on that
    // object.
    return m_settings->load(file) ? m_settings : nullptr;
}

void ConfigManager::saveSettings()
{
    if (m_settings)
        m_settings->save();
}

ConfigPtr ConfigManager::get(const std::string& file)
{
    const auto it = std::find_if(m_configs.begin(), m_configs.end(),
                                 [&](const ConfigPtr& config) { return config->getFileName() == file; });
    return it != m_configs.end() ? *it : nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    return open(file, false);
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    return open(file, true);
}

ConfigPtr ConfigManager::open(const std::string& file, bool createMissing)
{
    if (!checkFileName(file))
        return nullptr;
    // Checked before the file is touched, so callers that name the same file share one object, and
    // create does not write a file that is already open.
    if (ConfigPtr config = get(file))
        return config;

    auto config = std::make_shared<Config>();
    if (!config->load(file)) {
        if (!createMissing)
            return nullptr;
        // A missing file is written at once, empty; one that exists but
        // cannot be read is left alone until the configuration is saved.
        if (!config->hasUnreadableFile())
            config->save();
    }
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    // A copy of the pointer, not a reference into the list, keeps the object alive while erase
    // removes its entry.
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    config->unload();
    std::erase(m_configs, config);
    return true;
}

void ConfigManager::loadGraphicsOptions(const std::string& file)
{
    try {
        const std::string contents = g_resources.readFileContents(file);
        const INIReader reader(contents.data(), contents.size());
        // A positive code is the line of a syntax error; the rest still counts.
        if (reader.ParseError() < 0) {
            g_logger.error("Failed to read config kzml '{}''", file);
            return;
        }

        const auto readSize = [&](const char* section, const char* key, uint16_t current) {
            // The current value is the fallback, so a missing key changes nothing.
            return reader.GetInteger(section, key, current);
        };
        // The lower bound is 2048: 1024 in the file gives 2048, 4096 stays 4096, and a missing key
        // leaves the initial 8192.
        m_maxAtlasSize = static_cast<uint16_t>(std::max<long>(readSize("graphics", "maxAtlasSize", m_maxAtlasSize), 2048));
        m_mapAtlasSize = static_cast<uint16_t>(readSize("graphics", "mapAtlasSize", m_mapAtlasSize));
        m_foregroundAtlasSize = static_cast<uint16_t>(readSize("graphics", "foregroundAtlasSize", m_foregroundAtlasSize));
        m_widgetFont = reader.Get("font", "widget", m_widgetFont);
        m_staticTextFont = reader.Get("font", "static-text", m_staticTextFont);
        m_animatedTextFont = reader.Get("font", "animated-text", m_animatedTextFont);
        m_creatureTextFont = reader.Get("font", "creature-text", m_creatureTextFont);
        m_itemCountFont = reader.Get("font", "item-count", m_itemCountFont);
    } catch (const std::exception& e) {
        g_logger.error("Failed to parse public config '{}': {}", file, e.what());
    }
}

#include "ui/uistylekeys.h"

#include "core/logger.h"
#include "ui/uistylekeyregistrations.h"

void UIStyleKeys::add(std::string_view key, UIStyleKeyHandler handler)
{
    // Two files taking one key would leave one of them silently unused.
    if (!m_keys.try_emplace(std::string(key), handler).second)
        g_logger.error("style key '{}' is registered twice; the first registration holds", key);
}

void UIStyleKeys::addPrefix(std::string_view prefix, UIStyleKeyHandler handler)
{
    m_prefixes.emplace_back(std::string(prefix), handler);
}

UIStyleKeyHandler UIStyleKeys::find(std::string_view tag) const
{
    // The library's own view type: Debian builds it without the standard one.
    if (const auto it = m_keys.find(absl::string_view(tag.data(), tag.size())); it != m_keys.end())
        return it->second;
    for (const auto& [prefix, handler] : m_prefixes)
        if (tag.starts_with(prefix))
            return handler;
    return nullptr;
}

const UIStyleKeyRegistry& uiStyleKeys()
{
    // Built on the first style, on the logic thread, and never changed after.
    static const UIStyleKeyRegistry registry = [] {
        UIStyleKeyRegistry keys;
        uistylekeys::registerBaseStyleKeys(keys);
        uistylekeys::registerImageStyleKeys(keys);
        uistylekeys::registerLayoutStyleKeys(keys);
        uistylekeys::registerInputStyleKeys(keys);
        uistylekeys::registerTextStyleKeys(keys);
        uistylekeys::registerCssStyleKeys(keys);
        uistylekeys::registerTextEditStyleKeys(keys);
        return keys;
    }();
    return registry;
}

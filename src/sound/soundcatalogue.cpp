#include "sound/soundcatalogue.h"

#include <atomic>
#include <exception>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "sound/sounds.pb.h"
#include "stdext/exception.h"

namespace {

// From this client version on the catalogue is expected to be there.
constexpr uint16_t CatalogueClientVersion = 1300;

std::atomic<SoundCatalogue::ClientVersionSource> s_clientVersion{nullptr};

uint16_t clientVersion()
{
    const SoundCatalogue::ClientVersionSource source = s_clientVersion.load(std::memory_order_relaxed);
    return source ? source() : 0;
}

} // namespace

void SoundCatalogue::setClientVersionSource(ClientVersionSource source)
{
    s_clientVersion.store(source, std::memory_order_relaxed);
}

bool SoundCatalogue::loadClientFiles(const std::string& directory)
{
    try {
        const std::string listPath = g_resources.resolvePath(ResourceManager::guessFilePath(directory + "catalog-sound", "json"));
        const nlohmann::json list = nlohmann::json::parse(g_resources.readFileContents(listPath), nullptr, true, false);
        // Any value but null is walked: the elements of an array, the values
        // of an object, any other value as one element. An element that is
        // not an object fails the whole walk with the library's type error.
        for (const nlohmann::json& element : list) {
            if (element.value("type", nlohmann::json()) != "sounds")
                continue;
            loadSounds(directory, element.at("file").get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        if (clientVersion() >= CatalogueClientVersion)
            g_logger.warning("Failed to load '{}' (Sounds): {}", directory, e.what());
        return false;
    }
}

bool SoundCatalogue::loadSounds(const std::string& directory, const std::string& fileName)
{
    try {
        std::stringstream stream;
        g_resources.readFileStream(g_resources.resolvePath(directory + fileName), stream);

        korvalin::protobuf::sounds::Sounds sounds;
        if (!sounds.ParseFromIstream(&stream))
            throw stdext::exception("Couldn't parse appearances lib.");

        for (const auto& sound : sounds.sound())
            m_soundFiles[sound.id()] = sound.filename();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load soundbank '{}': {}", fileName, e.what());
        return false;
    }
}

std::string SoundCatalogue::getAudioFileNameById(int id) const
{
    // A negative id is never a sound's, even where its unsigned form is.
    if (id < 0)
        return {};
    const auto it = m_soundFiles.find(static_cast<uint32_t>(id));
    return it != m_soundFiles.end() ? it->second : std::string();
}

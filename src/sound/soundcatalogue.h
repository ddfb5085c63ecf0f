#pragma once

#include <cstdint>
#include <map>
#include <string>

// The sound catalogue of a client's assets: sound ids and the names of
// their Ogg files, read from the JSON list "catalog-sound" and the Sounds
// files it names. Loads add to the table; nothing is removed.
class SoundCatalogue
{
public:
    // The game's client version, which decides whether a missing catalogue
    // is worth a warning; the game installs it (none reads as 0).
    using ClientVersionSource = uint16_t (*)();
    static void setClientVersionSource(ClientVersionSource source);

    // `directory` is a prefix of the file names: it ends with "/". True
    // when the list was read and walked to its end.
    bool loadClientFiles(const std::string& directory);
    // One Sounds file, `directory` + `fileName`; false, logged, on failure.
    bool loadSounds(const std::string& directory, const std::string& fileName);
    // "" for an id that is not in the table.
    std::string getAudioFileNameById(int id) const;

    const std::map<uint32_t, std::string>& getSoundFiles() const { return m_soundFiles; }

private:
    std::map<uint32_t, std::string> m_soundFiles;
};

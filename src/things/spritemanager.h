#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/declarations.h"

class FileStream;
using FileStreamPtr = std::shared_ptr<FileStream>;

// Reads the legacy sprite files: a plain sprite file ("spr": an address
// table and run-length coded sprites) or a sprite archive ("cwm": an index
// of PNG images). Newer protocol versions get their sprites from the sheets
// of g_spriteAppearances through the same call.
class SpriteManager
{
public:
    // Readers of the file; a thread uses the slot of its id.
    static constexpr size_t ThreadSlots = 16;

    bool loadSpr(std::string file);
    void unload();
    // Opens the readers again for the current texture build mode.
    void reloadStreams();

    bool isLoaded() const { return m_loaded; }
    bool isCwm() const { return m_cwm; }
    uint32_t getSprSignature() const { return m_signature; }
    uint32_t getSpritesCount() const { return m_spritesCount; }

    // The sprite's pixels, or none; isLoading tells that it cannot be read
    // right now and is to be asked for again.
    ImagePtr getSpriteImage(int id, bool& isLoading);
    ImagePtr getSpriteImage(int id);
    FileStreamPtr getFirstStream() const;

private:
    struct StreamSlot
    {
        FileStreamPtr stream;
        // 0 created, 1 a thread reads through it, 2 the read ended.
        std::atomic<uint32_t> useState{0};
    };
    struct CwmEntry
    {
        std::string name;
        uint32_t offset{0};
        uint32_t size{0};
        int32_t id{0};
    };

    bool loadSprFile(const std::string& file);
    bool loadCwmFile(const std::string& file);
    void openStreams();
    ImagePtr getSprSpriteImage(int id, FileStream& stream);
    ImagePtr getCwmSpriteImage(int id, FileStream& stream);

    std::string m_path;
    bool m_cwm{false};
    bool m_loaded{false};
    uint32_t m_signature{0};
    uint32_t m_spritesCount{0};
    uint32_t m_spritesOffset{0};
    std::vector<std::unique_ptr<StreamSlot>> m_streams;
    std::unordered_map<int32_t, CwmEntry> m_cwmEntries;
};

extern SpriteManager& g_sprites;

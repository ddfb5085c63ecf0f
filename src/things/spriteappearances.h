#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/declarations.h"
#include "stdext/geometry.h"

// One sprite sheet of the appearance catalogue: a 384 x 384 picture cut
// into equal cells, decoded on first use.
struct SpriteSheet
{
    static constexpr int SheetSize = 384;
    static constexpr size_t PixelBytes = size_t{SheetSize} * SheetSize * 4;

    SpriteSheet(int firstId, int lastId, int spriteLayout, std::string file)
        : firstId(firstId), lastId(lastId), spriteLayout(spriteLayout), file(std::move(file)) {}

    Size getSpriteSize() const;
    int getSpritesPerSheet() const;

    int firstId;
    int lastId;
    int spriteLayout;
    // 0 not loaded, 1 being loaded (or its file is missing), 2 loaded.
    std::atomic<int> loadState{0};
    std::unique_ptr<uint8_t[]> pixels;
    std::string file;
};
using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;

// The sprite sheets named by the appearance catalogue, and the sprites cut
// from them.
class SpriteAppearances
{
public:
    void setPath(std::string path) { m_path = std::move(path); }
    const std::string& getPath() const { return m_path; }
    void setSpritesCount(uint32_t count) { m_spritesCount = count; }
    uint32_t getSpritesCount() const { return m_spritesCount; }
    void addSpriteSheet(const SpriteSheetPtr& sheet) { m_sheets.push_back(sheet); }
    const std::vector<SpriteSheetPtr>& getSheets() const { return m_sheets; }
    void clear();

    SpriteSheetPtr getSheetBySpriteId(int id, bool& isLoading, bool load = true);
    SpriteSheetPtr getSheetBySpriteId(int id, bool load = true);
    ImagePtr getSpriteImage(int id, bool& isLoading);
    ImagePtr getSpriteImage(int id);

    void saveSpriteToFile(int id, const std::string& file);
    void saveSheetToFileBySprite(int id, const std::string& file);
    void saveSheetImageToFile(const SpriteSheetPtr& sheet, const std::string& file);

private:
    bool loadSpriteSheet(const SpriteSheetPtr& sheet);
    void decodeSpriteSheet(SpriteSheet& sheet);

    uint32_t m_spritesCount{0};
    std::vector<SpriteSheetPtr> m_sheets;
    std::string m_path;
};

extern SpriteAppearances& g_spriteAppearances;

#pragma once

// Writes game asset files of our own making: thing-definition files, plain
// sprite files, sprite archives, LZMA sprite sheets and thing lists, and a
// small synthetic set of them for the tests and the sample work directory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// Little-endian byte writer.
class Bytes
{
public:
    Bytes& u8(uint32_t value);
    Bytes& u16(uint32_t value);
    Bytes& u32(uint32_t value);
    Bytes& str(const std::string& text);
    Bytes& raw(const std::string& bytes);
    const std::string& data() const { return m_data; }
    size_t size() const { return m_data.size(); }

private:
    std::string m_data;
};

// One frame group of a definition.
struct DatGroup
{
    uint8_t type{0};
    uint8_t width{1};
    uint8_t height{1};
    uint8_t realSize{32};
    uint8_t layers{1};
    uint8_t patternX{1};
    uint8_t patternY{1};
    uint8_t patternZ{1};
    uint8_t phases{1};
    // The animator record's bytes when the file has animators.
    std::string animator;
    std::vector<uint32_t> sprites;
};

// One definition: attribute entries as stored (code and payload bytes),
// then its groups.
struct DatType
{
    std::vector<std::pair<uint8_t, std::string>> attributes;
    std::vector<DatGroup> groups{DatGroup{}};
};

// How a definition file of one client version and feature set is laid out.
struct DatLayout
{
    uint16_t version{1098};
    bool spritesU32{true};   // feature 18
    bool frameGroups{false}; // feature 71
    bool animators{false};   // feature 59
};

struct DatFile
{
    uint32_t signature{0x4A10ABCD};
    std::vector<DatType> items; // ids from 100
    std::vector<DatType> creatures;
    std::vector<DatType> effects;
    std::vector<DatType> missiles;
    // The item count written, when not 99 + the items given.
    std::optional<uint16_t> itemCount;
};

std::string writeDat(const DatFile& file, const DatLayout& layout);
// An animator record: mode, loop count, start phase, then min and max per phase.
std::string animatorRecord(bool async, int32_t loopCount, int8_t startPhase, const std::vector<std::pair<uint32_t, uint32_t>>& durations);

// RGBA pixels of a square sprite, rows from the top.
using Pixels = std::vector<uint8_t>;
Pixels solidSprite(int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// The run data of a sprite: transparent (alpha 0) and coloured runs.
std::string encodeSpriteRuns(const Pixels& pixels, bool withAlpha);
// A plain sprite file. Each record is a sprite's run data (empty: the
// address is 0).
std::string writeSpr(uint32_t signature, const std::vector<std::string>& runData, bool countU32);

struct CwmImage
{
    std::string name; // begins with the sprite id
    std::string data; // PNG bytes
};
std::string writeCwm(uint16_t spriteCount, const std::vector<CwmImage>& images, uint8_t version = 1);
std::string encodePng(int width, int height, const Pixels& pixels);

// A sprite sheet of 384 x 384 RGBA pixels (rows from the top), compressed
// as a raw LZMA1 stream behind the sheet header.
std::string writeSheet(const Pixels& pixels, uint32_t dictionarySize = 1 << 16);
Pixels blankSheet();
// Fills cell `offset` of a layout with sprites of width x height pixels.
void fillSheetCell(Pixels& sheet, int spriteWidth, int spriteHeight, int offset, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// The synthetic set of one legacy client version (32-pixel sprites, ids as
// named below), written into `folder` as "<name>.dat", "<name>.spr" and
// "<name>.kzml".
struct SyntheticSet
{
    static constexpr uint16_t Version = 1098;
    // The features the set's definition file is laid out for: 32-bit
    // sprite ids, animators and frame groups.
    static constexpr int Features[] = {18, 59, 71};
    // Enables them on the features layer for the set's version.
    static void useVersion();
    static constexpr uint16_t Ground = 100;  // green ground, speed 150, minimap colour 24 (green)
    static constexpr uint16_t Wall = 101;    // grey, not walkable, on bottom, lit, displaced by (8, 8), minimap 129 (grey)
    static constexpr uint16_t Item = 102;    // red, pickupable, stackable
    static constexpr uint16_t Lamp = 103;    // pale yellow, a white light of intensity 3
    static constexpr uint16_t Outfit = 1;    // two layers, four directions
    static constexpr uint16_t Effect = 1;    // yellow then orange, two phases of 100 ms
    static constexpr uint16_t Missile = 1;   // white, 3 x 3 patterns
    // The outfit's template colours (red head, green body, blue legs,
    // yellow feet) in its four quarters, top to bottom.
};
// Returns the files written.
std::vector<std::string> writeSyntheticSet(const std::string& folder, const std::string& name = "things");

} // namespace assetgen

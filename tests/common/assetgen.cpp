/*
 * Builds game asset files as byte strings: thing definitions, plain sprite files, sprite archives,
 * PNG images and compressed sheets. Nearly all of them go through one chained byte writer that
 * stores the low byte first. Pixels start as RGBA buffers, pass through an encoder for runs, PNG
 * or sheets, and the file writers then put headers, counts and offsets around the results.
 * writeSyntheticSet runs these steps for a small set of matching files and puts them on disk. Its
 * definitions have one fixed layout, so a reader needs the version and features that useVersion
 * sets.
 */
#include "common/assetgen.h"

#include <cstring>
#include <filesystem>
#include <lzma.h>
#include <sstream>
#include <stdexcept>

#include "common/files.h"
#include "features/gamefeatures.h"
#include "graphics/apng.h"

namespace assetgen {

// Keeps only the low eight bits, which lets the wider writers pass shifted values without masking
// them.
Bytes& Bytes::u8(uint32_t value)
{
    m_data.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

// The low byte goes first, so 0x1234 is stored as 34 12. u32 splits its value into halves in the
// same way.
Bytes& Bytes::u16(uint32_t value)
{
    return u8(value).u8(value >> 8);
}

Bytes& Bytes::u32(uint32_t value)
{
    return u16(value).u16(value >> 16);
}

// The length in front has 16 bits, so the text must not exceed 65535 bytes.
Bytes& Bytes::str(const std::string& text)
{
    u16(static_cast<uint32_t>(text.size()));
    return raw(text);
}

Bytes& Bytes::raw(const std::string& bytes)
{
    m_data += bytes;
    return *this;
}

namespace {

// Writes one definition. Few fields carry a length, and which ones appear depends on the layout,
// so a reader that assumes another layout loses its place from the first differing field on.
void writeDefinition(Bytes& out, const DatType& type, bool creature, const DatLayout& layout)
{
    for (const auto& [code, payload] : type.attributes)
        out.u8(code).raw(payload);
    // This byte ends the attribute list, so 255 cannot serve as an attribute code.
    out.u8(255);
    // Only creatures in a layout with frame groups get a group count and group types. Elsewhere
    // nothing tells a reader how many groups follow, so such a type needs exactly one.
    const bool groups = creature && layout.frameGroups;
    if (groups)
        out.u8(static_cast<uint32_t>(type.groups.size()));
    for (const DatGroup& group : type.groups) {
        if (groups)
            out.u8(group.type);
        out.u8(group.width).u8(group.height);
        // The real size is stored only for groups larger than 1 x 1; a reader must make the same
        // test before it reads the layers.
        if (group.width > 1 || group.height > 1)
            out.u8(group.realSize);
        out.u8(group.layers).u8(group.patternX).u8(group.patternY);
        if (layout.version >= 755)
            out.u8(group.patternZ);
        out.u8(group.phases);
        // The animator bytes are copied as given, so they must hold one pair of durations for each
        // of the group's phases.
        if (group.phases > 1 && layout.animators)
            out.raw(group.animator);
        // The number of ids is not stored. It has to equal the product of width, height, layers,
        // patterns and phases: an outfit with 2 layers and 4 directions needs 8.
        for (uint32_t sprite : group.sprites) {
            if (layout.spritesU32)
                out.u32(sprite);
            else
                out.u16(sprite);
        }
    }
}

} // namespace

std::string writeDat(const DatFile& file, const DatLayout& layout)
{
    Bytes out;
    out.u32(file.signature);
    // Item ids start at 100, so this field holds the last id and not a plain count: four items
    // give 99 + 4 = 103. The other three kinds store their list sizes.
    out.u16(file.itemCount.value_or(static_cast<uint16_t>(99 + file.items.size())));
    out.u16(static_cast<uint32_t>(file.creatures.size()));
    out.u16(static_cast<uint32_t>(file.effects.size()));
    out.u16(static_cast<uint32_t>(file.missiles.size()));
    // Definitions carry no id; a type gets it from its position. The four lists must therefore
    // follow in the same order as their counts.
    for (const DatType& type : file.items)
        writeDefinition(out, type, false, layout);
    for (const DatType& type : file.creatures)
        writeDefinition(out, type, true, layout);
    for (const DatType& type : file.effects)
        writeDefinition(out, type, false, layout);
    for (const DatType& type : file.missiles)
        writeDefinition(out, type, false, layout);
    return out.data();
}

std::string animatorRecord(bool async, int32_t loopCount, int8_t startPhase, const std::vector<std::pair<uint32_t, uint32_t>>& durations)
{
    Bytes out;
    // The mode byte is the reverse of the flag: async is 0. Signed values are cast to unsigned
    // ones of the same width, so a loop count of -1 is stored as four bytes of 255.
    out.u8(async ? 0 : 1).u32(static_cast<uint32_t>(loopCount)).u8(static_cast<uint8_t>(startPhase));
    for (const auto& [min, max] : durations)
        out.u32(min).u32(max);
    return out.data();
}

Pixels solidSprite(int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Pixels pixels(size_t(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return pixels;
}

// Splits the pixels into pairs of stretches, transparent then coloured, and writes both lengths
// before the coloured pixels. Without alpha, 3 clear, 2 red and 1 clear pixel give the lengths 3
// and 2 and six colour bytes; the last pixel is left out.
std::string encodeSpriteRuns(const Pixels& pixels, bool withAlpha)
{
    Bytes out;
    const size_t count = pixels.size() / 4;
    size_t i = 0;
    // Each pass takes at least one pixel, so the loop ends. A fully clear sprite still gets one
    // run, as the early exit needs i > 0: for 32 x 32 that is 1024 and 0. Its data is thus not
    // empty, which writeSpr would take for a missing sprite.
    while (i < count) {
        size_t transparent = 0;
        while (i + transparent < count && pixels[(i + transparent) * 4 + 3] == 0)
            ++transparent;
        size_t coloured = 0;
        while (i + transparent + coloured < count && pixels[(i + transparent + coloured) * 4 + 3] != 0)
            ++coloured;
        // A trailing transparent stretch needs no run: the reader leaves it clear.
        if (coloured == 0 && i + transparent == count && i > 0)
            break;
        out.u16(static_cast<uint32_t>(transparent)).u16(static_cast<uint32_t>(coloured));
        for (size_t p = i + transparent; p < i + transparent + coloured; ++p) {
            out.u8(pixels[p * 4]).u8(pixels[p * 4 + 1]).u8(pixels[p * 4 + 2]);
            if (withAlpha)
                out.u8(pixels[p * 4 + 3]);
        }
        i += transparent + coloured;
    }
    return out.data();
}

std::string writeSpr(uint32_t signature, const std::vector<std::string>& runData, bool countU32)
{
    Bytes out;
    out.u32(signature);
    if (countU32)
        out.u32(static_cast<uint32_t>(runData.size()));
    else
        out.u16(static_cast<uint32_t>(runData.size()));
    // The first record begins right behind the table of four-byte addresses. Nine sprites with a
    // 32-bit count give 8 + 9 * 4 = 44.
    size_t address = out.size() + runData.size() * 4;
    for (const std::string& data : runData) {
        out.u32(data.empty() ? 0 : static_cast<uint32_t>(address));
        // This step must match what the loop below writes for a record: three fixed bytes, a
        // 16-bit length and the run data. Empty sprites take no space, so they do not move the
        // address.
        if (!data.empty())
            address += 3 + 2 + data.size();
    }
    for (const std::string& data : runData) {
        if (data.empty())
            continue;
        out.u8(255).u8(0).u8(255).u16(static_cast<uint32_t>(data.size())).raw(data);
    }
    return out.data();
}

std::string writeCwm(uint16_t spriteCount, const std::vector<CwmImage>& images, uint8_t version)
{
    Bytes out;
    out.u8(version).u16(spriteCount).u32(static_cast<uint32_t>(images.size()));
    // Offsets count from the start of the image data, not of the file: images of 10 and 20 bytes
    // get 0 and 10.
    uint32_t offset = 0;
    for (const CwmImage& image : images) {
        out.u32(offset).u32(static_cast<uint32_t>(image.data.size())).str(image.name);
        offset += static_cast<uint32_t>(image.data.size());
    }
    for (const CwmImage& image : images)
        out.raw(image.data);
    return out.data();
}

std::string encodePng(int width, int height, const Pixels& pixels)
{
    std::ostringstream out;
    if (!encodePNG(out, width, height, 4, pixels.data()))
        throw std::runtime_error("PNG encoding failed");
    return out.str();
}

Pixels blankSheet()
{
    return Pixels(size_t{384} * 384 * 4, 0);
}

// Cells are numbered row by row from the top left. With 32-pixel sprites a row holds 12, so cell
// 13 starts at x 32, y 32. The caller must keep the offset within the sheet.
void fillSheetCell(Pixels& sheet, int spriteWidth, int spriteHeight, int offset, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const int columns = 384 / spriteWidth;
    const int left = (offset % columns) * spriteWidth;
    const int top = (offset / columns) * spriteHeight;
    for (int y = top; y < top + spriteHeight; ++y) {
        for (int x = left; x < left + spriteWidth; ++x) {
            uint8_t* pixel = &sheet[(size_t(y) * 384 + x) * 4];
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
            pixel[3] = a;
        }
    }
}

// Wraps the pixels in a bitmap, compresses that, and puts the sheet header in front. The row loop
// reads the whole sheet, so pixels must hold 384 * 384 * 4 = 589824 bytes.
std::string writeSheet(const Pixels& pixels, uint32_t dictionarySize)
{
    // A bitmap of bottom-up BGRA rows behind a 122-byte header.
    constexpr uint32_t HeaderBytes = 122;
    Bytes bitmap;
    bitmap.u8('B').u8('M').u32(HeaderBytes + static_cast<uint32_t>(pixels.size())).u32(0).u32(HeaderBytes);
    // The 14 bytes above and this 108-byte block make up the 122. A positive height means that
    // rows are stored from the bottom, which is why the loop below counts down from 383.
    bitmap.u32(108).u32(384).u32(384).u16(1).u16(32).u32(3).u32(static_cast<uint32_t>(pixels.size()));
    while (bitmap.size() < HeaderBytes)
        bitmap.u8(0);
    std::string body = bitmap.data();
    body.reserve(HeaderBytes + pixels.size());
    for (int row = 383; row >= 0; --row) {
        for (int x = 0; x < 384; ++x) {
            const uint8_t* p = &pixels[(size_t(row) * 384 + x) * 4];
            body.push_back(static_cast<char>(p[2]));
            body.push_back(static_cast<char>(p[1]));
            body.push_back(static_cast<char>(p[0]));
            body.push_back(static_cast<char>(p[3]));
        }
    }

    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("no LZMA preset");
    // A raw stream does not carry its own settings, so the header written below must repeat this
    // dictionary size and the properties that the preset chose.
    options.dict_size = dictionarySize;
    // The library finds the end of the filter list by the LZMA_VLI_UNKNOWN entry.
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("no LZMA encoder");
    // Half as much again plus 4096 bytes leaves room for pixels that do not compress, so one call
    // can finish the stream.
    std::string compressed(body.size() + body.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(body.data());
    stream.avail_in = body.size();
    stream.next_out = reinterpret_cast<uint8_t*>(compressed.data());
    stream.avail_out = compressed.size();
    // All input and output space is given at once, so any result but LZMA_STREAM_END is a failure.
    // The encoder is freed before the check, so that the throw does not leak it.
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    compressed.resize(stream.total_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("LZMA encoding failed");

    Bytes out;
    // A zero run, its end, four skipped bytes, a two-byte length, then the
    // properties, the dictionary size and eight skipped size bytes.
    out.u8(0).u8(0).u8(0x70).u32(0).u8(0x81).u8(0x01);
    // Three properties share one byte. The preset's lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 + 3 =
    // 93.
    out.u8(static_cast<uint32_t>((options.pb * 5 + options.lp) * 9 + options.lc)).u32(dictionarySize);
    out.u32(0).u32(0).raw(compressed);
    return out.data();
}

namespace {

std::string speedPayload(uint16_t speed)
{
    return Bytes().u16(speed).data();
}

// The outfit template: red, green, blue and yellow quarters from the top.
Pixels outfitTemplate(int size)
{
    Pixels pixels(size_t(size) * size * 4);
    static constexpr uint8_t Colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int y = 0; y < size; ++y) {
        // Turns the row into a quarter: at size 32, row 7 gives 28 / 32 = 0 and row 8 gives 1.
        // Since y stays below size, the index is at most 3.
        const uint8_t* color = Colors[y * 4 / size];
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
            p[0] = color[0];
            p[1] = color[1];
            p[2] = color[2];
            p[3] = 255;
        }
    }
    return pixels;
}

} // namespace

void SyntheticSet::useVersion()
{
    // Setting 0 first makes the next call a change of version even if this one was already in use.
    // The features come last, so no version change follows them.
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setClientVersion(Version);
    for (int feature : Features)
        g_gameFeatures.enableFeature(feature);
}

std::vector<std::string> writeSyntheticSet(const std::string& folder, const std::string& name)
{
    constexpr int Size = 32;
    // Sprite ids: 1 ground, 2 wall, 3 item, 4 outfit body, 5 outfit
    // template, 6 and 7 effect phases, 8 missile, 9 lamp.
    const std::vector<std::string> sprites{
        encodeSpriteRuns(solidSprite(Size, 40, 160, 60), false),
        encodeSpriteRuns(solidSprite(Size, 128, 128, 128), false),
        encodeSpriteRuns(solidSprite(Size, 220, 30, 30), false),
        encodeSpriteRuns(solidSprite(Size, 200, 150, 100), false),
        encodeSpriteRuns(outfitTemplate(Size), false),
        encodeSpriteRuns(solidSprite(Size, 250, 220, 40), false),
        encodeSpriteRuns(solidSprite(Size, 250, 160, 20), false),
        encodeSpriteRuns(solidSprite(Size, 240, 240, 240), false),
        encodeSpriteRuns(solidSprite(Size, 250, 250, 210), false)};

    // The sprite ids used from here on are positions in the list above, counted from 1, so a
    // sprite inserted there shifts the ids of those behind it.
    DatFile dat;
    DatType ground;
    // Minimap colours are stored as 29: green 24 and grey 129 of the cube.
    ground.attributes = {{0, speedPayload(150)}, {29, Bytes().u16(24).data()}};
    ground.groups.front().sprites = {1};
    DatType wall;
    // Light and displacement are stored as 22 and 25 from version 1000 on.
    wall.attributes = {{2, {}}, {12, {}}, {22, Bytes().u16(4).u16(206).data()}, {25, Bytes().u16(8).u16(8).data()},
                       {29, Bytes().u16(129).data()}};
    wall.groups.front().sprites = {2};
    DatType item;
    // Pickupable is stored as 17 from version 1000 on.
    item.attributes = {{5, {}}, {17, {}}};
    item.groups.front().sprites = {3};
    DatType lamp;
    lamp.attributes = {{22, Bytes().u16(3).u16(215).data()}};
    lamp.groups.front().sprites = {9};
    // The order decides the ids: ground gets 100, wall 101, item 102 and lamp 103, as the
    // constants of SyntheticSet expect.
    dat.items = {ground, wall, item, lamp};

    DatType outfit;
    DatGroup& outfitGroup = outfit.groups.front();
    outfitGroup.layers = 2;
    outfitGroup.patternX = 4;
    // The layer changes faster than the direction, so each direction adds its body and then its
    // template: 4 5 4 5 4 5 4 5.
    for (int direction = 0; direction < 4; ++direction)
        outfitGroup.sprites.insert(outfitGroup.sprites.end(), {4, 5});
    dat.creatures = {outfit};

    DatType effect;
    effect.groups.front().phases = 2;
    effect.groups.front().animator = animatorRecord(true, 0, 0, {{100, 100}, {100, 100}});
    effect.groups.front().sprites = {6, 7};
    dat.effects = {effect};

    DatType missile;
    missile.groups.front().patternX = 3;
    missile.groups.front().patternY = 3;
    // Nine copies of sprite 8, one for each cell of the 3 x 3 patterns.
    missile.groups.front().sprites.assign(9, 8);
    dat.missiles = {missile};

    std::filesystem::create_directories(folder);
    const std::string base = folder + "/" + name;
    // The three layout flags have to agree with SyntheticSet::Features, or a reader set up by
    // useVersion would misread the file.
    writeFile(base + ".dat", writeDat(dat, DatLayout{SyntheticSet::Version, true, true, true}));
    writeFile(base + ".spr", writeSpr(0x5A10ABCD, sprites, true));
    writeFile(base + ".kzml", "items\n  100\n    full-ground: false\n");
    return {base + ".dat", base + ".spr", base + ".kzml"};
}

} // namespace assetgen

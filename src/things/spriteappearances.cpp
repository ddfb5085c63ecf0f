/*
 * Turns a sprite id into an image: it finds the sheet whose id range holds the id, decodes that
 * sheet from its LZMA-compressed bitmap on first use, and copies one cell out of the decoded
 * picture. The sheet's loadState settles which thread decodes: the one that moves it to 1 does the
 * work, while others get nothing and learn through isLoading whether to ask again. Decoded pixels
 * stay with the sheet, so later requests just copy. The path and the sheets must be set before an
 * id can be found.
 */
#include "things/spriteappearances.h"

#include <cstring>
#include <lzma.h>

#include "core/global.h"
#include "core/logger.h"
#include "graphics/image.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"

namespace {

Global<SpriteAppearances> s_spriteAppearances;

constexpr int LayoutCount = 36;
// The pixels take 384 x 384 x 4 = 589824 bytes, which leaves 122 for what the bitmap puts before
// them; decodeSpriteSheet refuses a larger pixel offset.
constexpr size_t MaxBitmapBytes = SpriteSheet::PixelBytes + 122;
constexpr size_t RowBytes = size_t{SpriteSheet::SheetSize} * 4;
// Sheets are small pictures: a larger dictionary is never needed and would
// only reserve memory for a damaged header.
constexpr uint32_t MaxDictionarySize = 1 << 20;
constexpr int TransparentPixelsForFlag = 5;

// Layouts 0 to 3 pair the sides 32 and 64, 4 to 11 give those two widths the taller heights, and
// 12 to 35 give the wider widths all six heights. Layout 21 is 128 x 128: 9 / 6 = 1 picks the
// width and 9 % 6 = 3 the height. A layout out of range counts as 32 x 32.
Size layoutSize(int layout)
{
    static constexpr int Heights[] = {32, 64, 96, 128, 192, 384};
    if (layout < 0 || layout >= LayoutCount)
        return {32, 32};
    if (layout < 4)
        return {layout < 2 ? 32 : 64, layout % 2 == 0 ? 32 : 64};
    if (layout < 12) {
        static constexpr int TallHeights[] = {96, 128, 192, 384};
        return {layout < 8 ? 32 : 64, TallHeights[(layout - 4) % 4]};
    }
    static constexpr int Widths[] = {96, 128, 192, 384};
    return {Widths[(layout - 12) / 6], Heights[(layout - 12) % 6]};
}

} // namespace

SpriteAppearances& g_spriteAppearances = s_spriteAppearances.object;

Size SpriteSheet::getSpriteSize() const
{
    return layoutSize(spriteLayout);
}

int SpriteSheet::getSpritesPerSheet() const
{
    // The possible sides all divide 384 evenly, so no strip is left over: 64 x 64 cells give 6 * 6
    // = 36.
    const Size size = getSpriteSize();
    return (SheetSize / size.width()) * (SheetSize / size.height());
}

void SpriteAppearances::clear()
{
    // The path stays, and a sheet that a caller still holds lives on through its shared pointer.
    m_spritesCount = 0;
    m_sheets.clear();
}

SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(int id, bool load)
{
    bool isLoading = false;
    return getSheetBySpriteId(id, isLoading, load);
}

SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(int id, bool& isLoading, bool load)
{
    if (id == 0)
        return nullptr;
    for (const SpriteSheetPtr& sheet : m_sheets) {
        if (id < sheet->firstId || id > sheet->lastId)
            continue;
        if (load && !loadSpriteSheet(sheet)) {
            // State 1 means that another thread is decoding or that the file is missing. A decode
            // error has put the state back to 0, so it does not read as loading.
            isLoading = sheet->loadState.load(std::memory_order_acquire) == 1;
            return nullptr;
        }
        return sheet;
    }
    return nullptr;
}

bool SpriteAppearances::loadSpriteSheet(const SpriteSheetPtr& sheet)
{
    if (sheet->loadState.load(std::memory_order_acquire) == 1)
        return false;
    // The acquire load above pairs with the release store of 2 below, so a thread that sees 2 also
    // sees the finished pixels.
    if (sheet->pixels)
        return true;
    // Several threads can get here with state 0; the exchange lets one through and turns the
    // others away.
    if (sheet->loadState.exchange(1, std::memory_order_acq_rel) == 1)
        return false;
    // A missing file keeps the sheet in state 1: never asked for again.
    if (!g_resources.fileExists(m_path + sheet->file))
        return false;
    try {
        decodeSpriteSheet(*sheet);
    } catch (const std::exception& e) {
        // Back at 0, a later request tries again; left at 1, the sheet would count as being loaded
        // for good.
        sheet->loadState.store(0, std::memory_order_release);
        g_logger.error("Failed to load single sprite sheet '{}': {}", sheet->file, e.what());
        return false;
    }
    sheet->loadState.store(2, std::memory_order_release);
    return true;
}

namespace {

// Reads the sheet header in front of the LZMA data.
class SheetHeader
{
public:
    // Keeps a reference, so the string must outlive the header.
    explicit SheetHeader(const std::string& file) : m_file(file) {}

    uint8_t u8()
    {
        if (m_pos >= m_file.size())
            throw stdext::exception("read failed");
        return static_cast<uint8_t>(m_file[m_pos++]);
    }
    uint32_t u32()
    {
        // Lowest byte first: the bytes 0, 0, 2, 0 give 131072.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{u8()} << (8 * i);
        return value;
    }
    void skip(size_t count)
    {
        // m_pos does not pass the size, so this subtraction cannot wrap, while m_pos + count
        // could.
        if (count > m_file.size() - m_pos)
            throw stdext::exception("read failed");
        m_pos += count;
    }
    size_t position() const { return m_pos; }

private:
    const std::string& m_file;
    size_t m_pos{0};
};

} // namespace

void SpriteAppearances::decodeSpriteSheet(SpriteSheet& sheet)
{
    const std::string file = g_resources.readFileContents(m_path + sheet.file);
    SheetHeader header(file);
    // Eats the first nonzero byte along with the zeros; the 4 bytes skipped next follow it.
    while (header.u8() == 0) {
    }
    header.skip(4);
    // Passes over a number of variable length: a set top bit means another byte follows.
    while ((header.u8() & 0x80) != 0) {
    }
    const uint8_t properties = header.u8();
    const uint32_t dictionarySize = header.u32();
    header.skip(8);

    lzma_options_lzma options{};
    // One byte packs three settings as (pb * 5 + lp) * 9 + lc: 93 gives lc 3, lp 0 and pb 2.
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    options.dict_size = std::min(dictionarySize, MaxDictionarySize);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream lzma = LZMA_STREAM_INIT;
    const lzma_ret setup = lzma_raw_decoder(&lzma, filters);
    if (setup != LZMA_OK)
        throw stdext::exception("failed to initialize lzma raw decoder result: {}", static_cast<int>(setup));

    // One buffer per thread lets threads decode different sheets at once without allocating for
    // each sheet.
    thread_local std::vector<uint8_t> output(MaxBitmapBytes);
    lzma.next_in = reinterpret_cast<const uint8_t*>(file.data()) + header.position();
    lzma.avail_in = file.size() - header.position();
    lzma.next_out = output.data();
    lzma.avail_out = output.size();
    const lzma_ret result = lzma_code(&lzma, LZMA_FINISH);
    const size_t decoded = lzma.total_out;
    // Comes before the result check so that the decoder's memory is freed on failure too.
    lzma_end(&lzma);
    if (result != LZMA_STREAM_END)
        throw stdext::exception("LZMA decompression failed");

    // The pixel offset sits in bytes 10 to 13, so 14 bytes must be there to read it.
    if (decoded < 14)
        throw stdext::exception("sprite sheet image offset out of bounds");
    uint32_t offset = 0;
    std::memcpy(&offset, output.data() + 10, 4);
    // The buffer is reused: only bytes this sheet decoded count as its pixels.
    if (size_t{offset} + SpriteSheet::PixelBytes > MaxBitmapBytes || size_t{offset} + SpriteSheet::PixelBytes > decoded)
        throw stdext::exception("sprite sheet image offset out of bounds");

    // Bottom row first and blue first in the file; top row first and red
    // first in memory, with magenta fully transparent.
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(SpriteSheet::PixelBytes);
    const uint8_t* source = output.data() + offset;
    for (int row = 0; row < SpriteSheet::SheetSize; ++row) {
        const uint8_t* from = source + (SpriteSheet::SheetSize - 1 - row) * RowBytes;
        uint8_t* to = pixels.get() + row * RowBytes;
        for (size_t i = 0; i < RowBytes; i += 4) {
            const uint8_t red = from[i + 2];
            const uint8_t green = from[i + 1];
            const uint8_t blue = from[i];
            const bool magenta = red == 255 && green == 0 && blue == 255;
            to[i] = magenta ? 0 : red;
            // Needs no case for magenta, whose green is 0 already.
            to[i + 1] = green;
            to[i + 2] = magenta ? 0 : blue;
            to[i + 3] = magenta ? 0 : from[i + 3];
        }
    }
    // Assigned last: an exception above leaves the sheet without new pixels.
    sheet.pixels = std::move(pixels);
}

ImagePtr SpriteAppearances::getSpriteImage(int id)
{
    bool isLoading = false;
    return getSpriteImage(id, isLoading);
}

ImagePtr SpriteAppearances::getSpriteImage(int id, bool& isLoading)
{
    try {
        const SpriteSheetPtr sheet = getSheetBySpriteId(id, isLoading, true);
        if (!sheet)
            return nullptr;
        const Size size = sheet->getSpriteSize();
        const int offset = id - sheet->firstId;
        const int max = sheet->getSpritesPerSheet();
        // The id range of a sheet can be wider than its cell count; the copy below would then read
        // outside the pixels.
        if (offset < 0 || offset >= max) {
            g_logger.error("Sprite id {} is out of bounds for sheet {} (offset {}, max {})", id, sheet->file, offset, max);
            return nullptr;
        }
        const auto image = std::make_shared<Image>(size);
        const int columns = SpriteSheet::SheetSize / size.width();
        // With firstId 100 and 64 x 64 cells, id 115 has offset 15, so column 3 and row 2; its
        // first line starts at byte 128 * 1536 + 3 * 256 = 197376.
        const int column = offset % columns;
        const int row = offset / columns;
        uint8_t* out = image->getPixelData();
        const size_t lineBytes = size_t(size.width()) * 4;
        for (int y = 0; y < size.height(); ++y) {
            const uint8_t* from = sheet->pixels.get() + (size_t(row) * size.height() + y) * RowBytes + size_t(column) * lineBytes;
            std::memcpy(out + y * lineBytes, from, lineBytes);
        }
        int transparent = 0;
        // Steps through the alpha bytes and stops once the flag is set; up to four transparent
        // pixels do not set it.
        for (size_t i = 3; i < image->getPixels().size() && !image->isTransparent(); i += 4) {
            if (out[i] == 0 && ++transparent == TransparentPixelsForFlag)
                image->setTransparent(true);
        }
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

void SpriteAppearances::saveSpriteToFile(int id, const std::string& file)
{
    if (const ImagePtr image = getSpriteImage(id))
        image->savePNG(file);
}

void SpriteAppearances::saveSheetToFileBySprite(int id, const std::string& file)
{
    // Loads the sheet first, because saveSheetImageToFile skips one without pixels.
    if (const SpriteSheetPtr sheet = getSheetBySpriteId(id, true))
        saveSheetImageToFile(sheet, file);
}

void SpriteAppearances::saveSheetImageToFile(const SpriteSheetPtr& sheet, const std::string& file)
{
    if (!sheet || !sheet->pixels)
        return;
    Image image(Size(SpriteSheet::SheetSize, SpriteSheet::SheetSize), 4,
                std::vector<uint8_t>(sheet->pixels.get(), sheet->pixels.get() + SpriteSheet::PixelBytes));
    image.savePNG(file);
}

/*
 * Saves the seen minimap blocks to a cache file and loads them back. Saving builds the whole file
 * in a Writer and then hands it to a stream; loading checks the header and puts each inflated
 * record into its block until an end record or a bad one. saveKzmm and loadKzmm catch the
 * exceptions of the two inner methods and log them.
 */
#include <cstring>
#include <mutex>

#include <zlib.h>

#include "core/logger.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "world/minimap.h"

// The KZMM cache file: a header, then one record per seen block (its first
// tile's x, y and z, and its tiles' bytes as one zlib stream), then an end
// record. Integers are little-endian.
namespace {

constexpr char Magic[] = "KZMM";
constexpr char Description[] = "KZMM 1.0";
// No block can start here: origins are multiples of 64, the last being 1023 * 64 = 65472.
constexpr uint16_t EndMark = 0xFFFF;
constexpr uint8_t EndFloor = 255;
constexpr int CompressionLevel = 3;

// Collects the file's bytes in memory. Integers are split by shifts, so the order in the file does
// not depend on the machine.
class Writer
{
public:
    void u8(uint8_t value) { m_data.push_back(static_cast<char>(value)); }
    void u16(uint16_t value)
    {
        u8(value & 0xFF);
        u8(value >> 8);
    }
    void u32(uint32_t value)
    {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void bytes(const void* data, size_t size) { m_data.append(static_cast<const char*>(data), size); }
    void string(std::string_view text)
    {
        // The length has 16 bits, so a text must be shorter than 65536 bytes.
        u16(static_cast<uint16_t>(text.size()));
        bytes(text.data(), text.size());
    }
    // Overwrites two bytes written earlier and does not grow the data, so the place must have been
    // reserved before.
    void u16At(size_t offset, uint16_t value)
    {
        m_data[offset] = static_cast<char>(value & 0xFF);
        m_data[offset + 1] = static_cast<char>(value >> 8);
    }
    size_t size() const { return m_data.size(); }
    std::string& data() { return m_data; }

private:
    std::string m_data;
};

} // namespace

std::string Minimap::writeKzmm()
{
    Writer out;
    out.bytes(Magic, 4);
    const size_t dataStartAt = out.size();
    // A placeholder for the offset of the first record, patched once the header is complete: 4 + 2
    // + 2 + 4 bytes and a string of 2 + 8 give 22.
    out.u16(0);
    out.u16(KzmmVersion);
    out.u32(0);
    out.string(Description);
    out.u16At(dataStartAt, static_cast<uint16_t>(out.size()));

    // The blocks are copied out under the lock and compressed outside it.
    std::vector<std::pair<uint8_t, std::pair<uint32_t, MinimapBlockPtr>>> seen;
    {
        std::lock_guard lock(m_lock);
        for (size_t z = 0; z < m_floors.size(); ++z) {
            m_floors[z].forEach([&](uint32_t index, const MinimapBlockPtr& block) {
                // Blocks that only loadImage has painted are not marked as seen and stay out of
                // the file. The shared pointers gathered here keep the others alive after the lock
                // is released, even if clean empties the floors.
                if (block->wasSeen())
                    seen.push_back({static_cast<uint8_t>(z), {index, block}});
            });
        }
    }
    Bytef compressed[MaxBlockRecordSize];
    for (const auto& [z, entry] : seen) {
        const auto& [index, block] = entry;
        // Room on the way in, bytes used on the way out, so it is set anew for each block. At most
        // 12304, it fits the 16 bits it is written with.
        uLongf size = sizeof(compressed);
        if (compress2(compressed, &size, reinterpret_cast<const Bytef*>(block->getTiles().data()), MinimapBlock::Bytes,
                      CompressionLevel) != Z_OK)
            throw stdext::exception("unable to compress the block at index {} of floor {}", index, z);
        // The column and row of the index become the block's first tile: index 2050 gives x 128
        // and y 128.
        out.u16(static_cast<uint16_t>(index % 1024 * MinimapBlock::Side));
        out.u16(static_cast<uint16_t>(index / 1024 * MinimapBlock::Side));
        out.u8(z);
        out.u16(static_cast<uint16_t>(size));
        out.bytes(compressed, size);
    }
    out.u16(EndMark);
    out.u16(EndMark);
    out.u8(EndFloor);
    return std::move(out.data());
}

void Minimap::saveKzmm(const std::string& file)
{
    // A failure ends in the log only; the caller is not told.
    try {
        // Made whole in memory first: the file is written in one go. A cut
        // file still loads the records before the cut.
        const std::string data = writeKzmm();
        const FileStreamPtr out = g_resources.createFile(file);
        out->write(data.data(), static_cast<uint32_t>(data.size()));
        out->flush();
        out->close();
    } catch (const std::exception& e) {
        g_logger.error("failed to save KZMM minimap: {}", e.what());
    }
}

void Minimap::readKzmm(const std::string& file)
{
    const FileStreamPtr in = g_resources.openFile(file);
    in->cache();
    char magic[4];
    if (in->read(magic, 1, 4) != 4 || std::memcmp(magic, Magic, 4) != 0)
        throw stdext::exception("invalid KZMM file");
    const uint16_t dataStart = in->getU16();
    const uint16_t version = in->getU16();
    // Four bytes that writeKzmm sets to 0; they are read just to move on.
    in->getU32();
    if (version != KzmmVersion)
        throw stdext::exception("KZMM version not supported");
    in->getString();
    // Records start where the header says, so a header with more fields after the description
    // would be skipped correctly.
    in->seek(dataStart);

    std::vector<uint8_t> compressed(MaxBlockRecordSize);
    for (;;) {
        const uint16_t x = in->getU16();
        const uint16_t y = in->getU16();
        const uint8_t z = in->getU8();
        // A floor this map does not have ends the reading too, not just that record.
        if ((x == EndMark && y == EndMark && z == EndFloor) || z >= m_floors.size())
            break;
        const uint16_t size = in->getU16();
        // No block this client writes holds more; a damaged record ends
        // the reading as one that does not inflate does.
        if (size > MaxBlockRecordSize)
            break;
        if (in->read(compressed.data(), 1, size) != size)
            throw stdext::exception("unexpected end of file");
        // Inflated aside first, so that a record that fails leaves the block in the minimap
        // untouched.
        MinimapBlock inflated;
        uLongf length = MinimapBlock::Bytes;
        if (uncompress(reinterpret_cast<Bytef*>(inflated.getTiles().data()), &length, compressed.data(), size) !=
                Z_OK ||
            length != MinimapBlock::Bytes)
            break;
        const MinimapBlockPtr block = getOrCreateBlock(Position(x, y, z));
        if (!block)
            break;
        // The whole block is replaced, with any tiles already seen in play. Marking it as seen
        // lets the next save write it again.
        block->getTiles() = inflated.getTiles();
        block->setMustUpdate(true);
        block->justSaw();
    }
}

bool Minimap::loadKzmm(const std::string& file)
{
    // True also when a damaged record ended the reading early. After an exception the blocks read
    // so far stay in the minimap.
    try {
        readKzmm(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("failed to load KZMM minimap: {}", e.what());
        return false;
    }
}

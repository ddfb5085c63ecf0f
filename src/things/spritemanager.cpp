/*
 * Reads single sprites from a sprite file, either through an address table to run-length coded
 * pixels or through an index of PNG entries. loadSpr picks the format by which file exists, opens
 * the streams and reads the header, whose end position the later lookups build on. getSpriteImage
 * then picks a stream slot, claims it with an atomic exchange and hands its stream to the decoder
 * of the format. A thread that finds its slot taken does not wait but returns with isLoading set.
 * With protobuf assets the request goes to g_spriteAppearances and no stream is touched.
 */
#include "things/spritemanager.h"

#include <cstring>

#include "core/global.h"
#include "core/logger.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/image.h"
#include "lua/luacalls.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "stdext/thread.h"
#include "things/leadingint.h"
#include "things/spriteappearances.h"
#include "things/texturebuildmode.h"

namespace {

Global<SpriteManager> s_sprites;

constexpr uint32_t MaxColouredRun = 4096;
// Offset, size and the name's length of an archive entry.
constexpr uint32_t MinCwmEntryBytes = 10;

// Releases a slot on every way out of a read.
class SlotUse
{
public:
    explicit SlotUse(std::atomic<uint32_t>& state) : m_state(state) {}
    // The release pairs with the acquire in getSpriteImage, so the next thread to claim the slot
    // sees the stream as this one left it.
    ~SlotUse() { m_state.store(2, std::memory_order_release); }
    SlotUse(const SlotUse&) = delete;
    SlotUse& operator=(const SlotUse&) = delete;

private:
    std::atomic<uint32_t>& m_state;
};

} // namespace

SpriteManager& g_sprites = s_sprites.object;

bool SpriteManager::loadSpr(std::string file)
{
    // Reset first, so that a failed load does not report the state of the file before it.
    m_signature = 0;
    m_spritesCount = 0;
    m_cwm = false;
    m_loaded = false;

    const std::string archive = ResourceManager::guessFilePath(file, "cwm");
    // An archive wins over a plain file of the same name, and if it fails to load the plain file
    // is not tried.
    if (g_resources.fileExists(archive)) {
        m_cwm = true;
        return loadCwmFile(file);
    }
    const std::string plain = ResourceManager::guessFilePath(file, "spr");
    if (!g_resources.fileExists(plain))
        return false;
    return loadSprFile(file);
}

bool SpriteManager::loadSprFile(const std::string& file)
{
    try {
        m_path = ResourceManager::guessFilePath(file, "spr");
        openStreams();
        FileStream& stream = *m_streams.front()->stream;
        m_signature = stream.getU32();
        // The width of the count depends on a feature, so the features must be set before loading.
        // The address table starts at byte 8 with a 32-bit count and at byte 6 with a 16-bit one.
        m_spritesCount = g_gameFeatures.getFeature(GameFeatures::FeatureSpritesU32) ? stream.getU32() : stream.getU16();
        m_spritesOffset = stream.tell();
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", m_path, e.what());
        return false;
    }
    m_loaded = true;
    // Called after m_loaded is set, so that a script handler finds the sprites loaded.
    g_lua.callGlobalField("g_sprites", "onLoadSpr", file);
    return true;
}

bool SpriteManager::loadCwmFile(const std::string& file)
{
    m_cwmEntries.clear();
    if (g_gameConfig.getSpriteSize() <= 32) {
        g_logger.error("Change your sprite size to 64x64 or larger for CWM support '{}'", file);
        return false;
    }
    try {
        m_path = ResourceManager::guessFilePath(file, "cwm");
        openStreams();
        FileStream& stream = *m_streams.front()->stream;
        const int version = stream.getU8();
        if (version != 1) {
            g_logger.error("Invalid CWM file version - {}", m_path);
            return false;
        }
        m_spritesCount = stream.getU16();
        // The check below multiplies in 64 bits: 500 million entries of 10 bytes make 5 billion,
        // which would wrap in 32 bits and could pass.
        const uint32_t count = stream.getU32();
        // The index must fit in the file before room is made for it.
        if (uint64_t{count} * MinCwmEntryBytes > stream.size() - stream.tell())
            throw stdext::exception("the index of {} entries is longer than the file", count);
        m_cwmEntries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            CwmEntry entry;
            entry.offset = stream.getU32();
            entry.size = stream.getU32();
            entry.name = stream.getString();
            // The id is taken from the entry's name, as the index has no field for it. When two
            // names give the same id, the later entry replaces the earlier one.
            entry.id = leadingInt(entry.name);
            m_cwmEntries[entry.id] = std::move(entry);
        }
        // Entry offsets count from the end of the index; getCwmSpriteImage adds this position to
        // them.
        m_spritesOffset = stream.tell();
        if (m_spritesCount == 0) {
            g_logger.error("Failed to load sprites from '{}' - no sprites", m_path);
            return false;
        }
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", m_path, e.what());
        return false;
    }
    m_loaded = true;
    g_lua.callGlobalField("g_sprites", "onLoadCWMSpr", file);
    return true;
}

// Replaces all slots, so no read may be under way: a reader holds references to its slot and
// stream. In async mode each slot gets its own stream, since a shared one would have its position
// moved by other threads. Otherwise the first slot alone gets one, and the rest stay without.
void SpriteManager::openStreams()
{
    m_streams.resize(ThreadSlots);
    for (auto& slot : m_streams)
        slot = std::make_unique<StreamSlot>();
    if (texturebuildmode::isAsync()) {
        for (auto& slot : m_streams)
            slot->stream = g_resources.openFile(m_path);
    } else {
        m_streams.front()->stream = g_resources.openFile(m_path);
        m_streams.front()->stream->cache();
    }
}

// Needed after a switch to async mode: the slots past the first have no stream until then, and
// threads that fall on them get no image. Does nothing before a file has been chosen.
void SpriteManager::reloadStreams()
{
    if (!m_path.empty())
        openStreams();
}

void SpriteManager::unload()
{
    m_signature = 0;
    m_spritesCount = 0;
    // Without slots, getSpriteImage finds no sprite in either file format.
    m_streams.clear();
}

FileStreamPtr SpriteManager::getFirstStream() const
{
    return m_streams.empty() ? nullptr : m_streams.front()->stream;
}

ImagePtr SpriteManager::getSpriteImage(int id)
{
    bool isLoading = false;
    return getSpriteImage(id, isLoading);
}

ImagePtr SpriteManager::getSpriteImage(int id, bool& isLoading)
{
    if (g_gameFeatures.isUsingProtobuf())
        return g_spriteAppearances.getSpriteImage(id, isLoading);
    if (m_streams.empty())
        return nullptr;

    // Thread ids 3 and 19 both fall on slot 3 of 16, so even in async mode two threads can meet on
    // one slot.
    const size_t index = texturebuildmode::isAsync() ? stdext::getThreadId() % m_streams.size() : 0;
    StreamSlot& slot = *m_streams[index];
    if (!slot.stream)
        return nullptr;
    // Reading moves the stream's position, so a second reader is turned away here instead of
    // seeking in the middle of the first one's read.
    if (slot.useState.exchange(1, std::memory_order_acq_rel) == 1) {
        isLoading = true;
        return nullptr;
    }
    // Made after the claim has succeeded; made earlier, its destructor would free a slot that
    // another thread is using.
    SlotUse use(slot.useState);
    return m_cwm ? getCwmSpriteImage(id, *slot.stream) : getSprSpriteImage(id, *slot.stream);
}

ImagePtr SpriteManager::getSprSpriteImage(int id, FileStream& stream)
{
    if (id == 0)
        return nullptr;
    try {
        // Ids start at 1 and each address takes 4 bytes: with the table at byte 8, id 5 has its
        // address at byte 24.
        stream.seek(m_spritesOffset + (static_cast<uint32_t>(id) - 1) * 4);
        const uint32_t address = stream.getU32();
        // Address 0 marks a sprite without data, which is no error and is not logged.
        if (address == 0)
            return nullptr;
        stream.seek(address);
        stream.skip(3);
        const uint16_t dataSize = stream.getU16();
        // Kept per thread, so its memory is reused from sprite to sprite.
        thread_local std::vector<uint8_t> buffer;
        buffer.resize(dataSize);
        stream.getU8s(buffer.data(), dataSize);

        const int spriteSize = g_gameConfig.getSpriteSize();
        const auto image = std::make_shared<Image>(Size(spriteSize, spriteSize));
        uint8_t* pixels = image->getPixelData();
        const size_t end = size_t(spriteSize) * spriteSize * 4;
        const bool hasAlpha = g_gameFeatures.getFeature(GameFeatures::FeatureSpriteAlpha);
        const size_t bytesPerPixel = hasAlpha ? 4 : 3;
        size_t write = 0;
        size_t read = 0;
        size_t transparent = 0;
        bool opaqueBreak = false;

        // The image starts zeroed, so skipping bytes leaves them transparent.
        if (dataSize >= 4) {
            while (write < end) {
                // Each chunk starts with two 16-bit counts, low byte first: pixels to skip, then
                // coloured pixels that follow. For 10, 0, 2, 0 and 6 colour bytes without alpha,
                // write moves to 40, two pixels go to bytes 40 to 47, and read ends at 10.
                const uint16_t transparentCount = buffer[read] | buffer[read + 1] << 8;
                uint32_t colouredCount = buffer[read + 2] | buffer[read + 3] << 8;
                read += 4;
                transparent += transparentCount;
                // A skip past the picture's end is cut there and ends the sprite.
                if (write + size_t(transparentCount) * 4 > end) {
                    transparent += end - write;
                    write = end;
                    break;
                }
                write += size_t(transparentCount) * 4;
                colouredCount = std::min(colouredCount, MaxColouredRun);
                const size_t runBytes = colouredCount * bytesPerPixel;
                // A run that the data does not fully hold is dropped whole, and the rest of the
                // picture stays transparent.
                if (read + runBytes > dataSize)
                    break;
                for (uint32_t i = 0; i < colouredCount && write + 4 <= end; ++i) {
                    const uint8_t* source = &buffer[read + i * bytesPerPixel];
                    pixels[write] = source[0];
                    pixels[write + 1] = source[1];
                    pixels[write + 2] = source[2];
                    pixels[write + 3] = hasAlpha ? source[3] : 255;
                    // Without the alpha feature each coloured pixel gets 255, so this stays false.
                    opaqueBreak = opaqueBreak || pixels[write + 3] != 255;
                    write += 4;
                }
                read += runBytes;
                // The next turn reads 4 count bytes, so it may start just when they are there.
                if (read + 4 > dataSize)
                    break;
            }
        }
        if (write < end)
            transparent += end - write;
        if (opaqueBreak || transparent > 4)
            image->setTransparent(true);
        return image;
    } catch (const stdext::exception& e) {
        // isLoading stays as it was, so a read error looks like a missing sprite and not like one
        // to ask for again.
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

ImagePtr SpriteManager::getCwmSpriteImage(int id, FileStream& stream)
{
    const auto found = m_cwmEntries.find(id);
    if (found == m_cwmEntries.end())
        return nullptr;
    const CwmEntry& entry = found->second;
    // Added in 64 bits, so that a huge offset cannot wrap round to a small position and pass the
    // check below.
    const uint64_t begin = uint64_t{m_spritesOffset} + entry.offset;
    // An entry that reaches past the file is refused before room is made for it.
    if (begin + entry.size > stream.size()) {
        g_logger.error("Failed to get sprite id {}: {}", id, "its data lies outside the file");
        return nullptr;
    }
    stream.seek(static_cast<uint32_t>(begin));
    std::string data(entry.size, '\0');
    stream.getU8s(reinterpret_cast<uint8_t*>(data.data()), entry.size);
    return Image::loadPNG(data, entry.name);
}

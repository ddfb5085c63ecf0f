// The PNG writer: 8-bit RGBA, compressed twice (plain rows with the
// default strategy, adaptively filtered rows with the filtered strategy),
// the shorter result kept.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "graphics/apng.h"
#include "graphics/pngfilters.h"

namespace {

// The largest data part of one IDAT chunk: a stream of 70000 bytes is cut into 32768, 32768 and
// 4464.
constexpr size_t IdatLimit = 32768;
// Bytes per RGBA pixel, and so also the distance from a byte to its left neighbour in the filters.
constexpr size_t Step = 4;

void putU32(std::string& out, uint32_t value)
{
    // PNG stores numbers with the highest byte first; shifting gives that order on any processor.
    const std::array<char, 4> bytes = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                       static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes.data(), bytes.size());
}

void putChunk(std::string& out, const char (&type)[5], std::string_view data)
{
    putU32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its start is marked after
    // the length is written. An empty chunk such as IEND still gets a checksum over its type.
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start)));
    putU32(out, crc);
}

// One deflate stream writing into a buffer of a fixed size.
class Deflater
{
public:
    Deflater(int strategy, size_t capacity) : m_output(capacity)
    {
        // Level 9 with a 32 KB window (15 bits) and a zlib header, which is the format IDAT needs.
        // If this fails, ready() is false and the stream must not be used.
        m_ready = deflateInit2(&m_stream, 9, Z_DEFLATED, 15, 8, strategy) == Z_OK;
        m_stream.next_out = m_output.data();
        m_stream.avail_out = static_cast<uInt>(capacity);
    }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // A copy would end the same zlib state twice, and zlib's state also points back to its own
    // z_stream.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return m_ready; }

    void add(const uint8_t* data, size_t length, int flush = Z_NO_FLUSH)
    {
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = static_cast<uInt>(length);
        // The buffer is larger than deflate's worst case, so the data always fits.
        while (m_stream.avail_in > 0 || flush == Z_FINISH) {
            const int status = deflate(&m_stream, flush);
            if (status == Z_STREAM_END || status != Z_OK || m_stream.avail_out == 0)
                break;
        }
    }

    std::vector<uint8_t> finish()
    {
        add(nullptr, 0, Z_FINISH);
        // avail_out is the unused tail, so the buffer shrinks to the bytes written. The buffer is
        // then moved out, so finish can be called only once and nothing may be added after it.
        m_output.resize(m_output.size() - m_stream.avail_out);
        return std::move(m_output);
    }

private:
    z_stream m_stream{};
    std::vector<uint8_t> m_output;
    bool m_ready{false};
};

uint64_t score(const uint8_t* bytes, size_t length)
{
    uint64_t sum = 0;
    // Takes each byte as a signed difference and adds its size: 3 counts 3, 255 counts 1 and 128
    // counts 128. Small sums mean values close to zero, which tend to compress better.
    for (size_t i = 0; i < length; ++i)
        sum += std::min<unsigned>(bytes[i], 256u - bytes[i]);
    return sum;
}

// The zlib header may declare a smaller window when the data is small;
// the check bits then have to be made anew.
void tightenHeader(std::vector<uint8_t>& stream, uint64_t dataBytes)
{
    if (stream.size() < 2)
        return;
    uint32_t info = stream[0] >> 4;
    const uint32_t original = info;
    while (info > 0) {
        // The window is 2 to the power info + 8 and is halved while the half still holds all the
        // data. For 1000 bytes, info falls from 7 to 2, a window of 1024, since 512 would be too
        // small. No match can reach back further than the data is long, so the stream stays valid.
        const uint64_t half = (uint64_t(1) << (info + 8)) >> 1;
        if (half < dataBytes || half < 256)
            break;
        --info;
    }
    if (info == original)
        return;
    stream[0] = static_cast<uint8_t>(info << 4 | (stream[0] & 0x0F));
    // The top three bits are kept; the low five must make the two header bytes, read as one
    // number, divisible by 31. For 0x28 and 0xC0 the rest is 16, so 15 is added and the second
    // byte becomes 0xCF.
    uint32_t flags = stream[1] & 0xE0u;
    const uint32_t rest = (uint32_t(stream[0]) * 256 + flags) % 31;
    if (rest != 0)
        flags += 31 - rest;
    stream[1] = static_cast<uint8_t>(flags);
}

bool writePNG(std::ostream& out, int width, int height, const uint8_t* pixels, size_t capacity);

} // namespace

bool encodePNG(std::ostream& out, int width, int height, int channels, const uint8_t* pixels)
{
    if (channels != 4 || width <= 0 || height <= 0 || !pixels)
        return false;
    const size_t rowLength = size_t(width) * Step;
    const uint64_t dataBytes = uint64_t(height) * (rowLength + 1);
    // Leaves room for data that deflate makes longer instead of shorter. A single pixel has 5
    // bytes with its filter byte, which gives 5 + 1 + 1 + 11 = 18.
    const uint64_t capacity = dataBytes + (dataBytes + 63) / 64 + (dataBytes + 7) / 8 + 11;
    // zlib counts the output space in a uInt, so a larger capacity would be cut off when it is
    // handed over.
    if (capacity > std::numeric_limits<uInt>::max())
        return false;
    try {
        return writePNG(out, width, height, pixels, static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        // Each of the two streams takes a buffer of the full capacity, so a large image can run
        // out of memory; that is reported as an ordinary failure.
        return false;
    }
}

namespace {

// Feeds the same rows to both streams in one pass, then builds the whole file in memory, so
// nothing reaches out unless encoding succeeded.
bool writePNG(std::ostream& out, int width, int height, const uint8_t* pixels, size_t capacity)
{
    const size_t rowLength = size_t(width) * Step;
    const uint64_t dataBytes = uint64_t(height) * (rowLength + 1);

    std::string header("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    putU32(ihdr, static_cast<uint32_t>(width));
    putU32(ihdr, static_cast<uint32_t>(height));
    ihdr += static_cast<char>(8); // bit depth
    ihdr += static_cast<char>(6); // RGBA
    ihdr.append(3, '\0');         // deflate, adaptive filters, not interlaced
    putChunk(header, "IHDR", ihdr);

    Deflater plain(Z_DEFAULT_STRATEGY, capacity);
    Deflater filtered(Z_FILTERED, capacity);
    if (!plain.ready() || !filtered.ready())
        return false;

    // Byte 0 holds the filter type and the pixels start at byte 1, so the winner goes to the
    // stream in one piece.
    std::vector<uint8_t> candidate(rowLength + 1);
    std::vector<uint8_t> best(rowLength + 1);
    const uint8_t none = pngfilters::None;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * rowLength;
        const uint8_t* prior = y > 0 ? row - rowLength : nullptr;
        plain.add(&none, 1);
        plain.add(row, rowLength);

        uint64_t bestScore = UINT64_MAX;
        // With no row above, Up equals None and Paeth equals Sub, so the first row tries only None
        // and Sub. The loop relies on the filter types being numbered without gaps.
        const uint8_t lastFilter = y > 0 ? pngfilters::Paeth : pngfilters::Sub;
        for (uint8_t type = pngfilters::None; type <= lastFilter; ++type) {
            pngfilters::filterRow(type, row, prior, candidate.data() + 1, rowLength, Step);
            const uint64_t candidateScore = score(candidate.data() + 1, rowLength);
            // The strict comparison keeps the lower filter number on a tie. The first filter
            // always wins over the starting score, so best never keeps the previous row.
            if (candidateScore < bestScore) {
                bestScore = candidateScore;
                candidate[0] = type;
                // Swapping avoids a copy; the old best is simply overwritten by the next filter.
                std::swap(candidate, best);
            }
        }
        filtered.add(best.data(), best.size());
    }

    std::vector<uint8_t> plainData = plain.finish();
    std::vector<uint8_t> filteredData = filtered.finish();
    // On equal sizes the plain stream is taken.
    std::vector<uint8_t>& chosen = filteredData.size() < plainData.size() ? filteredData : plainData;
    tightenHeader(chosen, dataBytes);

    std::string file = std::move(header);
    // A chunk adds 12 bytes: length, type and checksum. The 24 covers a last, partly filled IDAT
    // and IEND.
    file.reserve(file.size() + chosen.size() + chosen.size() / IdatLimit * 12 + 24);
    for (size_t at = 0; at < chosen.size(); at += IdatLimit) {
        const size_t length = std::min(IdatLimit, chosen.size() - at);
        putChunk(file, "IDAT", std::string_view(reinterpret_cast<const char*>(chosen.data()) + at, length));
    }
    putChunk(file, "IEND", {});
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace

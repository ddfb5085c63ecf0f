// The PNG / APNG reader: chunks in order, one inflate stream reset per
// frame, rows unfiltered as they inflate (two rows in memory, never the
// whole unfiltered image), pixels converted to RGBA and blended into the
// frame store.

#include "graphics/apng.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <zlib.h>

#include "graphics/pngfilters.h"

namespace {

constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t InflateBlock = 64 * 1024;

enum : uint8_t { DisposeNone = 0, DisposeBackground = 1, DisposePrevious = 2 };
enum : uint8_t { BlendSource = 0, BlendOver = 1 };

// The pixels a pass covers: column x0 and each dx-th after it, in row y0 and each dy-th after
// that. {4, 0, 8, 8} covers columns 4, 12, 20 of rows 0, 8, 16.
struct Pass
{
    uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> Adam7 = {{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
constexpr std::array<Pass, 1> Whole = {{{0, 0, 1, 1}}};

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isType(const uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// Pixels of a pass over `extent` pixels starting at `start` every `step`.
uint32_t passExtent(uint32_t extent, uint32_t start, uint32_t step)
{
    // Rounds up, so a partly filled last step still counts its pixel: extent 10, start 4, step 8
    // gives (6 + 7) / 8 = 1. The comparison comes first because the unsigned subtraction would
    // wrap in a narrow image.
    return extent > start ? (extent - start + step - 1) / step : 0;
}

bool isLegalDepth(uint8_t colorType, uint8_t depth)
{
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

struct Refused
{
    std::string reason;
};

// The filtered rows of one frame, inflated in blocks large enough for
// zlib's fast path.
class RowInflater
{
public:
    RowInflater(z_stream& stream, const std::vector<uint8_t>& input) : m_stream(stream), m_input(input)
    {
        // inflateReset() leaves next_in and avail_in alone, so input left over from the frame
        // before would otherwise be read ahead of this frame's.
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
    }

    // The next `length` bytes, or null when the data ends or is damaged first.
    const uint8_t* next(size_t length)
    {
        if (m_end - m_start < length && !fill(length))
            return nullptr;
        // The pointer holds until the next call, since fill() may move the bytes or reallocate the
        // buffer.
        const uint8_t* row = m_buffer.data() + m_start;
        m_start += length;
        return row;
    }

private:
    bool fill(size_t length)
    {
        if (m_end > m_start)
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
        // While m_end is below length, this size leaves inflate() more than 64 KiB to write into.
        // Resizing keeps the unread bytes just moved to the front.
        if (m_buffer.size() < length + InflateBlock)
            m_buffer.resize(length + InflateBlock);
        while (m_end < length && !m_ended) {
            if (m_stream.avail_in == 0 && m_fed < m_input.size()) {
                const size_t piece = std::min<size_t>(m_input.size() - m_fed, std::numeric_limits<uInt>::max());
                m_stream.next_in = const_cast<Bytef*>(m_input.data() + m_fed);
                m_stream.avail_in = static_cast<uInt>(piece);
                m_fed += piece;
            }
            m_stream.next_out = m_buffer.data() + m_end;
            m_stream.avail_out = static_cast<uInt>(m_buffer.size() - m_end);
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            // Counted before the status is looked at, so bytes written ahead of an error or the
            // stream's end still serve rows.
            m_end = m_buffer.size() - m_stream.avail_out;
            // Z_BUF_ERROR says that no progress was possible; with input left to feed, the loop
            // goes round and refills. Other statuses than Z_OK, the normal stream end included,
            // stop the inflating for this frame.
            if (status == Z_BUF_ERROR && m_stream.avail_in == 0 && m_fed < m_input.size())
                continue;
            if (status != Z_OK)
                m_ended = true;
        }
        return m_end >= length;
    }

    z_stream& m_stream;
    const std::vector<uint8_t>& m_input;
    size_t m_fed{0};
    std::vector<uint8_t> m_buffer;
    size_t m_start{0};
    size_t m_end{0};
    bool m_ended{false};
};

struct FrameControl
{
    uint32_t x{0};
    uint32_t y{0};
    uint32_t width{0};
    uint32_t height{0};
    uint8_t dispose{DisposeNone};
    uint8_t blend{BlendSource};
};

// One reader decodes one image: read() walks the chunks once and moves its buffers into the
// result. It refers to the data and the limits without copying them, so both must outlive it.
class ApngReader
{
public:
    ApngReader(std::string_view data, const ApngLimits& limits) :
        m_data(reinterpret_cast<const uint8_t*>(data.data())), m_size(data.size()), m_limits(limits)
    {
        // Index i is grey i until a PLTE chunk replaces it, so indices beyond a short palette
        // still have a defined colour.
        for (int i = 0; i < 256; ++i)
            m_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        m_alphas.fill(255);
    }
    ~ApngReader()
    {
        // Refusals from checkHeader() come before inflateInit(), so there may be no stream to end.
        if (m_inflateReady)
            inflateEnd(&m_stream);
    }
    ApngReader(const ApngReader&) = delete;
    ApngReader& operator=(const ApngReader&) = delete;

    int read(ApngData& result);

private:
    size_t remaining() const { return m_size - m_pos; }
    bool readHeader();
    void checkHeader() const;
    void readChunks();
    void readPalette(const uint8_t* body, uint32_t length);
    void readTransparency(const uint8_t* body, uint32_t length);
    void readAnimationControl(const uint8_t* body);
    bool readFrameControl(const uint8_t* body);
    void appendPending(const uint8_t* body, size_t length);
    bool decodePending();
    bool decodeRows(uint8_t* frame);
    void convertRow(const uint8_t* row, uint32_t count, uint8_t* rgba) const;
    void placeRow(const uint8_t* rgba, uint32_t count, uint8_t* target, uint32_t step) const;
    uint64_t rowBytes(uint32_t pixels) const { return (uint64_t(pixels) * m_bitsPerPixel + 7) / 8; }
    uint64_t dataBytes(uint32_t width, uint32_t height) const;
    // The pointer holds until holdFrames() grows the store, which may reallocate it.
    uint8_t* frameAt(uint32_t index) { return m_store.data() + size_t(index) * m_frameBytes; }
    // The store grows as frames arrive, never to what a file only declares.
    void holdFrames(size_t count);
    void copyToNext();
    void clearRectInNext();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos{0};
    const ApngLimits& m_limits;

    uint32_t m_width{0};
    uint32_t m_height{0};
    uint8_t m_depth{0};
    uint8_t m_colorType{0};
    bool m_interlaced{false};
    uint32_t m_bitsPerPixel{0};
    uint32_t m_filterStep{0};

    std::array<std::array<uint8_t, 3>, 256> m_palette{};
    std::array<uint8_t, 256> m_alphas{};
    bool m_hasTransparency{false};
    uint16_t m_transparentGrey{0};
    std::array<uint16_t, 3> m_transparentRgb{};

    size_t m_frameBytes{0};
    std::vector<uint8_t> m_store;
    // Store frames that hold something other than zeros.
    std::vector<bool> m_written;
    uint32_t m_frameCount{1};
    bool m_animated{false};
    uint32_t m_loopCount{0};
    // Frame controls accepted so far, whether or not their data decoded.
    uint32_t m_framesRead{0};
    std::vector<uint16_t> m_delays;
    uint32_t m_current{0};
    FrameControl m_control;

    // Compressed data of one image or frame, joined from its chunks until the next fcTL or IEND
    // has it decoded.
    std::vector<uint8_t> m_pending;
    size_t m_pendingLimit{0};
    z_stream m_stream{};
    bool m_inflateReady{false};
};

// Three outcomes: a wrong signature or first chunk is ApngNotPng, a Refused becomes ApngRefused
// with its reason. Data that ends early or will not inflate is neither: reading stops there and
// what was decoded before is returned as ApngDecoded.
int ApngReader::read(ApngData& result)
{
    result = ApngData{};
    try {
        if (!readHeader())
            return ApngNotPng;
        // Has to come before the sizes below: it keeps m_frameBytes above zero and under 2 GiB,
        // which the store and decodePending() rely on.
        checkHeader();
        m_frameBytes = size_t(m_width) * m_height * 4;
        m_store.assign(m_frameBytes, 0);
        m_written.assign(1, false);
        m_control = {0, 0, m_width, m_height, DisposeNone, BlendSource};
        const uint64_t imageData = dataBytes(m_width, m_height);
        // Room for the filtered rows plus what deflate may add to data it cannot shrink: 1000
        // bytes of rows allow 1000 + 125 + 16 + 11 = 1152.
        m_pendingLimit = imageData + (imageData + 7) / 8 + (imageData + 63) / 64 + 11;
        if (inflateInit(&m_stream) != Z_OK)
            throw Refused{"no memory to inflate the image data"};
        m_inflateReady = true;
        readChunks();
    } catch (const Refused& refused) {
        result.error = refused.reason;
        return ApngRefused;
    }
    // The store may hold fewer frames than declared when the data ends early, or one more,
    // prepared by the last frame's disposal.
    result.pixels = std::move(m_store);
    result.width = m_width;
    result.height = m_height;
    result.firstFrame = 0;
    result.framesRead = m_framesRead;
    result.channels = 4;
    result.colorType = 6;
    result.frameCount = m_frameCount;
    result.loopCount = m_loopCount;
    // One delay a stored frame, within the declared count.
    if (m_animated)
        m_delays.resize(std::min<size_t>(m_written.size(), m_frameCount));
    result.delays = std::move(m_delays);
    return ApngDecoded;
}

bool ApngReader::readHeader()
{
    if (m_size <= PngSignature.size() || std::memcmp(m_data, PngSignature.data(), PngSignature.size()) != 0)
        return false;
    m_pos = PngSignature.size();
    if (remaining() < 8 + 13)
        return false;
    const uint8_t* chunk = m_data + m_pos;
    if (readU32(chunk) != 13 || !isType(chunk + 4, "IHDR"))
        return false;
    const uint8_t* body = chunk + 8;
    m_width = readU32(body);
    m_height = readU32(body + 4);
    m_depth = body[8];
    m_colorType = body[9];
    // Compression and filter method are not examined.
    m_interlaced = body[12] == 1;
    m_pos = std::min(m_size, m_pos + 8 + 13 + 4);

    const uint32_t channels = m_colorType == 2 ? 3 : m_colorType == 4 ? 2 : m_colorType == 6 ? 4 : 1;
    m_bitsPerPixel = channels * m_depth;
    // Distance in bytes back to the matching byte of the pixel on the left, as the row filters
    // need it. Depths under a byte round up to 1; 16-bit RGBA gives 64 / 8 = 8.
    m_filterStep = (m_bitsPerPixel + 7) / 8;
    return true;
}

void ApngReader::checkHeader() const
{
    if (!isLegalDepth(m_colorType, m_depth))
        throw Refused{fmt::format("bit depth {} is illegal for colour type {}", m_depth, m_colorType)};
    if (m_width == 0 || m_height == 0)
        throw Refused{fmt::format("an image of {}x{} pixels holds no pixels", m_width, m_height)};
    // The product is taken in 64 bits so that it cannot wrap. A square of 23170 pixels needs
    // 2147395600 bytes and stays under 2 GiB; one of 23171 does not.
    if (m_width > m_limits.maxSide || m_height > m_limits.maxSide ||
        uint64_t(m_width) * m_height * 4 >= (uint64_t(1) << 31))
        throw Refused{fmt::format("an image of {}x{} pixels is larger than the {} pixels allowed on a side", m_width,
                                  m_height, m_limits.maxSide)};
    if (uint64_t(m_width) * m_height * 4 > m_limits.maxStoreBytes)
        throw Refused{fmt::format("an image of {}x{} pixels needs more memory than allowed", m_width, m_height)};
}

// Each row carries one extra byte, its filter type. An 8x8 image of 8-bit grey takes 8 * 9 = 72
// bytes, but 79 when interlaced, as its seven passes have 15 rows. A pass without columns has no
// rows in the stream at all.
uint64_t ApngReader::dataBytes(uint32_t width, uint32_t height) const
{
    if (!m_interlaced)
        return uint64_t(height) * (rowBytes(width) + 1);
    uint64_t total = 0;
    for (const Pass& pass : Adam7) {
        const uint32_t columns = passExtent(width, pass.x0, pass.dx);
        if (columns > 0)
            total += uint64_t(passExtent(height, pass.y0, pass.dy)) * (rowBytes(columns) + 1);
    }
    return total;
}

// Image data is just gathered here; a later fcTL or IEND has it decoded, so data followed by
// neither is not drawn. Returning early is no refusal: frames already drawn stay in the result.
void ApngReader::readChunks()
{
    while (remaining() >= 8) {
        const uint8_t* chunk = m_data + m_pos;
        const uint32_t length = readU32(chunk);
        const uint8_t* type = chunk + 4;
        if (!std::all_of(type, type + 4, isLetter))
            return;
        if (isType(type, "IEND")) {
            if (!m_pending.empty())
                decodePending();
            return;
        }
        m_pos += 8;
        // A chunk cut short ends the data as a cut file does.
        if (length > remaining())
            return;
        const uint8_t* body = m_data + m_pos;
        m_pos = std::min(m_size, m_pos + size_t(length) + 4); // the CRC is not verified

        if (isType(type, "IDAT")) {
            appendPending(body, length);
        } else if (isType(type, "fdAT")) {
            if (length < 4)
                return;
            // The first four bytes of fdAT are a sequence number, skipped unchecked; the rest is
            // compressed data as in IDAT.
            appendPending(body + 4, length - 4);
        } else if (isType(type, "fcTL")) {
            if (length < 26 || !readFrameControl(body))
                return;
        } else if (isType(type, "acTL")) {
            if (length < 8)
                return;
            readAnimationControl(body);
        } else if (isType(type, "PLTE")) {
            readPalette(body, length);
        } else if (isType(type, "tRNS")) {
            readTransparency(body, length);
        }
    }
}

void ApngReader::readPalette(const uint8_t* body, uint32_t length)
{
    const uint32_t count = std::min<uint32_t>(length, 256 * 3);
    for (uint32_t j = 0; j < count; ++j)
        m_palette[j / 3][j % 3] = body[j];
}

// The body's meaning depends on the colour type: palette alphas, or a 16-bit key colour for types
// 0 and 2. The copy into m_alphas is made in each case but shows in palette images alone, where
// convertRow() reads it.
void ApngReader::readTransparency(const uint8_t* body, uint32_t length)
{
    m_hasTransparency = true;
    std::copy_n(body, std::min<uint32_t>(length, 256), m_alphas.begin());
    if (m_colorType == 0 && length >= 2)
        m_transparentGrey = readU16(body);
    if (m_colorType == 2 && length >= 6)
        m_transparentRgb = {readU16(body), readU16(body + 2), readU16(body + 4)};
}

void ApngReader::readAnimationControl(const uint8_t* body)
{
    if (m_framesRead > 0)
        throw Refused{"animation control after the first frame"};
    const uint32_t frameCount = readU32(body);
    // The extra frame is the one holdFrames() adds after the last. With a 32-bit count and a frame
    // under 2 GiB, the 64-bit product cannot wrap.
    const uint64_t storeBytes = (uint64_t(frameCount) + 1) * m_frameBytes;
    if (storeBytes > m_limits.maxStoreBytes)
        throw Refused{fmt::format("{} animation frames of {}x{} pixels need more memory than allowed", frameCount,
                                  m_width, m_height)};
    m_frameCount = frameCount;
    m_loopCount = readU32(body + 4);
    m_animated = true;
    m_delays.clear();
    m_store.assign(m_frameBytes, 0);
    m_written.assign(1, false);
    // The first frame and the one its disposal composes.
    holdFrames(std::min<size_t>(2, size_t(frameCount) + 1));
    m_current = 0;
}

void ApngReader::holdFrames(size_t count)
{
    // The store never shrinks, so m_written.size() is the number of frames held. New frames come
    // in as zeros, which is transparent black.
    if (count <= m_written.size())
        return;
    m_store.resize(count * m_frameBytes, 0);
    m_written.resize(count, false);
}

bool ApngReader::readFrameControl(const uint8_t* body)
{
    // The gathered data belongs to the frame control still in m_control, so it has to be decoded
    // before that is replaced.
    if (!m_pending.empty()) {
        const bool decoded = decodePending();
        m_pending.clear();
        if (!decoded)
            return false;
    }
    const uint32_t index = m_framesRead;
    if (index >= m_frameCount)
        throw Refused{fmt::format("more animation frames than the {} declared", m_frameCount)};

    FrameControl control;
    control.width = readU32(body + 4);
    control.height = readU32(body + 8);
    control.x = readU32(body + 12);
    control.y = readU32(body + 16);
    const uint16_t numerator = readU16(body + 20);
    const uint16_t denominator = readU16(body + 22);
    control.dispose = body[24];
    control.blend = body[25];
    if (control.width > m_limits.maxSide || control.height > m_limits.maxSide)
        throw Refused{fmt::format("an animation frame of {}x{} pixels is larger than the {} pixels allowed on a side",
                                  control.width, control.height, m_limits.maxSide)};

    if (m_animated) {
        // This frame and the next one it composes, within the declared count.
        holdFrames(size_t(index) + 2);
        // A delay too long for 16 bits stays the longest one, not a short one.
        const uint32_t millis = uint32_t(numerator) * 1000 / (denominator == 0 ? 100 : denominator);
        // The product fits 32 bits even for 65535 * 1000. A zero denominator counts as 100: 3/0
        // gives 30 ms, 1/30 gives 33, and 100/1 gives 100000, held to 65535.
        m_delays.push_back(static_cast<uint16_t>(std::min<uint32_t>(millis, 0xFFFF)));
    }
    // The first frame is treated as having nothing beneath it: it is copied rather than blended,
    // and restoring what came before turns into clearing its rectangle.
    if (index == 0) {
        control.blend = BlendSource;
        if (control.dispose == DisposePrevious)
            control.dispose = DisposeBackground;
    }
    // Without a tRNS chunk these types yield alpha 255 throughout, where blending and copying
    // agree; copying lets decodeRows() convert straight into the frame. For this choice the tRNS
    // must have been read before the fcTL.
    if ((m_colorType == 0 || m_colorType == 2 || m_colorType == 3) && !m_hasTransparency)
        control.blend = BlendSource;
    if (index >= 1)
        m_current = index;
    m_control = control;
    ++m_framesRead;
    return true;
}

void ApngReader::appendPending(const uint8_t* body, size_t length)
{
    // More compressed data than the image can need is dropped; what it
    // lacks then shows as data cut short.
    const size_t room = m_pendingLimit > m_pending.size() ? m_pendingLimit - m_pending.size() : 0;
    m_pending.insert(m_pending.end(), body, body + std::min(length, room));
}

void ApngReader::copyToNext()
{
    const uint32_t next = m_current + 1;
    std::memcpy(frameAt(next), frameAt(m_current), m_frameBytes);
    // The flag travels with the pixels, so a failed decode of the next frame knows whether there
    // is a canvas to put back.
    m_written[next] = m_written[m_current];
}

void ApngReader::clearRectInNext()
{
    const FrameControl& c = m_control;
    if (c.x >= m_width || c.y >= m_height)
        return;
    const uint32_t columns = std::min(c.width, m_width - c.x);
    const uint32_t rows = std::min(c.height, m_height - c.y);
    uint8_t* next = frameAt(m_current + 1);
    for (uint32_t row = 0; row < rows; ++row)
        std::memset(next + (size_t(c.y + row) * m_width + c.x) * 4, 0, size_t(columns) * 4);
}

// After the first, a store frame starts as the canvas its predecessor's disposal left and ends as
// the picture shown. Each decode therefore prepares the next frame too: with a copy from before
// drawing for DisposePrevious, otherwise with one from after it, its rectangle zeroed for
// DisposeBackground.
bool ApngReader::decodePending()
{
    const bool hasNext = size_t(m_current) + 1 < m_written.size();
    // This copy has to be taken before decodeRows() draws over the canvas.
    if (hasNext && m_control.dispose == DisposePrevious)
        copyToNext();

    uint8_t* frame = frameAt(m_current);
    // Data that does not inflate counts as data cut short: the frame keeps
    // what it held before.
    std::vector<uint8_t> before;
    if (m_written[m_current])
        before.assign(frame, frame + m_frameBytes);
    if (!decodeRows(frame)) {
        // A frame has at least four bytes, so an empty backup means the frame was still zeros and
        // can be zeroed again.
        if (before.empty())
            std::memset(frame, 0, m_frameBytes);
        else
            std::memcpy(frame, before.data(), m_frameBytes);
        return false;
    }
    m_written[m_current] = true;

    if (hasNext && m_control.dispose != DisposePrevious) {
        copyToNext();
        if (m_control.dispose == DisposeBackground)
            clearRectInNext();
    }
    return true;
}

// Draws rows into the frame as they inflate, so a false result can leave it half drawn;
// decodePending() undoes that. Columns and rows are counted from the frame's own size, which
// shapes the data, and clipped to the canvas afterwards.
bool ApngReader::decodeRows(uint8_t* frame)
{
    const FrameControl& c = m_control;
    if (inflateReset(&m_stream) != Z_OK)
        return false;
    RowInflater inflater(m_stream, m_pending);
    const uint32_t visibleRows = c.y < m_height ? std::min(c.height, m_height - c.y) : 0;

    std::vector<uint8_t> current;
    std::vector<uint8_t> prior;
    std::vector<uint8_t> rgba;
    auto decodePass = [&](const Pass& pass) {
        const uint32_t columns = passExtent(c.width, pass.x0, pass.dx);
        const uint32_t rows = passExtent(c.height, pass.y0, pass.dy);
        if (columns == 0 || rows == 0)
            return true;
        const size_t length = static_cast<size_t>(rowBytes(columns));
        current.assign(length, 0);
        // The filters take the row above a pass's first row as zeros, so nothing may carry over
        // from the pass before.
        prior.assign(length, 0);
        const uint64_t left = uint64_t(c.x) + pass.x0;
        // Columns of this pass that land on the canvas: m_width 10, left 4 and dx 8 give (10 - 4 +
        // 7) / 8 = 1.
        const uint32_t visibleColumns =
            left < m_width ? std::min<uint32_t>(columns, static_cast<uint32_t>((m_width - left + pass.dx - 1) / pass.dx)) : 0;
        rgba.resize(size_t(visibleColumns) * 4);
        for (uint32_t row = 0; row < rows; ++row) {
            const uint64_t y = uint64_t(c.y) + pass.y0 + uint64_t(row) * pass.dy;
            // Rows below the canvas are never shown; a single pass needs no data for them.
            if (!m_interlaced && row >= visibleRows)
                break;
            // The extra byte is the row's filter type. Interlaced rows are read even below the
            // canvas, because later passes follow them in the same stream.
            const uint8_t* filtered = inflater.next(length + 1);
            if (!filtered)
                return false;
            pngfilters::unfilterRow(filtered[0], filtered + 1, current.data(), prior.data(), length, m_filterStep);
            if (y < m_height && visibleColumns > 0) {
                uint8_t* target = frame + (size_t(y) * m_width + static_cast<size_t>(left)) * 4;
                // Writing directly needs target pixels side by side and no regard for what is
                // already there; other cases go through the rgba scratch row.
                if (pass.dx == 1 && c.blend == BlendSource) {
                    convertRow(current.data(), visibleColumns, target);
                } else {
                    convertRow(current.data(), visibleColumns, rgba.data());
                    placeRow(rgba.data(), visibleColumns, target, pass.dx);
                }
            }
            std::swap(current, prior);
        }
        return true;
    };

    if (m_interlaced)
        return std::all_of(Adam7.begin(), Adam7.end(), decodePass);
    return decodePass(Whole[0]);
}

void ApngReader::placeRow(const uint8_t* rgba, uint32_t count, uint8_t* target, uint32_t step) const
{
    const size_t stride = size_t(step) * 4;
    if (m_control.blend != BlendOver) {
        for (uint32_t i = 0; i < count; ++i, target += stride)
            std::memcpy(target, rgba + size_t(i) * 4, 4);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, target += stride) {
        const uint8_t* source = rgba + size_t(i) * 4;
        const uint32_t sourceAlpha = source[3];
        const uint32_t targetAlpha = target[3];
        if (sourceAlpha == 0)
            continue;
        if (sourceAlpha == 255 || targetAlpha == 0) {
            std::memcpy(target, source, 4);
            continue;
        }
        // u is 255 times the resulting alpha, and at least 509 since both alphas are 1 or more
        // here. Source 200 at alpha 128 over 100 at alpha 255: u is 65025 and (200 * 128 * 255 +
        // 100 * 127 * 255) / u gives 150.
        const uint32_t u = 65025 - (255 - targetAlpha) * (255 - sourceAlpha);
        for (int k = 0; k < 3; ++k)
            target[k] = static_cast<uint8_t>(
                (source[k] * sourceAlpha * 255 + target[k] * (255 - sourceAlpha) * targetAlpha) / u);
        target[3] = static_cast<uint8_t>(u / 255);
    }
}

void ApngReader::convertRow(const uint8_t* row, uint32_t count, uint8_t* rgba) const
{
    const bool keyed = m_hasTransparency;
    auto sample = [&](uint32_t i) -> uint32_t {
        // Samples are packed from the high bits down. At depth 2, sample 5 starts at bit 10: byte
        // 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const uint32_t bit = i * m_depth;
        return (row[bit >> 3] >> (8 - m_depth - (bit & 7))) & ((1u << m_depth) - 1);
    };
    switch (m_colorType) {
    case 6:
        if (m_depth == 8) {
            std::memcpy(rgba, row, size_t(count) * 4);
        } else {
            for (uint32_t i = 0; i < count * 4; ++i)
                rgba[i] = row[i * 2];
        }
        return;
    case 4:
        for (uint32_t i = 0; i < count; ++i, rgba += 4) {
            // At depth 8 a pixel is 2 bytes with alpha at p[1]; at 16 it is 4 bytes with the high
            // byte of alpha at p[2].
            const uint8_t* p = row + size_t(i) * (m_depth / 4);
            rgba[0] = rgba[1] = rgba[2] = p[0];
            rgba[3] = p[m_depth / 8];
        }
        return;
    case 2:
        for (uint32_t i = 0; i < count; ++i, rgba += 4) {
            // Kept at full depth for the key: 16-bit colours that share their high bytes look
            // alike in RGBA, yet just the exact match turns transparent.
            std::array<uint16_t, 3> value;
            if (m_depth == 8) {
                const uint8_t* p = row + size_t(i) * 3;
                value = {p[0], p[1], p[2]};
                rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2];
            } else {
                const uint8_t* p = row + size_t(i) * 6;
                value = {readU16(p), readU16(p + 2), readU16(p + 4)};
                rgba[0] = p[0], rgba[1] = p[2], rgba[2] = p[4];
            }
            rgba[3] = keyed && value == m_transparentRgb ? 0 : 255;
        }
        return;
    case 0:
        for (uint32_t i = 0; i < count; ++i, rgba += 4) {
            uint32_t value;
            uint8_t grey;
            if (m_depth == 16) {
                value = readU16(row + size_t(i) * 2);
                grey = static_cast<uint8_t>(value >> 8);
            } else if (m_depth == 8) {
                value = grey = row[i];
            } else {
                value = sample(i);
                // Stretches the largest sample to 255: 1 * 255, 3 * 85 or 15 * 17. The key is
                // compared with the unscaled value, so at depth 2 a sample of 2 becomes grey 170
                // but matches key 2.
                grey = static_cast<uint8_t>(value * (m_depth == 1 ? 255 : m_depth == 2 ? 85 : 17));
            }
            rgba[0] = rgba[1] = rgba[2] = grey;
            rgba[3] = keyed && value == m_transparentGrey ? 0 : 255;
        }
        return;
    default: // 3, palette
        for (uint32_t i = 0; i < count; ++i, rgba += 4) {
            const uint32_t index = m_depth == 8 ? row[i] : sample(i);
            std::memcpy(rgba, m_palette[index].data(), 3);
            rgba[3] = m_alphas[index];
        }
        return;
    }
}

} // namespace

int decodeAPNG(std::string_view data, ApngData& result, const ApngLimits& limits)
{
    ApngReader reader(data, limits);
    return reader.read(result);
}

int decodeAPNG(std::istream& in, ApngData& result)
{
    // The extra parentheses keep this from being read as a function declaration. The string can go
    // when the call returns, as the result owns its pixels.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeAPNG(data, result);
}

/*
 * Inflates message payloads with zlib into one buffer shared by all instances, so a result must be
 * used before any of them inflates again. The first message is tried as a complete stream and, if
 * that fails, as a piece of a continuing one; the outcome fixes the path for later messages. Both
 * paths go through run and then judge the zlib status by their own rules.
 */
#include "net/messageinflater.h"

#include <zlib.h>

#include <fmt/format.h>

#include "net/inputmessage.h"

namespace {

// Only the logic thread inflates.
uint8_t s_output[MessageInflater::OutputSize];

std::string decompressError(const z_stream& stream, std::string_view fallback = {})
{
    // The fixed prefix keeps the text non-empty even when zlib gives no message, so an empty error
    // can stand for success.
    return fmt::format("failed to decompress message - {}", stream.msg ? std::string_view(stream.msg) : fallback);
}

}

struct MessageInflater::Stream
{
    z_stream z{};
};

MessageInflater::MessageInflater() : m_stream(std::make_unique<Stream>())
{
    // Negative window bits make zlib expect raw deflate, without a zlib header or trailing
    // checksum.
    inflateInit2(&m_stream->z, -MAX_WBITS);
}

MessageInflater::~MessageInflater()
{
    inflateEnd(&m_stream->z);
}

MessageInflater::Result MessageInflater::inflate(InputMessage& message)
{
    if (m_mode == Undecided) {
        Result whole = inflateWhole(message.getReadBuffer(), static_cast<size_t>(message.getUnreadSize()));
        if (whole.error.empty()) {
            m_mode = WholeMessages;
            return whole;
        }
        // inflateWhole has reset the stream after its failed try, so the same bytes can be
        // inflated again from the start.
        m_mode = Continuous;
    }
    if (m_mode == WholeMessages)
        return inflateWhole(message.getReadBuffer(), static_cast<size_t>(message.getUnreadSize()));
    return inflateContinuous(message);
}

// One inflate call over the bytes into the shared output buffer.
MessageInflater::Result MessageInflater::run(const uint8_t* data, size_t size, int flush, int& status)
{
    z_stream& z = m_stream->z;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = s_output;
    z.avail_out = OutputSize;
    status = ::inflate(&z, flush);
    Result result;
    result.data = s_output;
    result.size = OutputSize - z.avail_out;
    return result;
}

MessageInflater::Result MessageInflater::inflateWhole(const uint8_t* data, size_t size)
{
    int status;
    Result result = run(data, size, Z_FINISH, status);
    // Z_FINISH must reach the stream's end in this one call, so output too large for the buffer
    // fails as well.
    if (status != Z_STREAM_END || result.size == 0)
        result.error = decompressError(m_stream->z);
    // Every message is a stream of its own, a failed one too.
    inflateReset(&m_stream->z);
    return result;
}

MessageInflater::Result MessageInflater::inflateContinuous(InputMessage& message)
{
    message.addZlibFooter();
    int status;
    Result result = run(message.getReadBuffer(), static_cast<size_t>(message.getUnreadSize()), Z_SYNC_FLUSH, status);
    const z_stream& z = m_stream->z;
    if (status != Z_OK && status != Z_STREAM_END)
        result.error = decompressError(z);
    // Input left over a full buffer would be a message cut short.
    else if (z.avail_out == 0 && z.avail_in > 0)
        result.error = decompressError(z, "inflated message larger than 65536 bytes");
    return result;
}

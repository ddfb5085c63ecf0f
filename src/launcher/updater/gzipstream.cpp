/*
 * Feeds arriving bytes through zlib's inflate and passes the result to the output callback in
 * pieces of at most 256 KiB. The decoder's state stays between calls of write, so a piece may end
 * anywhere in a member. Two flags record whether a header has been read and whether the input
 * stands between members; finish judges by them, so it must come after the last write.
 */
#include "launcher/updater/gzipstream.h"

#include <vector>

#include <zlib.h>

namespace vask {

// zlib keeps pointers to the header and its stream, so both need a fixed address while decoding
// runs.
struct GzipStream::State
{
    z_stream stream{};
    gz_header header{};
    std::vector<unsigned char> out = std::vector<unsigned char>(256 * 1024);
};

GzipStream::GzipStream(Output output) : m_state(std::make_unique<State>()), m_output(std::move(output))
{
    // 15 selects the largest window, and adding 16 restricts the input to gzip framing.
    inflateInit2(&m_state->stream, 15 + 16);
    inflateGetHeader(&m_state->stream, &m_state->header);
}

GzipStream::~GzipStream()
{
    inflateEnd(&m_state->stream);
}

Error GzipStream::write(const char* data, size_t size)
{
    z_stream& stream = m_state->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    while (stream.avail_in > 0) {
        m_atBoundary = false;
        stream.next_out = m_state->out.data();
        stream.avail_out = static_cast<uInt>(m_state->out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (m_state->header.done == 1)
            m_headerRead = true;
        const size_t produced = m_state->out.size() - stream.avail_out;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            const std::string reason = stream.msg ? stream.msg : "corrupt input";
            if (!m_headerRead)
                return Error::make("arquivo compactado inválido: gzip: invalid header (" + reason + ")");
            return Error::make("gzip: " + reason);
        }
        if (produced > 0) {
            if (Error error = m_output(reinterpret_cast<const char*>(m_state->out.data()), produced))
                return error;
        }
        if (result == Z_STREAM_END) {
            // A further member may follow.
            inflateReset(&stream);
            m_state->header = {};
            // inflateReset forgets the header registration, so it is repeated for the next member.
            inflateGetHeader(&stream, &m_state->header);
            m_atBoundary = true;
        } else if (result == Z_BUF_ERROR && produced == 0) {
            break;
        }
    }
    return {};
}

Error GzipStream::finish()
{
    // Without a single byte the boundary flag is still true, giving "EOF"; a header cut short
    // gives "unexpected EOF".
    if (!m_headerRead)
        return Error::make(m_atBoundary ? "arquivo compactado inválido: EOF" : "arquivo compactado inválido: unexpected EOF");
    if (!m_atBoundary)
        return Error::make("unexpected EOF");
    return {};
}

} // namespace vask

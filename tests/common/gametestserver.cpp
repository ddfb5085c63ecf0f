/*
 * Serves loopback connections with a test's handler and converts between message bodies and wire
 * frames. The server's thread accepts a connection, runs the handler to its end, closes the socket
 * and only then accepts the next. Reads share one buffer of pending bytes: socket reads append to
 * it and lines, frames and bodies are cut from its front, so bytes that come early wait for the
 * next call. Both directions use the framer's current format, but only outgoing frames advance its
 * sequence.
 */
#include "common/gametestserver.h"

#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include "common/loopbacklistener.h"

namespace {

constexpr uint32_t Delta = 0x9E3779B9;
constexpr uint32_t CompressedFlag = 0x80000000;
constexpr int ReadLimitMillis = 10000;

// Lowest byte first; bits above `width` bytes are dropped, so a two-byte field holds at most
// 65535.
void appendLe(std::string& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// The caller makes sure that `width` bytes exist from `at` on; nothing is checked here.
uint32_t readLe(std::string_view in, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return value;
}

uint32_t checksum(std::string_view bytes)
{
    return static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

uint32_t mix(uint32_t v)
{
    return ((v << 4) ^ (v >> 5)) + v;
}

// XTEA run cycle by cycle over every block of the text at once; the
// result is that of one block after the other.
void xtea(std::string& data, const std::array<uint32_t, 4>& k, bool encrypt)
{
    // A tail shorter than 8 bytes is left as it is, so callers pad first.
    const size_t blocks = data.size() / 8;
    std::vector<uint32_t> a(blocks), b(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        a[i] = readLe(data, i * 8, 4);
        b[i] = readLe(data, i * 8 + 4, 4);
    }
    // Decryption starts from the sum that encryption ends with, Delta * 32 modulo 2^32, and undoes
    // the two half-steps of each cycle in reverse order.
    uint32_t sum = encrypt ? 0 : Delta * 32;
    for (int cycle = 0; cycle < 32; ++cycle) {
        if (encrypt) {
            for (size_t i = 0; i < blocks; ++i)
                a[i] += mix(b[i]) ^ (sum + k[sum & 3]);
            sum += Delta;
            for (size_t i = 0; i < blocks; ++i)
                b[i] += mix(a[i]) ^ (sum + k[(sum >> 11) & 3]);
        } else {
            for (size_t i = 0; i < blocks; ++i)
                b[i] -= mix(a[i]) ^ (sum + k[(sum >> 11) & 3]);
            sum -= Delta;
            for (size_t i = 0; i < blocks; ++i)
                a[i] -= mix(b[i]) ^ (sum + k[sum & 3]);
        }
    }
    std::string out;
    for (size_t i = 0; i < blocks; ++i) {
        appendLe(out, a[i], 4);
        appendLe(out, b[i], 4);
    }
    data.replace(0, blocks * 8, out);
}

} // namespace

// The order matters: padding completes the 8-byte blocks, encryption follows, and the checksum
// covers the encrypted bytes.
std::string GameTestFramer::frame(std::string_view body, bool compressed)
{
    std::string inner;
    if (blockFrames()) {
        // The count byte, body and padding together fill whole blocks: a body of 10 bytes gets 7 -
        // 2 = 5 of padding, and 1 + 10 + 5 = 16.
        const size_t padding = 7 - body.size() % 8;
        inner.push_back(static_cast<char>(padding));
        inner.append(body);
        inner.append(padding, '\0');
    } else if (m_format.xtea) {
        appendLe(inner, static_cast<uint32_t>(body.size()), 2);
        inner.append(body);
        // The outer modulo adds nothing when the blocks are already full; a body of 10 makes 12
        // with its length and gets 4 zeros.
        inner.append((8 - inner.size() % 8) % 8, '\0');
    } else {
        inner.assign(body);
    }
    if (m_format.xtea)
        xtea(inner, m_format.key, true);

    std::string field;
    // A sequence takes the place of a checksum when both are set. The top bit of the field is the
    // compressed flag.
    if (m_format.sequenced)
        appendLe(field, m_sequence++ | (compressed ? CompressedFlag : 0), 4);
    else if (m_format.checksum)
        appendLe(field, checksum(inner), 4);

    const size_t after = field.size() + inner.size();
    std::string frame;
    // With a 4-byte field and 16 bytes inside, `after` is 20: block frames write (20 - 4) / 8 = 2,
    // the older ones write 20.
    appendLe(frame, static_cast<uint32_t>(blockFrames() ? (after - 4) / 8 : after), 2);
    return frame + field + inner;
}

size_t GameTestFramer::frameLength(std::string_view sizeField) const
{
    const uint32_t value = readLe(sizeField, 0, 2);
    // Undoes the size written by frame(): a block count of 2 means 2 + 16 + 4 = 22 bytes in all.
    return 2 + (blockFrames() ? value * 8 + 4 : value);
}

std::optional<std::string> GameTestFramer::unframe(std::string_view frame) const
{
    // The test for two bytes comes first because frameLength() reads them unchecked.
    if (frame.size() < 2 || frame.size() != frameLength(frame))
        return std::nullopt;
    const bool hasField = blockFrames() || m_format.checksum || m_format.sequenced;
    if (hasField && frame.size() < 6)
        return std::nullopt;
    std::string inner(frame.substr(hasField ? 6 : 2));
    // Checked before decryption, since the sum was taken over encrypted bytes. A sequence number
    // is not compared with anything.
    if (hasField && m_format.checksum && !m_format.sequenced && readLe(frame, 2, 4) != checksum(inner))
        return std::nullopt;
    if (m_format.xtea) {
        if (inner.size() % 8 != 0)
            return std::nullopt;
        xtea(inner, m_format.key, false);
    }
    if (blockFrames()) {
        if (inner.empty())
            return std::nullopt;
        const size_t padding = static_cast<uint8_t>(inner[0]);
        // The count byte itself is not available for padding, hence the size less one.
        if (padding > 7 || padding > inner.size() - 1)
            return std::nullopt;
        return inner.substr(1, inner.size() - 1 - padding);
    }
    if (m_format.xtea) {
        // The inner length leaves out itself and the padding, so it may be smaller than what
        // follows but not larger.
        if (inner.size() < 2 || readLe(inner, 0, 2) + 2 > inner.size())
            return std::nullopt;
        return inner.substr(2, readLe(inner, 0, 2));
    }
    return inner;
}

bool GameTestConnection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // The socket may take only part of the bytes, so the loop sends the rest. MSG_NOSIGNAL
        // makes a closed peer an error result instead of a SIGPIPE that would end the test
        // process.
        const long sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool GameTestConnection::receiveMore(std::vector<size_t>* chunks)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadLimitMillis);
    while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{m_fd, POLLIN, 0};
        // Short polls let the loop notice the stop flag within about 50 ms.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        char buffer[64 * 1024];
        const long got = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        m_pending.append(buffer, static_cast<size_t>(got));
        if (chunks)
            chunks->push_back(static_cast<size_t>(got));
        return true;
    }
    return false;
}

std::optional<std::string> GameTestConnection::readBytes(size_t size, std::vector<size_t>* chunks)
{
    // The time limit applies to each socket read, not to the whole request. On failure the bytes
    // already pending stay there.
    while (m_pending.size() < size) {
        if (!receiveMore(chunks))
            return std::nullopt;
    }
    std::string bytes = m_pending.substr(0, size);
    m_pending.erase(0, size);
    return bytes;
}

std::optional<std::string> GameTestConnection::readLine(std::vector<size_t>* chunks)
{
    size_t end;
    while ((end = m_pending.find('\n')) == std::string::npos) {
        if (!receiveMore(chunks))
            return std::nullopt;
    }
    return readBytes(end + 1);
}

std::optional<std::string> GameTestConnection::readFrame()
{
    const std::optional<std::string> sizeField = readBytes(2);
    if (!sizeField)
        return std::nullopt;
    // frameLength() counts the size field, which has already been taken.
    const std::optional<std::string> rest = readBytes(m_framer.frameLength(*sizeField) - 2);
    if (!rest)
        return std::nullopt;
    return *sizeField + *rest;
}

std::optional<std::string> GameTestConnection::readBody()
{
    const std::optional<std::string> frame = readFrame();
    if (!frame)
        return std::nullopt;
    return m_framer.unframe(*frame);
}

bool GameTestConnection::quietFor(int millis)
{
    // Bytes read earlier but not yet consumed count as something sent.
    if (!m_pending.empty())
        return false;
    pollfd waiting{m_fd, POLLIN, 0};
    return ::poll(&waiting, 1, millis) == 0;
}

bool GameTestConnection::waitForClose()
{
    while (receiveMore()) {
    }
    return !m_stopping;
}

void GameTestConnection::reset()
{
    // Only a mark; the server's loop acts on it once the handler has returned.
    m_reset = true;
}

void GameTestConnection::stall()
{
    while (!m_stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

GameTestServer::GameTestServer(GameFrameFormat format, Handler handler, uint16_t port)
    : m_format(format), m_handler(std::move(handler)), m_port(port)
{
    // Must be set before the thread starts, because run() polls it at once.
    m_listenFd = listenOnLoopback(m_port, "game test server");
    m_thread = std::thread([this] { run(); });
}

GameTestServer::~GameTestServer()
{
    m_stopping = true;
    // The join comes before closing the listening socket, which the thread still uses. It waits
    // for a running handler to return.
    m_thread.join();
    ::close(m_listenFd);
}

void GameTestServer::run()
{
    while (!m_stopping) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        GameTestConnection connection(fd, m_format, m_stopping);
        m_handler(connection);
        // A linger time of zero makes close() drop unsent data and send a reset instead of the
        // usual orderly end.
        if (connection.m_reset) {
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        } else {
            ::shutdown(fd, SHUT_RDWR);
        }
        ::close(fd);
        // Counted after the close, so a test that sees the new count knows the socket is gone.
        ++m_served;
    }
}

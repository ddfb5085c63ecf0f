/*
 * Turns the messages of a session into text lines of a file under the records folder. Incoming and
 * outgoing bodies both end in addPacket, which stamps them with the time since construction. When
 * the file was refused or could not be opened, the stream stays closed and recording quietly does
 * nothing.
 */
#include "net/packetrecorder.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "core/clock.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

constexpr std::string_view RecordsFolder = "records";

} // namespace

std::optional<std::filesystem::path> PacketRecorder::recordPath(const std::string& fileName)
{
    const std::filesystem::path name(fileName);
    if (name.empty() || name.is_absolute() || name.has_root_path())
        return std::nullopt;
    // Refusing every ".." part keeps the joined path from climbing out of the records folder;
    // subfolders such as "a/b" are allowed.
    for (const std::filesystem::path& part : name) {
        if (part == "..")
            return std::nullopt;
    }
    return std::filesystem::path(RecordsFolder) / name;
}

PacketRecorder::PacketRecorder(const std::string& fileName) : m_startTime(g_clock.millis())
{
    const std::optional<std::filesystem::path> path = recordPath(fileName);
    if (!path) {
        g_logger.error("refused record file name '{}': it must be a relative path without '..'", fileName);
        return;
    }
    // A failure here needs no handling of its own: if the folder is missing, the open below fails
    // too.
    std::error_code ignored;
    std::filesystem::create_directories(path->parent_path(), ignored);
    m_stream.open(*path, std::ios::out | std::ios::trunc);
}

PacketRecorder::~PacketRecorder() = default;

void PacketRecorder::addInputPacket(const InputMessage& message)
{
    const int end = message.getHeaderPos() + message.getMessageSize();
    const int start = message.getReadPos();
    // Positions count from the buffer's start, so the header offset is taken back off the header
    // pointer.
    const uint8_t* buffer = message.getHeaderBuffer() - message.getHeaderPos();
    // A read position at or past the end gives an empty body instead of a negative length turned
    // huge.
    addPacket('<', buffer + start, end > start ? static_cast<size_t>(end - start) : 0);
}

void PacketRecorder::addOutputPacket(OutputMessage& message)
{
    if (m_skipNextOutput) {
        m_skipNextOutput = false;
        return;
    }
    addPacket('>', message.getHeaderBuffer(), message.getMessageSize());
}

void PacketRecorder::flush()
{
    m_stream.flush();
}

void PacketRecorder::addPacket(char direction, const uint8_t* bytes, size_t size)
{
    if (!m_stream.is_open())
        return;
    static constexpr char Digits[] = "0123456789abcdef";
    m_line.clear();
    m_line.push_back(direction);
    m_line.push_back(' ');
    char time[24];
    const char* end = std::to_chars(time, time + sizeof(time), g_clock.millis() - m_startTime).ptr;
    m_line.append(time, static_cast<size_t>(end - time));
    m_line.push_back(' ');
    const size_t at = m_line.size();
    // Two digits a byte plus the newline, so 3 bytes need 7 characters; the loop then writes
    // through a raw pointer without further checks.
    m_line.resize(at + 2 * size + 1);
    char* out = m_line.data() + at;
    for (size_t i = 0; i < size; ++i) {
        *out++ = Digits[bytes[i] >> 4];
        *out++ = Digits[bytes[i] & 15];
    }
    *out = '\n';
    m_stream.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
}

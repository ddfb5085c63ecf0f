/*
 * Appends entries to a size-limited log file and formats bytes as text. One mutex guards the path
 * and the warning flag, which setPath and append share; hexBytes uses neither.
 */
#include "game/packetlog.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "core/logger.h"

namespace {

std::mutex s_mutex;
std::string s_path = "packet.log";
bool s_fullReported = false;

}

void packetlog::setPath(std::string path)
{
    std::lock_guard lock(s_mutex);
    s_path = std::move(path);
    // A new path gets its own warning when it fills up.
    s_fullReported = false;
}

void packetlog::append(std::string_view entry)
{
    std::lock_guard lock(s_mutex);
    std::error_code error;
    // For a file that does not exist yet this sets the error, which skips the limit check and lets
    // fopen create it.
    const uintmax_t size = std::filesystem::file_size(s_path, error);
    if (!error && size + entry.size() > MaxSize) {
        if (!s_fullReported) {
            s_fullReported = true;
            g_logger.warning("{} reached its limit of {} MB; further parse failures are not written to it", s_path,
                             MaxSize / (1024 * 1024));
        }
        return;
    }
    if (std::FILE* file = std::fopen(s_path.c_str(), "ab")) {
        std::fwrite(entry.data(), 1, entry.size(), file);
        std::fclose(file);
    }
}

std::string packetlog::hexBytes(const uint8_t* bytes, int count)
{
    std::string text;
    // Three characters per byte; a negative count must not reach the cast, where it would become a
    // huge size.
    text.reserve(static_cast<size_t>(count > 0 ? count : 0) * 3);
    for (int i = 0; i < count; ++i)
        text += fmt::format("{:02X} ", bytes[i]);
    return text;
}

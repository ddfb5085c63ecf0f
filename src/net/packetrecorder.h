#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lua/luaobject.h"

class InputMessage;
class OutputMessage;

// Writes what a protocol receives and sends to a record file, one message
// a line: "<" or ">", the milliseconds of g_clock since the recorder was
// made, the body in lowercase hexadecimal. The first message sent (the
// login, for a recorder made at login) is not recorded.
class PacketRecorder : public LuaObject
{
public:
    // A name that is empty, absolute or has a ".." part records nothing;
    // an error says so.
    explicit PacketRecorder(const std::string& fileName);
    ~PacketRecorder() override;

    // The unframed body, from where the game protocol starts reading.
    void addInputPacket(const InputMessage& message);
    // The body as built, before the frame header.
    void addOutputPacket(OutputMessage& message);
    // Lines are buffered; the protocol's disconnect writes them out, so a
    // session's record is whole once it ends.
    void flush();

    // "records" joined with the name, or nothing for a refused name.
    static std::optional<std::filesystem::path> recordPath(const std::string& fileName);

private:
    void addPacket(char direction, const uint8_t* bytes, size_t size);

    std::ofstream m_stream;
    int64_t m_startTime;
    bool m_skipNextOutput{true};
    std::string m_line;
};

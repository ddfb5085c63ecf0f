#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lua/luaobject.h"

class OutputMessage;
class ScheduledEvent;

// Replays a record file into a protocol: each received message at its
// recorded time, in scheduled steps of g_dispatcher on g_clock, then end
// of file. What the client sends meanwhile goes nowhere; a logout ends
// the replay at once.
class PacketPlayer : public LuaObject
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using ReceiveCallback = std::function<void(Packet packet)>;
    using DisconnectCallback = std::function<void(std::error_code error)>;

    // The first step comes this long after start.
    static constexpr int FirstStepDelay = 50;
    // What an input message holds behind the largest frame header, its
    // end still a 16-bit position.
    static constexpr size_t MaxRecordSize = 65535 - 8;
    // The logout request's opcode.
    static constexpr uint8_t LogoutOpcode = 0x14;

    // Loads the received messages; a file that cannot be read gives none.
    // Throws for a name PacketRecorder refuses.
    explicit PacketPlayer(const std::string& fileName);
    ~PacketPlayer() override;

    void start(ReceiveCallback receive, DisconnectCallback disconnect);
    void onOutputPacket(OutputMessage& message);
    // Cancels the next step; nothing more is called.
    void stop();

    size_t getRecordCount() const { return m_input.size(); }

private:
    void process();
    void scheduleStep(int64_t delay);
    void finish();

    std::shared_ptr<ScheduledEvent> m_step;
    std::deque<std::pair<int64_t, Packet>> m_input;
    int64_t m_startTime{0};
    bool m_stopped{true};
    ReceiveCallback m_receive;
    DisconnectCallback m_disconnect;
};

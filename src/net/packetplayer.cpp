#include "net/packetplayer.h"

#include <asio/error.hpp>

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "events/scheduledevent.h"
#include "net/outputmessage.h"
#include "net/packetrecorder.h"
#include "stdext/exception.h"
#include "stdext/math.h"

namespace {

// Two digits a byte from the start, the last piece of an odd count alone;
// a piece gives the value of its longest hexadecimal prefix, 0 for none.
std::vector<uint8_t> hexBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) / 2);
    for (size_t at = 0; at < text.size(); at += 2) {
        const int high = stdext::hex_digit_value(text[at]);
        const int low = at + 1 < text.size() ? stdext::hex_digit_value(text[at + 1]) : -1;
        if (high < 0)
            bytes.push_back(0);
        else
            bytes.push_back(static_cast<uint8_t>(low < 0 ? high : high * 16 + low));
    }
    return bytes;
}

// Direction, time and bytes (none when the line has only two tokens).
struct Record
{
    std::string direction;
    int64_t time{0};
    std::string bytes;
};

std::optional<Record> parseRecord(const std::string& line)
{
    std::istringstream in(line);
    Record record;
    std::string time;
    if (!(in >> record.direction >> time))
        return std::nullopt;
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), record.time);
    if (error != std::errc() || end != time.data() + time.size())
        return std::nullopt;
    in >> record.bytes;
    return record;
}

} // namespace

PacketPlayer::PacketPlayer(const std::string& fileName)
{
    const std::optional<std::filesystem::path> path = PacketRecorder::recordPath(fileName);
    if (!path)
        throw stdext::exception("refused record file name '" + fileName + "'");
    std::ifstream file(*path);
    // A malformed line, or one longer than a message holds, ends loading.
    for (std::string line; std::getline(file, line);) {
        const std::optional<Record> record = parseRecord(line);
        if (!record || record->bytes.size() > 2 * MaxRecordSize)
            break;
        if (record->direction == "<")
            m_input.emplace_back(record->time, std::make_shared<std::vector<uint8_t>>(hexBytes(record->bytes)));
    }
}

PacketPlayer::~PacketPlayer()
{
    if (m_step)
        m_step->cancel();
}

void PacketPlayer::start(ReceiveCallback receive, DisconnectCallback disconnect)
{
    m_receive = std::move(receive);
    m_disconnect = std::move(disconnect);
    m_startTime = g_clock.millis();
    m_stopped = false;
    scheduleStep(FirstStepDelay);
}

void PacketPlayer::scheduleStep(int64_t delay)
{
    const std::weak_ptr<PacketPlayer> weakSelf = std::static_pointer_cast<PacketPlayer>(asLuaObject());
    m_step = g_dispatcher.scheduleEvent(
        [weakSelf] {
            if (const auto self = weakSelf.lock())
                self->process();
        },
        static_cast<int32_t>(delay));
}

void PacketPlayer::process()
{
    m_step.reset();
    bool delivered = false;
    // Every record due (up to 1 ms early) goes in this step, in file order.
    while (!m_input.empty()) {
        const int64_t delay = m_startTime + m_input.front().first - g_clock.millis();
        if (delay > 1) {
            scheduleStep(delay);
            return;
        }
        const Packet packet = std::move(m_input.front().second);
        m_input.pop_front();
        if (m_receive)
            m_receive(packet);
        delivered = true;
        // The callback may have stopped the replay.
        if (m_stopped)
            return;
    }
    if (!delivered) {
        finish();
        return;
    }
    // The end queues behind the events the last records posted, so their
    // handlers see the session they describe, as after a live session's.
    const std::weak_ptr<PacketPlayer> weakSelf = std::static_pointer_cast<PacketPlayer>(asLuaObject());
    g_dispatcher.post([weakSelf] {
        if (const auto self = weakSelf.lock(); self && !self->m_stopped)
            self->finish();
    });
}

void PacketPlayer::onOutputPacket(OutputMessage& message)
{
    if (message.getMessageSize() > 0 && message.getHeaderBuffer()[0] == LogoutOpcode)
        finish();
}

void PacketPlayer::finish()
{
    // Moved out first: the callback may drop this player.
    const DisconnectCallback disconnect = std::move(m_disconnect);
    stop();
    if (disconnect)
        disconnect(asio::error::eof);
}

void PacketPlayer::stop()
{
    m_stopped = true;
    if (m_step) {
        m_step->cancel();
        m_step.reset();
    }
    // The callbacks hold the protocol that holds this player.
    m_receive = nullptr;
    m_disconnect = nullptr;
}

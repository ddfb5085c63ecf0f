/*
 * Runs a protocol session over one of three transports: a direct connection, a proxy session or a
 * replayed record. A non-zero proxy session id selects the proxy, and a set player takes over
 * sending. Received frames are collected in one reused input message, unframed, recorded and
 * passed to the Lua onRecv field; sent messages are recorded, framed and handed to the transport.
 * Callbacks from the proxy and the player go through pollhandoff, and m_disconnected makes those
 * that arrive after the end do nothing.
 */
#include "net/protocol.h"

#include <random>

#include "core/clock.h"
#include "core/logger.h"
#include "lua/luacalls.h"
#include "net/connection.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/pollhandoff.h"
#include "net/proxymanager.h"

Protocol::Protocol() : m_inputMessage(std::make_shared<InputMessage>()) {}

Protocol::~Protocol()
{
    disconnect();
}

void Protocol::connect(const std::string& host, uint16_t port)
{
    m_disconnected = false;
    // The loopback address means the proxy only while the proxy is active; otherwise it is an
    // ordinary host.
    if (host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && g_proxy.isActive())) {
        connectThroughProxy(port);
        return;
    }

    // An id left from an earlier proxy session would send isConnected, send and recv down the
    // proxy path.
    m_proxySessionId = 0;
    m_connection = std::make_shared<Connection>();
    // The protocol owns the connection, so a strong pointer in the connection's callbacks would
    // keep both alive in a cycle.
    const std::weak_ptr<Protocol> weakSelf = asProtocol();
    m_connection->setErrorCallback([weakSelf](const std::error_code& error) {
        if (const ProtocolPtr self = weakSelf.lock())
            self->onError(error);
    });
    m_connection->connect(host, port, [weakSelf] {
        if (const ProtocolPtr self = weakSelf.lock(); self && !self->m_disconnected)
            self->onConnect();
    });
}

// The proxy's callbacks run on its thread: their work moves to the logic
// thread's connection poll, handed over without a lock the poll takes.
void Protocol::connectThroughProxy(uint16_t port)
{
    const ProtocolPtr self = asProtocol();
    auto receive = [self](ProxyManager::Packet packet) {
        pollhandoff::hand([self, packet = std::move(packet)] {
            // Checked when the task runs, as a disconnect may come between handing and running; a
            // packet under two bytes lacks even its size field.
            if (self->m_disconnected || packet->size() < 2)
                return;
            InputMessage& message = *self->m_inputMessage;
            message.reset();
            message.setHeaderSize(self->m_framer.receiveHeaderSize());
            message.fillBuffer(packet->data(), 2);
            // Only moves past the size field: the packet arrives whole, so its own length is used
            // instead.
            message.getU16();
            self->internalRecvData(packet->data() + 2, static_cast<uint16_t>(packet->size() - 2));
        });
    };
    m_proxySessionId = g_proxy.addSession(port, std::move(receive), endOnLogicThread());
    onConnect();
}

std::function<void(std::error_code)> Protocol::endOnLogicThread()
{
    // Handed over as the messages are, so it comes behind every one of them.
    return [self = asProtocol()](std::error_code error) {
        pollhandoff::hand([self, error] {
            if (self->m_disconnected)
                return;
            // Set before onError so that a second end, or a message behind this one, is ignored.
            self->m_disconnected = true;
            self->onError(error);
        });
    };
}

void Protocol::playRecord(const std::shared_ptr<PacketPlayer>& player)
{
    m_disconnected = false;
    m_player = player;
    // A replayed body is parsed as it was recorded: no frame, no recording.
    auto receive = [self = asProtocol()](PacketPlayer::Packet packet) {
        pollhandoff::hand([self, packet = std::move(packet)] {
            if (self->m_disconnected)
                return;
            InputMessage& message = *self->m_inputMessage;
            message.reset();
            // A recorded body has no frame header, so reading starts at its first byte.
            message.setHeaderSize(0);
            if (!packet->empty())
                message.fillBuffer(packet->data(), packet->size());
            // internalRecvData is bypassed, since it would unframe the body and needs a live
            // connection or proxy session.
            self->onRecv(self->m_inputMessage);
        });
    };
    // The player delivers from a step scheduled later, so onConnect below still runs before the
    // first record.
    player->start(std::move(receive), endOnLogicThread());
    onConnect();
}

// May be called repeatedly, as onError and the destructor also end here. The flag is set first, so
// tasks already handed over find the session closed.
void Protocol::disconnect()
{
    m_disconnected = true;
    if (m_player)
        m_player->stop();
    if (m_recorder)
        m_recorder->flush();
    if (m_proxySessionId != 0) {
        g_proxy.removeSession(m_proxySessionId);
    } else if (m_connection) {
        m_connection->close();
        m_connection.reset();
    }
}

bool Protocol::isConnected() const
{
    if (m_proxySessionId != 0)
        return !m_disconnected;
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const
{
    if (m_proxySessionId != 0)
        return false;
    return m_connection && m_connection->isConnecting();
}

void Protocol::send(const OutputMessagePtr& message, bool raw)
{
    // In a replay nothing is framed or sent; the player only looks at the opcode, which must still
    // be the first byte.
    if (m_player) {
        m_player->onOutputPacket(*message);
        return;
    }
    // Recorded before framing, while the body is still plain and without headers.
    if (m_recorder && !raw)
        m_recorder->addOutputPacket(*message);
    if (!raw)
        m_framer.frame(*message);
    onSend();
    // A raw message skips the framer and its size may have been set by hand, so the range is
    // checked before the bytes leave.
    message->checkMessageRange();
    if (m_proxySessionId != 0) {
        const uint8_t* frame = message->getHeaderBuffer();
        g_proxy.send(m_proxySessionId, std::make_shared<std::vector<uint8_t>>(frame, frame + message->getMessageSize()));
    } else if (m_connection) {
        m_connection->write(message->getHeaderBuffer(), message->getMessageSize());
    }
    // The caller's message is empty after a send, so anything needed from it must be read before.
    message->reset();
}

void Protocol::recv()
{
    // Proxy packets are pushed by the session's callback, so there is nothing to ask for.
    if (m_proxySessionId != 0)
        return;
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(m_framer.receiveHeaderSize());
    if (m_connection) {
        const ProtocolPtr self = asProtocol();
        // Reads the size field alone, as the length of the rest depends on it; the captured
        // pointer keeps the protocol alive until the handler is done.
        m_connection->read(2, [self](const uint8_t* bytes, uint16_t size) { self->internalRecvHeader(bytes, size); });
    }
}

void Protocol::internalRecvHeader(const uint8_t* bytes, uint16_t size)
{
    InputMessage& message = *m_inputMessage;
    message.fillBuffer(bytes, size);
    // Kept in 32 bits so that a size beyond 65535 is seen and refused before the cast to 16 bits
    // below.
    const uint32_t dataSize = MessageFramer::frameDataSize(message.getU16());
    // The frame must fit behind the header; nothing more is read after a bad size.
    if (dataSize == 0 || dataSize > 0xFFFF || message.getReadPos() + dataSize > InputMessage::BufferSize) {
        g_logger.error("invalid packet size = {}", dataSize);
        return;
    }
    if (m_connection) {
        const ProtocolPtr self = asProtocol();
        m_connection->read(static_cast<uint16_t>(dataSize),
                           [self](const uint8_t* data, uint16_t dataBytes) { self->internalRecvData(data, dataBytes); });
    }
}

void Protocol::internalRecvData(const uint8_t* bytes, uint16_t size)
{
    if (!isConnected()) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    m_inputMessage->fillBuffer(bytes, size);
    // A dropped frame reaches neither the recorder nor onRecv.
    if (!m_framer.unframe(*m_inputMessage))
        return;
    // Recorded after unframing, so that a replay can hand the bytes straight to onRecv.
    if (m_recorder)
        m_recorder->addInputPacket(*m_inputMessage);
    onRecv(m_inputMessage);
}

std::vector<uint32_t> Protocol::getXteaKey() const
{
    const xtea::Key& key = m_framer.getXteaKey();
    return {key.begin(), key.end()};
}

void Protocol::generateXteaKey()
{
    std::random_device device;
    // Only sets the key; encryption starts with the framer's separate flag.
    m_framer.setXteaKey({device(), device(), device(), device()});
}

int64_t Protocol::getElapsedSinceLastRead() const
{
    // Proxy sessions and replays without a direct connection also give -1; otherwise microseconds
    // become milliseconds, 2500000 giving 2500.
    if (!m_connection || !m_connection->isConnected())
        return -1;
    return (Clock::realMicros() - m_connection->getLastActivity()) / 1000;
}

void Protocol::onConnect()
{
    if (gamewire::clientVersion() >= gamewire::WorldNameLineVersion) {
        const auto line = std::make_shared<OutputMessage>();
        line->addBytes(gamewire::worldName() + "\n");
        // Sent raw, so the line gets no frame and does not use up the recorder's skip of the first
        // message.
        send(line, true);
        enabledSequencedPackets();
    }
    callLuaField("onConnect");
}

void Protocol::onRecv(const InputMessagePtr& message)
{
    callLuaField("onRecv", message);
}

void Protocol::onError(const std::error_code& error)
{
    // Lua hears of the error before disconnect closes the transport and flushes the record.
    callLuaField("onError", error.message(), error.value());
    disconnect();
}

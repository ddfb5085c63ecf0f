#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "lua/luaobject.h"
#include "net/declarations.h"
#include "net/messageframer.h"

class PacketPlayer;
class PacketRecorder;

// The base of every game-server protocol, the game's own and those Lua
// makes: it owns a connection (or a proxy session), frames what it sends,
// unframes what it receives and hands every message to onRecv. Its events
// reach the Lua fields "onConnect", "onRecv" and "onError".
class Protocol : public LuaObject
{
public:
    Protocol();
    ~Protocol() override;

    // "proxy", "0.0.0.0", or "127.0.0.1" while proxies are active, open a
    // proxy session; any other host a new connection.
    void connect(const std::string& host, uint16_t port);
    void disconnect();

    bool isConnected() const;
    bool isConnecting() const;

    const ConnectionPtr& getConnection() const { return m_connection; }
    void setConnection(const ConnectionPtr& connection) { m_connection = connection; }

    // Records what this protocol receives and sends (raw lines aside) from
    // now on.
    void setRecorder(const std::shared_ptr<PacketRecorder>& recorder) { m_recorder = recorder; }
    // Replays the record in place of a connection: its messages reach
    // onRecv, its end onError (end of file), what is sent goes to it.
    void playRecord(const std::shared_ptr<PacketPlayer>& player);

    // Frames the message unless raw, hands it on and resets it; with a
    // player attached it goes to the player only, as it is.
    virtual void send(const OutputMessagePtr& message, bool raw = false);
    // Waits for the next frame, which reaches onRecv.
    virtual void recv();

    void setXteaKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m_framer.setXteaKey({a, b, c, d}); }
    std::vector<uint32_t> getXteaKey() const;
    void generateXteaKey();
    void enableXteaEncryption() { m_framer.enableXtea(); }
    void enabledSequencedPackets() { m_framer.enableSequencedPackets(); }
    void enableChecksum() { m_framer.enableChecksum(); }

    // Milliseconds since the connection last received; -1 when there is
    // no open connection.
    int64_t getElapsedSinceLastRead() const;

protected:
    // From the world-name version on, the world name and a line feed go
    // first, unframed; then "onConnect".
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& message);
    // "onError" with the error's text and number, then disconnect.
    virtual void onError(const std::error_code& error);
    // After framing, before the bytes leave.
    virtual void onSend() {}

    // The game protocol leaves its first message's padding count to itself.
    MessageFramer& framer() { return m_framer; }
    ProtocolPtr asProtocol() { return std::static_pointer_cast<Protocol>(asLuaObject()); }

private:
    void internalRecvHeader(const uint8_t* bytes, uint16_t size);
    void internalRecvData(const uint8_t* bytes, uint16_t size);
    void connectThroughProxy(uint16_t port);
    // For a proxy session or a replay: its end, moved to the logic thread.
    std::function<void(std::error_code)> endOnLogicThread();

    bool m_disconnected{false};
    uint32_t m_proxySessionId{0};
    MessageFramer m_framer;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    std::shared_ptr<PacketPlayer> m_player;
    std::shared_ptr<PacketRecorder> m_recorder;
};

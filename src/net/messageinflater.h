#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class InputMessage;

// Inflates the compressed payloads of one protocol's messages (raw deflate,
// 32 KiB window). The first compressed message decides the mode for good:
// each message a whole stream, or all of them one stream cut at sync-flush
// points, whose window carries over.
class MessageInflater
{
public:
    enum Mode : uint8_t { Undecided, WholeMessages, Continuous };

    // Inflated bytes go to one buffer of this size shared by all protocols.
    static constexpr size_t OutputSize = 65536;

    MessageInflater();
    ~MessageInflater();
    MessageInflater(const MessageInflater&) = delete;
    MessageInflater& operator=(const MessageInflater&) = delete;

    struct Result
    {
        const uint8_t* data{nullptr};
        size_t size{0};
        // Non-empty when decompression failed: the full log text.
        std::string error;
    };

    // Inflates the unread bytes of the message; in the continuous mode they
    // first get their sync-flush footer. The result stays valid until the
    // next call.
    Result inflate(InputMessage& message);

    Mode getMode() const { return m_mode; }

private:
    struct Stream;

    Result run(const uint8_t* data, size_t size, int flush, int& status);
    Result inflateWhole(const uint8_t* data, size_t size);
    Result inflateContinuous(InputMessage& message);

    Mode m_mode{Undecided};
    std::unique_ptr<Stream> m_stream;
};

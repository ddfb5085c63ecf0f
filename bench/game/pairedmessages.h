#pragma once

// One message's bytes twice: for the protocol's parse and for the reference
// loop that reads the same fields, filled again after each half of a round.

#include <memory>
#include <string>

#include "net/inputmessage.h"

struct PairedMessages
{
    explicit PairedMessages(const std::string& messageBytes) : bytes(messageBytes) { refill(); }

    void refill()
    {
        fill(*parsed);
        fill(read);
    }

    void fill(InputMessage& message) const
    {
        message.reset();
        message.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // The caller keeps the bytes.
    const std::string& bytes;
    std::shared_ptr<InputMessage> parsed = std::make_shared<InputMessage>();
    InputMessage read;
};

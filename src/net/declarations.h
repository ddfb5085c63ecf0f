/*
 * Declares the network classes and their shared pointers without needing the full definitions.
 */
#pragma once

#include <memory>

class Connection;
class InputMessage;
class OutputMessage;
class Protocol;

using ConnectionPtr = std::shared_ptr<Connection>;
using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
using ProtocolPtr = std::shared_ptr<Protocol>;

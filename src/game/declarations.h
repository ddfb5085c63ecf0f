/*
 * Lets headers use ProtocolGamePtr without including the full class.
 */
#pragma once

#include <memory>

class Game;
class ProtocolGame;

using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

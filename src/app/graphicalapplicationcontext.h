#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "app/application.h"
#include "graphics/applicationdrawevents.h"

// What the program hands the graphical application at init: the sprite
// size and the game's drawing hooks.
class GraphicalApplicationContext : public ApplicationContext
{
public:
    GraphicalApplicationContext(uint8_t spriteSize, std::shared_ptr<ApplicationDrawEvents> drawEvents) :
        m_spriteSize(spriteSize), m_drawEvents(std::move(drawEvents)) {}

    uint8_t getSpriteSize() const { return m_spriteSize; }
    const std::shared_ptr<ApplicationDrawEvents>& getDrawEvents() const { return m_drawEvents; }

private:
    uint8_t m_spriteSize;
    std::shared_ptr<ApplicationDrawEvents> m_drawEvents;
};

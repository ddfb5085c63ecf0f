#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "events/event.h"

// An event due at a time of the program clock, run once or every delay ms.
class ScheduledEvent : public Event
{
public:
    // maxCycles 0 repeats until cancelled.
    ScheduledEvent(std::string name, std::function<void()> callback, int32_t delay, int32_t maxCycles);

    void execute() override;
    bool nextCycle();

    // Due time in program milliseconds. Kept 64-bit so order and due tests
    // stay right past 2^31 ms (24.8 days) of run time.
    int64_t ticks() const { return m_ticks; }
    int64_t remainingTicks() const;
    int32_t delay() const { return m_delay; }
    int32_t cyclesExecuted() const { return m_cyclesExecuted; }
    int32_t maxCycles() const { return m_maxCycles; }

private:
    int64_t m_ticks;
    int32_t m_delay;
    int32_t m_maxCycles;
    int32_t m_cyclesExecuted{0};
};

using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;

#include "events/scheduledevent.h"

#include <functional>
#include <string>
#include <utility>

#include "core/clock.h"

ScheduledEvent::ScheduledEvent(std::string name, std::function<void()> callback, int32_t delay, int32_t maxCycles) :
    Event(std::move(name), std::move(callback)),
    m_ticks(g_clock.millis() + delay),
    m_delay(delay),
    m_maxCycles(maxCycles) {}

void ScheduledEvent::execute()
{
    const bool cyclesLeft = m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles;
    if (!m_canceled && m_callback && cyclesLeft) {
        runCallback();
        ++m_cyclesExecuted;
        m_executed = true;
    } else {
        releaseCallback();
        ++m_cyclesExecuted;
    }
}

bool ScheduledEvent::nextCycle()
{
    if (!m_callback)
        return false;
    if (!m_canceled && (m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles)) {
        m_ticks += m_delay;
        return true;
    }
    releaseCallback();
    return false;
}

int64_t ScheduledEvent::remainingTicks() const { return m_ticks - g_clock.millis(); }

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
        // Counted also when the callback throws: the run is used up, so a
        // one-shot event that failed is not due again at every poll.
        struct CountRun
        {
            ScheduledEvent& event;
            ~CountRun()
            {
                ++event.m_cyclesExecuted;
                event.m_executed = true;
            }
        } countRun{*this};
        runCallback();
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

/*
 * Runs a callback repeatedly, a delay apart, until it is canceled or its cycles are used up (a
 * maximum of 0 sets no limit). execute() does one run, and nextCycle() then moves the due time on
 * or ends the event.
 */
#include "core/scheduledevent.h"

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
        // The destructor runs even if the callback throws. A callback canceled during its own run
        // is dropped here, after it has returned.
        struct RunningScope
        {
            ScheduledEvent& event;
            explicit RunningScope(ScheduledEvent& e) : event(e) { event.m_running = true; }
            ~RunningScope()
            {
                event.m_running = false;
                if (event.m_canceled)
                    event.m_callback = nullptr;
            }
        } scope(*this);
        m_callback();
        ++m_cyclesExecuted;
        m_executed = true;
    } else {
        m_callback = nullptr;
        ++m_cyclesExecuted;
    }
}

bool ScheduledEvent::nextCycle()
{
    if (!m_callback)
        return false;
    if (!m_canceled && (m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles)) {
        // Counts from the last due time, not from now: due at 1000 with delay 50 but run at 1030,
        // the event is next due at 1050.
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    return false;
}

int64_t ScheduledEvent::remainingTicks() const { return m_ticks - g_clock.millis(); }

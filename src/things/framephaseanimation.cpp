/*
 * Advances an animation on demand: nothing runs between calls, and getPhase() works out from the
 * clock how much time has passed since the last one. unserialize() or setup() fills in the
 * durations and the starting phase first. From then on m_phase, m_remaining and m_lastTicks
 * describe the current position, and either the looping or the ping-pong rule picks the next
 * phase. A synchronous animator that falls too far behind takes its position from the clock
 * itself, while an asynchronous one continues from its own state. getPhaseAt() stands apart and
 * depends only on the caller's timer and the durations.
 */
#include "things/framephaseanimation.h"

#include "core/clock.h"
#include "core/timer.h"
#include "resources/filestream.h"
#include "stdext/random.h"

void FramePhaseAnimation::unserialize(int phaseCount, FileStream& stream)
{
    m_phaseCount = static_cast<uint16_t>(phaseCount);
    // The stored byte is inverted: 0 means asynchronous. The reads must keep the order in which
    // serialize() writes.
    m_async = stream.getU8() == 0;
    m_loopCount = static_cast<int8_t>(stream.getU32());
    m_startPhase = static_cast<int8_t>(stream.getU8());
    m_durations.resize(m_phaseCount);
    for (Duration& duration : m_durations) {
        duration.min = static_cast<uint16_t>(stream.getU32());
        duration.max = static_cast<uint16_t>(stream.getU32());
    }
    m_phase = static_cast<uint8_t>(getStartPhase());
}

void FramePhaseAnimation::serialize(FileStream& stream) const
{
    // The phase count is not written, so whoever reads the record back must know it and pass it to
    // unserialize().
    stream.addU8(m_async ? 0 : 1);
    // A loop count of -1 goes out as 0xFFFFFFFF, which unserialize() narrows back to -1.
    stream.addU32(static_cast<uint32_t>(static_cast<int32_t>(m_loopCount)));
    stream.addU8(static_cast<uint8_t>(m_startPhase));
    for (const Duration& duration : m_durations) {
        stream.addU32(duration.min);
        stream.addU32(duration.max);
    }
}

void FramePhaseAnimation::setup(bool async, int loopCount, int loopType, int startPhase, std::vector<Duration> durations)
{
    m_phaseCount = static_cast<uint16_t>(durations.size());
    m_async = async;
    m_loopCount = static_cast<int8_t>(loopCount);
    m_loopType = loopType;
    m_startPhase = static_cast<int8_t>(startPhase);
    Duration fallback{1, 1};
    for (const Duration& duration : durations) {
        if (duration.min != 0 || duration.max != 0) {
            fallback = duration;
            break;
        }
    }
    for (Duration& duration : durations) {
        // Only a pair with both bounds 0 is replaced. {0,0}, {100,200} becomes {100,200} twice,
        // while {0,50} stays as it is.
        if (duration.min == 0 && duration.max == 0)
            duration = fallback;
    }
    m_durations = std::move(durations);
    m_phase = static_cast<uint8_t>(getStartPhase());
}

int FramePhaseAnimation::getStartPhase() const
{
    // A negative start phase asks for a random one, so repeated calls can differ. Without phases
    // the result is 0 here, which keeps the random range below from being empty.
    if (m_startPhase >= 0 || m_phaseCount == 0)
        return std::max<int>(m_startPhase, 0);
    return stdext::randomRange<int>(0, m_phaseCount - 1);
}

int FramePhaseAnimation::getPhaseDuration(int phase) const
{
    if (phase < 0 || phase >= static_cast<int>(m_durations.size()))
        return 0;
    const Duration& duration = m_durations[phase];
    if (duration.min == duration.max)
        return duration.min;
    return stdext::randomRange<int>(duration.min, duration.max);
}

int FramePhaseAnimation::getTotalDuration() const
{
    // Adds the upper bounds and multiplies by the loop count, where anything below 1 counts as one
    // pass: maxima of 100 and 200 with 3 loops give 900.
    uint16_t sum = 0;
    for (const Duration& duration : m_durations)
        sum = static_cast<uint16_t>(sum + duration.max);
    return sum * (m_loopCount < 1 ? 1 : m_loopCount);
}

int FramePhaseAnimation::nextLoopPhase()
{
    if (m_phase + 1 < m_phaseCount)
        return m_phase + 1;
    if (m_loopCount == 0)
        return 0;
    // Returning the current phase tells getPhase() that the animation is over. With a loop count
    // of 3 there are two restarts, so three passes in all.
    if (m_loopsDone >= m_loopCount - 1)
        return m_phase;
    ++m_loopsDone;
    return 0;
}

int FramePhaseAnimation::nextPingPongPhase()
{
    const int step = m_backwards ? -1 : 1;
    const int next = m_phase + step;
    if (next >= 0 && next <= m_phaseCount - 1)
        return next;
    // At either end the direction flips and the step goes the other way, so an end phase is not
    // shown twice: 0, 1, 2, 1, 0, 1.
    m_backwards = !m_backwards;
    return m_phase - step;
}

int FramePhaseAnimation::getPhase()
{
    const int64_t now = g_clock.millis();
    // Several things of one type may ask within the same tick; only the first call moves the
    // animation.
    if (now == m_lastTicks || m_complete)
        return m_phase;

    const int64_t elapsed = now - m_lastTicks;
    if (elapsed < m_remaining) {
        m_remaining = static_cast<uint16_t>(m_remaining - elapsed);
    } else {
        const int next = m_loopCount < 0 ? nextPingPongPhase() : nextLoopPhase();
        if (next == m_phase) {
            // The phase then stays until resetAnimation() or an asynchronous setPhase() clears
            // this mark.
            m_complete = true;
        } else {
            // Time overrun is charged to the next phase: with 20 ms remaining, 50 elapsed and a
            // next phase of 100, 70 are left. A negative result means that the next phase is over
            // as well.
            const int64_t duration = getPhaseDuration(next) + m_remaining - elapsed;
            if (duration < 0 && !m_async) {
                resynchronise(now);
            } else {
                m_phase = static_cast<uint8_t>(next);
                m_remaining = static_cast<uint16_t>(duration < 0 ? 0 : duration);
            }
        }
    }
    m_lastTicks = now;
    return m_phase;
}

void FramePhaseAnimation::resynchronise(int64_t now)
{
    m_lastTicks = now;
    int64_t total = 0;
    for (int i = 0; i < m_phaseCount; ++i)
        total += getPhaseDuration(i);
    // A clock position needs a length: durations that sum to 0 leave the phase.
    if (total <= 0)
        return;
    // Treats the clock as if the animation had repeated since time 0. Fixed durations of 100, 200
    // and 100 at time 1050 give t = 250, which is phase 1 with 50 ms left.
    const int64_t t = now % total;
    int64_t begin = 0;
    for (int i = 0; i < m_phaseCount; ++i) {
        const int64_t duration = getPhaseDuration(i);
        if (t >= begin && t < begin + duration) {
            m_phase = static_cast<uint8_t>(i);
            m_remaining = static_cast<uint16_t>(begin + duration - t);
            return;
        }
        begin += duration;
    }
}

int FramePhaseAnimation::getPhaseAt(Timer& timer, float speedFactor) const
{
    const int64_t elapsed = timer.ticksElapsed();
    int64_t end = 0;
    for (int i = 0; i < m_phaseCount; ++i) {
        // A speed factor of 2 halves each duration: two phases of 100 end at 50 and 100, so 60 ms
        // falls in phase 1.
        end = static_cast<int64_t>(m_durations[i].max / speedFactor + end);
        if (elapsed < end)
            return i;
    }
    // Past the end the timer starts over, and this call still shows the last phase.
    timer.restart();
    return m_phaseCount - 1;
}

void FramePhaseAnimation::setPhase(int phase)
{
    if (phase == m_phase)
        return;
    const int64_t now = g_clock.millis();
    // A synchronous animator ignores the requested phase and goes where the clock puts it, so it
    // stays in step.
    if (!m_async) {
        resynchronise(now);
        return;
    }
    int target;
    if (phase == 255)
        target = 0;
    else if (phase == 254)
        target = m_phaseCount > 0 ? stdext::randomRange<int>(0, m_phaseCount - 1) : 0;
    else if (phase >= 0 && phase < m_phaseCount)
        target = phase;
    else
        target = getStartPhase();
    m_phase = static_cast<uint8_t>(target);
    m_complete = false;
    m_lastTicks = now;
    m_remaining = static_cast<uint16_t>(getPhaseDuration(target));
    m_loopsDone = 0;
}

void FramePhaseAnimation::resetAnimation()
{
    m_complete = false;
    m_backwards = false;
    m_loopsDone = 0;
    // -1 cannot equal the unsigned m_phase, so setPhase() does not return early, and an
    // asynchronous animator falls through to its start phase.
    setPhase(-1);
}

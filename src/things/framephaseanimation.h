#pragma once

#include <cstdint>
#include <vector>

class FileStream;
class Timer;

// Decides which animation phase of a thing type's frame group shows at a
// moment of the frame clock. One animator serves every thing of its type,
// so a synchronous one shows all of them in the same phase.
class FramePhaseAnimation
{
public:
    struct Duration
    {
        uint16_t min{0};
        uint16_t max{0};
    };

    // The record of a definition file, with the group's phase count.
    void unserialize(int phaseCount, FileStream& stream);
    void serialize(FileStream& stream) const;

    // Fills an animator from the values of a catalogue animation; zero
    // durations take the first non-zero ones (or 1 ms).
    void setup(bool async, int loopCount, int loopType, int startPhase, std::vector<Duration> durations);

    int getPhase();
    int getPhaseAt(Timer& timer, float speedFactor) const;
    int getTotalDuration() const;
    int getPhaseCount() const { return m_phaseCount; }
    int getStartPhase() const;
    int getPhaseDuration(int phase) const;
    int getLoopType() const { return m_loopType; }
    int getLoopCount() const { return m_loopCount; }
    bool isAsync() const { return m_async; }
    bool isComplete() const { return m_complete; }
    int getRemaining() const { return m_remaining; }
    const std::vector<Duration>& getDurations() const { return m_durations; }

    // 255 is the first phase, 254 a random one.
    void setPhase(int phase);
    void resetAnimation();

private:
    int nextLoopPhase();
    int nextPingPongPhase();
    void resynchronise(int64_t now);

    uint16_t m_phaseCount{0};
    bool m_async{false};
    int8_t m_loopCount{0};
    int32_t m_loopType{1};
    int8_t m_startPhase{0};
    std::vector<Duration> m_durations;
    uint8_t m_phase{0};
    uint16_t m_remaining{0};
    int64_t m_lastTicks{0};
    uint8_t m_loopsDone{0};
    bool m_backwards{false};
    bool m_complete{false};
};

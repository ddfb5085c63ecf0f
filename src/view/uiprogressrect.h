#pragma once

#include <cstdint>
#include <string>

#include "events/scheduledevent.h"
#include "ui/uiwidget.h"

// Progress as a clockwise sweep from twelve o'clock: the part not yet done
// is covered by wedges in the background colour. Set to a percent directly,
// or run for a duration, updating itself every 100 ms, writing the time
// left as its text and raising "onProgressUpdate" and "onProgressFinish".
class UIProgressRect : public UIWidget
{
public:
    static constexpr int32_t UpdateInterval = 100;

    ~UIProgressRect() override;

    // Clamped to 0..100; an unchanged value repaints nothing.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    // Read by a running timer from its next update.
    void setDuration(uint32_t duration) { m_duration = duration; }
    uint32_t getDuration() const { return m_duration; }
    void start();
    // Keeps the percent and the text.
    void stop();
    void showTime(bool show);
    void showProgress(bool show);
    uint32_t getTimeElapsed() const;
    bool isRunning() const { return m_running; }

    // "12s", "3.4s", "0.25s"; "" for 0.
    static std::string formatRemaining(uint32_t remainingMillis);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    void update();
    void scheduleNextUpdate();
    void updateText(uint32_t remainingMillis);
    void drawWedges(const Rect& rect);

    float m_percent{0};
    ScheduledEventPtr m_updateEvent;
    uint32_t m_duration{0};
    uint32_t m_elapsed{0};
    int64_t m_startTime{0};
    bool m_showTime{true};
    bool m_showProgress{true};
    bool m_running{false};
};

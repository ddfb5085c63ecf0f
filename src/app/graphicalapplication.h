/*
 * Ties the window, the frame loop and the drawing settings together in one object. Two frame
 * counters keep the graphics rate apart from the processing rate, and the public setters for the
 * maximum and the target reach the graphics one alone. The measured graphics rate feeds back into
 * the drawing, as it helps decide whether effects are thinned out. What the game itself draws
 * comes in through the shared draw events, so the class does not depend on the client.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/framecounter.h"
#include "core/timer.h"
#include "graphics/applicationdrawevents.h"
#include "stdext/geometry.h"
#include "things/idlethingtexturerelease.h"

struct InputEvent;

// The application of the program: the window, the graphics and the frame
// on two threads. The main thread polls the window, replays the recorded
// draw pools and swaps; the logic thread (one long worker task) runs the
// dispatcher with all Lua, sound, maintenance and the recording.
class GraphicalApplication : public Application
{
public:
    static constexpr uint16_t DefaultTargetFps = 60;
    static constexpr uint16_t CappedProcessingFps = 500;
    static constexpr int HiddenSleepMillis = 10;

    GraphicalApplication();
    ~GraphicalApplication() override;

    void run() override;

    void mainPoll();
    void runPeriodicTasks();

    void resize(const Size& size);
    void inputEvent(const InputEvent& event);

    void doScreenshot(std::string fileName);
    void doMapScreenshot(std::string fileName);

    void setHUDScale(float scale);
    bool isScaled() const;
    bool isEncrypted() const { return false; }

    // The relaxed load yields the flag alone: seeing it set does not make other data written by
    // the setting thread visible.
    bool isOnInputEvent() const { return m_onInputEvent.load(std::memory_order_relaxed); }

    void optimize(bool enable) { m_optimize = enable; }
    bool isOptimized() const { return m_optimize; }
    void forceEffectOptimization(bool enable) { m_forceEffectOptimization = enable; }
    bool isForcedEffectOptimization() const { return m_forceEffectOptimization; }
    // Effects and texts are thinned out when forced, or when optimising and
    // the frame rate fell below 58 without the cap (its low byte) below it.
    bool isEffectOptimisationActive() const
    {
        // Forcing wins over the rate check. While the force flag is set, as it is at first,
        // optimize(false) alone changes nothing here.
        return m_forceEffectOptimization || isOptimisingForFrameRate();
    }
    bool isOptimisingForFrameRate() const
    {
        // The cast keeps the low eight bits: a maximum of 300 becomes 44, so a measured 40 passes
        // and 50 does not. With a maximum of 60, 50 passes, while 58 already fails the first
        // limit.
        return m_optimize && getFps() < 58 && static_cast<uint8_t>(getMaxFps()) >= getFps();
    }
    void setDrawEffectOnTop(bool enable) { m_drawEffectOnTop = enable; }
    bool isDrawingEffectsOnTop() const { return m_drawEffectOnTop; }
    void setDrawTexts(bool enable) { m_drawTexts = enable; }
    bool isDrawingTexts() const { return m_drawTexts; }

    void setLoadingAsyncTexture(bool enable);
    bool isLoadingAsyncTexture() const;

    void setCreatureInformationScale(float scale) { m_creatureInformationScale = scale; }
    float getCreatureInformationScale() const { return m_creatureInformationScale; }
    void setAnimatedTextScale(float scale) { m_animatedTextScale = scale; }
    float getAnimatedTextScale() const { return m_animatedTextScale; }
    void setStaticTextScale(float scale) { m_staticTextScale = scale; }
    float getStaticTextScale() const { return m_staticTextScale; }

    uint16_t getFps() const { return m_graphicsCounter.getFps(); }
    uint16_t getGraphicsFps() const { return m_graphicsCounter.getFps(); }
    uint16_t getProcessingFps() const { return m_processingCounter.getFps(); }
    // Full 16-bit values: a target of 300 reads back as 300.
    uint16_t getMaxFps() const { return m_graphicsCounter.getMaxFps(); }
    uint16_t getTargetFps() const { return m_graphicsCounter.getTargetFps(); }
    // Leaves the processing counter as it is, but can change the outcome of
    // isOptimisingForFrameRate(), which compares against this maximum.
    void setMaxFps(uint16_t fps) { m_graphicsCounter.setMaxFps(fps); }
    void setTargetFps(uint16_t fps) { m_graphicsCounter.setTargetFps(fps); }
    void resetTargetFps() { m_graphicsCounter.resetTargetFps(); }
    uint16_t getProcessingTargetFps() const { return m_processingCounter.getTargetFps(); }

    IdleThingTextureRelease& getIdleThingTextureRelease() { return m_idleThingTextures; }
    // Gives the member itself, not a new owner; copy the pointer to keep the hooks alive
    // independently of the application.
    const std::shared_ptr<ApplicationDrawEvents>& getDrawEvents() const { return m_drawEvents; }

protected:
    // The ledger starts steps in the order they are added and ends them in reverse, so a step must
    // be added after those it relies on.
    void addStartupSteps(StartupLedger& startup) override;
    void beforeDeinit() override;
    void beforePoll() override;
    void afterPoll() override;
    void onClosing(bool started) override;

private:
    void openWindow();
    void runLogicTask();
    void recordTurn();

    std::atomic<bool> m_onInputEvent{false};
    bool m_optimize{true};
    bool m_forceEffectOptimization{true};
    bool m_drawEffectOnTop{false};
    bool m_drawTexts{true};
    bool m_loadingAsyncTexture{false};
    float m_creatureInformationScale{1.0f};
    float m_animatedTextScale{1.0f};
    float m_staticTextScale{1.0f};

    FrameCounter m_processingCounter{DefaultTargetFps};
    FrameCounter m_graphicsCounter{DefaultTargetFps};

    std::shared_ptr<ApplicationDrawEvents> m_drawEvents;

    // Separate timers, so that restarting one leaves the time elapsed on the others untouched.
    Timer m_thingTexturesTimer;
    Timer m_textureCacheTimer;
    Timer m_garbageCollectTimer;
    IdleThingTextureRelease m_idleThingTextures;
};

extern GraphicalApplication& g_app;

/*
 * Runs the client on two threads. The main thread, in run, polls the window and draws the pools;
 * the logic thread, a task on the worker pool, polls events and scripts and records the pools in
 * recordTurn. A pool's pending state is the handshake between them: it is not recorded again until
 * that state clears, and after each frame run wakes the logic thread. Work for the other thread
 * goes through its dispatcher: g_dispatcher for logic, g_mainDispatcher for main. Before run
 * starts the logic task and after it has joined it, the main thread does both jobs.
 */
#include "app/graphicalapplication.h"
#include "app/graphicalapplicationcontext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>


#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/workerpool.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/particlemanager.h"
#include "graphics/screenshot.h"
#include "graphics/texturemanager.h"
#include "html/htmlmanager.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"
#include "sound/soundmanager.h"
#include "stdext/thread.h"
#include "ui/mouse.h"
#include "ui/uimanager.h"

namespace
{
    Global<GraphicalApplication> s_app;
}

// With constinit the reference must be bound at static initialisation, so other files' static
// constructors can already name g_app.
constinit GraphicalApplication& g_app = s_app.object;

namespace {

constexpr int StatPoll = 1;
constexpr float MinHudScale = 0.01f;
constexpr int StatDraw = 2;

constexpr uint32_t ThingTexturesPeriod = 2000;
constexpr uint32_t TextureCachePeriod = 30 * 60 * 1000;
constexpr uint32_t GarbageCollectPeriod = 15 * 60 * 1000;

void sleepMillis(int millis)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

// Logger and Lua have to agree on which thread is the logic thread; run passes -1 once that thread
// has finished.
void publishLogicThread(int16_t id)
{
    g_logger.setLogicThreadId(id);
    LuaInterface::setLuaThreadId(id);
}

// A pool that does not exist counts as not pending, so it does not hold up the recording.
bool isPending(DrawPoolType type)
{
    const DrawPool* pool = g_drawPool.get(type);
    return pool && pool->isPending();
}

}

// -- GraphicalApplication ------------------------------------------------

GraphicalApplication::GraphicalApplication() = default;
GraphicalApplication::~GraphicalApplication() = default;

void GraphicalApplication::addStartupSteps(StartupLedger& startup)
{
    // The window comes first so that it ends last of these steps, after the graphics, the pools
    // and the interface that work with it.
    startup.add({"window", [this] { openWindow(); }, [] { g_window.terminate(); }});
    startup.add({"user interface", [] { g_ui.init(); }, [] {
                     g_ui.terminate();
                     g_mouse.terminate();
                 }});
    startup.add({"graphics", [] { g_graphics.init(); }, [] { g_graphics.terminate(); }});
    startup.add({"draw pools",
                 [this] {
                     const auto* context = dynamic_cast<GraphicalApplicationContext*>(m_context.get());
                     // A missing context, or one of another type, casts to null and leaves the
                     // sprite size at 32.
                     g_drawPool.init(context ? context->getSpriteSize() : 32);
                     resize(g_window.getSize());
                 },
                 [] { g_drawPool.terminate(); }});
    startup.add({"sound", [] { g_sounds.init(); }, [] { g_sounds.terminate(); }});
    startup.add({"frame counters",
                 [this] {
                     // Start-up time would otherwise count as part of the first frame.
                     m_processingCounter.resetLastFrame();
                     m_graphicsCounter.resetLastFrame();
                 },
                 nullptr});
    // Ended first: what the scripts made, and the pictures still being written.
    startup.add({"screenshots", nullptr, [] { ::waitScreenshotSaves(); }});
    startup.add({"HTML documents", nullptr, [] { g_html.destroyAll(); }});
    startup.add({"particles", nullptr, [] { g_particles.terminate(); }});
}

void GraphicalApplication::openWindow()
{
    // Without a graphical context m_drawEvents stays unset, and recordTurn then records nothing.
    if (const auto* context = dynamic_cast<GraphicalApplicationContext*>(m_context.get()))
        m_drawEvents = context->getDrawEvents();

    g_window.init();
    g_window.hide();
    g_window.setTitleBarColor(Color::black);

    g_window.setOnResize([this](const Size& size) {
        // Window events arrive in the main thread's poll, while the interface belongs to the logic
        // thread once that runs, so they are posted across. Before that there is a single thread
        // and the call is direct.
        if (isRunning())
            g_dispatcher.post([this, size] { resize(size); });
        else
            resize(size);
    });
    g_window.setOnInputEvent([this](const InputEvent& event) {
        if (isRunning())
            g_dispatcher.post([this, event] { inputEvent(event); });
        else
            inputEvent(event);
    });
    g_window.setOnClose([this] {
        g_dispatcher.addEvent([this] {
            close();
            // A window destroyed from outside is gone: a refusal would leave
            // the client running with nothing to show or take input.
            if (g_window.isDestroyed() && !isStopping())
                exit();
        });
    });
    // The way a window close goes, without asking the scripts: there is no
    // window left to keep.
    g_window.setOnDisplayLost([this] {
        m_exitStatus.store(1, std::memory_order_release);
        g_dispatcher.addEvent([this] { exit(); });
    });
}

void GraphicalApplication::beforeDeinit() { g_window.hide(); }

void GraphicalApplication::resize(const Size& size)
{
    // The graphics take the size in pixels, the interface the size divided by the display density:
    // 1920x1080 at 1.5 becomes 1280x720, with fractions cut off.
    g_graphics.resize(size);

    const float scale = g_window.getDisplayDensity();
    const Size scaled(static_cast<int>(static_cast<float>(size.width()) / scale),
                      static_cast<int>(static_cast<float>(size.height()) / scale));
    m_onInputEvent = true;
    g_ui.resize(scaled);
    m_onInputEvent = false;

    // The frame buffer is changed from the main thread, which draws the pools. The pool is looked
    // up when the event runs, as it may not exist.
    g_mainDispatcher.addEvent([scaled] {
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND))
            pool->setFrameBufferSize(scaled);
    });
}

void GraphicalApplication::inputEvent(const InputEvent& event)
{
    m_onInputEvent = true;
    g_ui.inputEvent(event);
    m_onInputEvent = false;
}

// Raises the same flag as an input event, so scripts answering onClose run under the same
// condition as those answering a key or click.
void GraphicalApplication::onClosing(bool started) { m_onInputEvent = started; }

void GraphicalApplication::mainPoll()
{
    AutoStat mainPoll(StatPoll, "MainPoll");
    {
        AutoStat stat(StatPoll, "ClockUpdate");
        // The clock goes first so that the events and window handlers after it see the current
        // time.
        g_clock.update();
    }
    {
        AutoStat stat(StatPoll, "DispatcherPoll");
        g_mainDispatcher.poll();
    }
    {
        AutoStat stat(StatPoll, "WindowPoll");
        g_window.poll();
    }
    {
        AutoStat stat(StatPoll, "TexturePoll");
        g_textures.poll();
    }
}

void GraphicalApplication::beforePoll() { runPeriodicTasks(); }

void GraphicalApplication::afterPoll()
{
    g_sounds.poll();
    g_particles.poll();
    // While the window is hidden run skips drawing, so the draw dispatcher's events get their turn
    // here instead of waiting for it to be shown.
    if (!g_window.isVisible())
        g_drawDispatcher.poll();
}

void GraphicalApplication::runPeriodicTasks()
{
    if (m_thingTexturesTimer.periodic(ThingTexturesPeriod))
        m_idleThingTextures.step();
    if (m_textureCacheTimer.periodic(TextureCachePeriod))
        g_textures.clean();
    if (m_garbageCollectTimer.periodic(GarbageCollectPeriod))
        g_lua.collectGarbage();
}

void GraphicalApplication::run()
{
    // Two rounds on this thread alone, one before the window appears and one after, so that queued
    // start-up work and the first window events are handled before onRun.
    mainPoll();
    poll();
    g_window.show();
    mainPoll();
    poll();

    g_lua.callGlobalField("g_app", "onRun");

    std::future<void> logic = g_workerPool.submit([this] { runLogicTask(); });
    m_running.store(true, std::memory_order_release);

    while (!isStopping()) {
        mainPoll();

        // With the display gone there is nothing to draw on, and a software
        // driver may never return from a draw into a window that no longer exists.
        if (!g_window.isVisible() || g_window.isDisplayLost()) {
            // Without the sleep a hidden window would make this loop spin. The poll above still
            // runs on each pass, so the window can come back.
            sleepMillis(HiddenSleepMillis);
            continue;
        }
        {
            AutoStat stat(StatDraw, "DrawPool");
            // What the painter calls counts from here to the next frame.
            g_glCalls.reset();
            g_drawPool.draw();
        }
        {
            AutoStat stat(StatDraw, "SwapBuffers");
            g_window.swapBuffers();
        }
        // The logic thread may be waiting for this frame to record the next.
        g_dispatcher.wake();

        // The call also paces the frame; it returns true when it closes a measuring period, about
        // once a second.
        if (m_graphicsCounter.update()) {
            const bool capped = g_window.isVerticalSync() || getMaxFps() != 0 || getTargetFps() != 0;
            // Under a frame limit the logic thread gets its own fixed rate. A target of 0 removes
            // that, and runLogicTask then waits for work unless a maximum is set for it.
            m_processingCounter.setTargetFps(capped ? CappedProcessingFps : 0);
            const uint16_t fps = m_graphicsCounter.getFps();
            // Lua belongs to the logic thread by now, so the rate is copied into a posted event
            // rather than reported from here.
            g_dispatcher.post([fps] { g_lua.callGlobalField("g_app", "onFps", fps); });
        }
    }

    // Must come before m_stopping is cleared: the logic loop ends on that flag, and clearing it
    // first could leave the loop running and this wait without an end.
    logic.wait();

    m_running.store(false, std::memory_order_release);
    m_stopping.store(false, std::memory_order_release);
    publishLogicThread(-1);
}

void GraphicalApplication::runLogicTask()
{
    publishLogicThread(static_cast<int16_t>(stdext::getThreadId()));
    try {
        while (!isStopping()) {
            poll();
            // Checked after the poll, so events and scripts go on while the window is hidden; only
            // recording stops.
            if (!g_window.isVisible()) {
                sleepMillis(HiddenSleepMillis);
                continue;
            }
            recordTurn();
            // With no limit the turn waits for work (a post, an event falling
            // due, the main thread's next frame) instead of spinning; the
            // bound keeps the polls that nothing posts for (sound, the game
            // connections) at the capped rate.
            if (m_processingCounter.getTargetFps() == 0 && m_processingCounter.getMaxFps() == 0)
                g_dispatcher.waitForWork(std::chrono::microseconds(1000000 / CappedProcessingFps));
            m_processingCounter.update();
        }
    } catch (const std::exception& e) {
        // Nothing would ever stop the frame loop otherwise.
        g_logger.error("The logic thread stopped: {}", e.what());
        m_stopping.store(true, std::memory_order_release);
    } catch (...) {
        g_logger.error("The logic thread stopped: unknown exception");
        m_stopping.store(true, std::memory_order_release);
    }
}

void GraphicalApplication::recordTurn()
{
    if (!m_drawEvents)
        return;
    ApplicationDrawEvents& events = *m_drawEvents;

    const bool uiWanted = !isPending(DrawPoolType::FOREGROUND) && events.canDraw(DrawPoolType::FOREGROUND);
    // Map, light and foreground map are recorded together or not at all: one of them still pending
    // holds back all three, so a frame does not mix turns.
    const bool mapReady = events.canDraw(DrawPoolType::MAP) && !isPending(DrawPoolType::MAP) &&
                          !isPending(DrawPoolType::LIGHT) && !isPending(DrawPoolType::FOREGROUND_MAP);

    if (mapReady) {
        std::vector<std::future<void>> tasks;
        if (uiWanted) {
            // The interface is recorded on a worker while this thread goes on with the map, so it
            // can overlap the preload below.
            tasks.push_back(g_workerPool.submit([] {
                AutoStat stat(StatDraw, "DrawForegroundUI");
                g_ui.render(DrawPoolType::FOREGROUND);
            }));
        }
        {
            AutoStat stat(StatDraw, "DrawPreload");
            // Finishes before the light and foreground map tasks are submitted and before the map
            // is drawn, so those three can rely on what it prepared.
            events.preLoad();
        }
        for (const DrawPoolType type : {DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP}) {
            if (!events.canDraw(type))
                continue;
            tasks.push_back(g_workerPool.submit([&events, type] {
                AutoStat stat(StatDraw, type == DrawPoolType::LIGHT ? "DrawLight" : "DrawForegroundMap");
                events.draw(type);
            }));
        }
        {
            AutoStat stat(StatDraw, "DrawMap");
            events.draw(DrawPoolType::MAP);
        }
        // Every task is joined before one's failure goes further.
        std::exception_ptr failure;
        for (auto& task : tasks) {
            try {
                // get rethrows a task's exception. The first is kept and raised after the loop,
                // where it reaches runLogicTask and stops the application.
                task.get();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        // Reached only when the map and all the tasks were recorded without a failure.
        events.onTurnRecorded();
    } else if (uiWanted) {
        // With the map not ready there is nothing to run alongside, so the interface is recorded
        // on this thread.
        AutoStat stat(StatDraw, "DrawForegroundUI");
        g_ui.render(DrawPoolType::FOREGROUND);
    }
}

void GraphicalApplication::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = "screenshot.png";
    // Resolved here, where the calling script is known; the saving thread
    // has no script.
    const std::string path = g_resources.resolvePath(fileName);
    g_mainDispatcher.addEvent([path] {
        // Read on the main thread when the event runs, so the picture has the size of that moment;
        // an empty viewport saves nothing.
        const Size size = g_graphics.getViewportSize();
        if (!size.isEmpty())
            saveScreenshot(path, Rect(Point(0, 0), size), "Can't do screenshot: ");
    });
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_drawEvents)
        m_drawEvents->doMapScreenshot(std::move(fileName));
}

void GraphicalApplication::setHUDScale(float scale)
{
    // Sizes are divided by the scale into ints: zero, NaN or a tiny scale
    // would divide by zero or overflow.
    if (!std::isfinite(scale) || scale < MinHudScale) {
        g_logger.warning("setHUDScale: refused the scale {}; it must be a finite number of at least {}", scale, MinHudScale);
        return;
    }
    // Setting the scale it already has skips the window's density change, but the resize below
    // still lays the interface out again. It passes pixels, which resize divides by the new scale:
    // 800 wide at 2 gives 400.
    if (g_window.getDisplayDensity() != scale) {
        g_window.setDisplayDensity(scale);
        g_window.onDisplayDensityChange(scale);
    }
    resize(g_graphics.getViewportSize());
}

bool GraphicalApplication::isScaled() const
{
    return g_window.getDisplayDensity() != 1.0f;
}

void GraphicalApplication::setLoadingAsyncTexture(bool enable)
{
    // The draw events can insist: with isAsyncTextureRequired true, passing false still turns
    // loading on, and they are told the resulting value, not the one asked for.
    const bool value = enable || (m_drawEvents && m_drawEvents->isAsyncTextureRequired());
    m_loadingAsyncTexture = value;
    if (m_drawEvents)
        m_drawEvents->onLoadingAsyncTextureChange(value);
}

bool GraphicalApplication::isLoadingAsyncTexture() const
{
    return m_loadingAsyncTexture || (m_drawEvents && m_drawEvents->isLoadingAsyncTexture());
}

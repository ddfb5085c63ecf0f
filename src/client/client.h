#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/applicationdrawevents.h"
#include "ui/declarations.h"

class UIMap;
using UIMapPtr = std::shared_ptr<UIMap>;

// The game client: what the frame loop draws besides the framework, and the
// start and end of the game's own services.
class Client : public ApplicationDrawEvents
{
public:
    // The game interface's widget that shows the map.
    static constexpr const char* MapWidgetId = "gameMapPanel";
    // What a map screenshot without a file name is saved as.
    static constexpr const char* MapScreenshotFile = "screenshot_map.png";

    // The client's Lua interface, which a higher layer supplies; init
    // registers it first.
    void setLuaApiRegistration(std::function<void()> registration) { m_luaApiRegistration = std::move(registration); }
    void init(std::vector<std::string>& args);
    void terminate();

    void preLoad() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isLoadingAsyncTexture() override;
    bool isAsyncTextureRequired() override;
    void onLoadingAsyncTextureChange(bool loadingAsync) override;
    void doMapScreenshot(std::string fileName) override;
    // Moves the widgets attached on the map where this turn's preLoad put
    // them: the interface was recorded on a worker meanwhile.
    void onTurnRecorded() override;

    // The opacity of effects and of missiles.
    void setEffectAlpha(float alpha) { m_effectAlpha = alpha; }
    float getEffectAlpha() const { return m_effectAlpha; }
    void setMissileAlpha(float alpha) { m_missileAlpha = alpha; }
    float getMissileAlpha() const { return m_missileAlpha; }

    // The cached map widget; empty while none is shown or offline.
    UIMapPtr getMapWidget() const { return m_mapWidget.load(); }

private:
    UIMapPtr findMapWidget();
    UIMapPtr liveMapWidget();

    std::function<void()> m_luaApiRegistration;
    // Atomic: the light and foreground map pools are drawn on workers while
    // the map pool records on the logic thread, and each may drop it.
    std::atomic<UIMapPtr> m_mapWidget;
    float m_effectAlpha{1.0f};
    float m_missileAlpha{1.0f};
};

extern Client& g_client;

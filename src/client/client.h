#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/applicationdrawevents.h"

// The game client: what the frame loop draws besides the framework, and the
// start and end of the game's own services.
class Client : public ApplicationDrawEvents
{
public:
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

private:
    std::function<void()> m_luaApiRegistration;
};

extern Client& g_client;

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/applicationdrawevents.h"

// The game client: what the frame loop draws besides the framework, and the
// start and end of the game's own services.
class Client : public ApplicationDrawEvents
{
public:
    void init(std::vector<std::string>& args);
    void terminate();

    void preLoad() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isLoadingAsyncTexture() override;
    bool isAsyncTextureRequired() override;
    void onLoadingAsyncTextureChange(bool loadingAsync) override;
    void doMapScreenshot(std::string fileName) override;
};

extern Client& g_client;

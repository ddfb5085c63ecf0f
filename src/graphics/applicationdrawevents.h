#pragma once

#include <string>

#include "graphics/declarations.h"

// How the frame loop has the game drawn: the client implements it.
class ApplicationDrawEvents
{
public:
    virtual ~ApplicationDrawEvents() = default;

    virtual void preLoad() = 0;
    virtual void draw(DrawPoolType type) = 0;
    virtual bool canDraw(DrawPoolType type) const = 0;
    virtual bool isLoadingAsyncTexture() = 0;
    virtual bool isAsyncTextureRequired() = 0;
    virtual void onLoadingAsyncTextureChange(bool loadingAsync) = 0;
    virtual void doMapScreenshot(std::string fileName) = 0;
    // The turn that recorded the map has joined every task it started.
    virtual void onTurnRecorded() {}
};

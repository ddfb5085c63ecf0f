#pragma once

#include "stdext/geometry.h"

struct Light;

// Takes the light of what is drawn; the map view's light map implements it.
class LightReceiver
{
public:
    virtual void addLightSource(const Point& center, const Light& light, float factor) = 0;

protected:
    ~LightReceiver() = default;
};

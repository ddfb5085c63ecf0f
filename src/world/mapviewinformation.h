#pragma once

#include "stdext/geometry.h"
#include "world/map.h"
#include "world/position.h"

// What a map view tells the things it draws over its widget: the widget's
// map rectangle, the view's draw offset, stretch and scale, its camera and
// the aware range around it.
struct MapViewInformation
{
    Rect rect;
    Point drawOffset;
    float horizontalStretch{1.0f};
    float verticalStretch{1.0f};
    float scaleFactor{1.0f};
    Position camera;
    AwareRange awareRange;
};

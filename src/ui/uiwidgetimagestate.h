#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/timer.h"
#include "graphics/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "ui/uiwidget.h"

class AtlasRegion;
class CoordsBuffer;

// A widget's image: made by the first image setter, as most widgets show
// none (uiwidgetimage.cpp).
struct UIWidget::ImageState
{
    std::string source;
    TexturePtr texture;
    Rect rect;
    Rect clip;
    Color color{Color::white};
    int border[4]{0, 0, 0, 0};
    std::shared_ptr<CoordsBuffer> coordsBuffer;
    Rect cachedScreenCoords;
    const AtlasRegion* atlasRegion{nullptr};
    Timer animationTimer;
    uint32_t frame{0};
};

/*
 * Maps minimap tiles to screen pixels and back for a given screen rect, camera and scale. Each
 * transform builds a fresh MinimapView, whose constructor settles the visible tiles and the
 * centring offsets, so nothing is kept between calls. Values stay in doubles until the last step,
 * where they saturate to 32 bits. Edges are inclusive, hence the 1 added to or taken from sizes.
 */
#include "world/minimaptransforms.h"

#include <cmath>

#include "features/gameconfig.h"
#include "world/minimap.h"

MinimapView::MinimapView(const Rect& screenRect, const Position& camera, float scale) :
    screenLeft(screenRect.left()), screenTop(screenRect.top()), screenRight(screenRect.right()),
    screenBottom(screenRect.bottom()), scale(scale)
{
    const double screenWidth = screenRight - screenLeft + 1;
    const double screenHeight = screenBottom - screenTop + 1;
    // Last tile minus first, one less than the count. Columns round down and rows round up: 100 by
    // 100 pixels at scale 3 give 32 and 33, so 33 columns and 34 rows.
    const double width = truncate(screenWidth / this->scale) - 1;
    const double height = truncate(std::ceil(screenHeight / this->scale)) - 1;
    // An odd difference puts the spare tile after the camera: a height of 33 runs from camera.y -
    // 16 to camera.y + 17.
    left = camera.x - truncate(width / 2);
    top = camera.y - truncate(height / 2);
    right = left + width;
    bottom = top + height;
    // Half of what the tiles cover beyond the rect: 34 rows at scale 3 cover 102 of 100 pixels, so
    // offsetY is 1.
    offsetX = truncate((truncate((right - left + 1) * this->scale) - screenWidth) * 0.5);
    offsetY = truncate((truncate((bottom - top + 1) * this->scale) - screenHeight) * 0.5);
}

Rect Minimap::calcTileRect(const Rect& screenRect, const Position& camera, float scale)
{
    const MinimapView view(screenRect, camera, scale);
    return Rect::fromEdges(MinimapView::saturate(view.left), MinimapView::saturate(view.top),
                           MinimapView::saturate(view.right), MinimapView::saturate(view.bottom));
}

namespace {

struct WidePoint
{
    double x, y;
};

WidePoint tilePoint(const MinimapView& view, const Position& position)
{
    // Half a tile in whole pixels moves the point from the tile's corner to its middle: 1 at scale
    // 3, 0 at scale 1.
    const double half = MinimapView::truncate(MinimapView::truncate(view.scale) * 0.5);
    return {MinimapView::truncate((position.x - view.left) * view.scale) - view.offsetX + half + view.screenLeft,
            MinimapView::truncate((position.y - view.top) * view.scale) - view.offsetY + half + view.screenTop};
}

// Only the floor has to match; a position outside the visible tiles still gets a point
// extrapolated from the view.
bool shows(const Rect& screenRect, const Position& camera, const Position& position)
{
    return screenRect.isValid() && position.z == camera.z;
}

} // namespace

Point Minimap::getTilePoint(const Position& position, const Rect& screenRect, const Position& camera, float scale)
{
    if (!shows(screenRect, camera, position))
        return Point(-1, -1);
    const WidePoint point = tilePoint(MinimapView(screenRect, camera, scale), position);
    return Point(MinimapView::saturate(point.x), MinimapView::saturate(point.y));
}

Position Minimap::getTilePosition(const Point& point, const Rect& screenRect, const Position& camera, float scale)
{
    if (!screenRect.isValid())
        return Position();
    const MinimapView view(screenRect, camera, scale);
    // Undoes tilePoint along one axis: half of the negated offset equals the view's offset with
    // its sign flipped, so subtracting it adds the offset back. In 100 pixels at scale 3, row
    // pixel 48 gives (48 + 1) / 3, truncated to 16 tiles after the first.
    const auto axis = [&](double tiles, double at, double screenFrom, double screenTo, double first) {
        const double offset = MinimapView::truncate(tiles * view.scale) + screenFrom - screenTo - 1;
        return MinimapView::truncate((at - MinimapView::truncate(offset * -0.5) - screenFrom) / view.scale) + first;
    };
    const double x = axis(view.right - view.left + 1, point.x, view.screenLeft, view.screenRight, view.left);
    const double y = axis(view.bottom - view.top + 1, point.y, view.screenTop, view.screenBottom, view.top);
    return Position(MinimapView::saturate(x), MinimapView::saturate(y), camera.z);
}

Rect Minimap::getTileRect(const Position& position, const Rect& screenRect, const Position& camera, float scale)
{
    if (!shows(screenRect, camera, position))
        return Rect::fromEdges(0, 0, -1, -1);
    const MinimapView view(screenRect, camera, scale);
    const WidePoint point = tilePoint(view, position);
    // The box is as large as a scaled sprite, not a minimap tile: sprite size 32 at scale 0.5
    // gives a side of 15, from point.x - 7 to point.x + 8.
    const double side = MinimapView::truncate(g_gameConfig.getSpriteSize() * view.scale) - 1;
    const double left = point.x - MinimapView::truncate(side / 2);
    const double top = point.y - MinimapView::truncate(side / 2);
    return Rect::fromEdges(MinimapView::saturate(left), MinimapView::saturate(top),
                           MinimapView::saturate(left + side), MinimapView::saturate(top + side));
}

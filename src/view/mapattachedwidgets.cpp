#include <cmath>

#include "features/gamefeatures.h"
#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "ui/uiwidget.h"
#include "view/mapview.h"
#include "world/attachedwidgetrecord.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

// The scale the map pool records at (1 before the pools exist).
float mapPoolScale()
{
    const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    return pool ? pool->getScaleFactor() : 1.0f;
}

// Where the widget's owner is drawn in the view's frame buffer: its
// tile, and for a creature its offset while stepping or jumping.
Point framePointOf(const MapView& view, const AttachableObject& owner, const Position& position)
{
    Point p = view.toFramePoint(position) - view.getPlacement().drawOffset;
    const auto* creature = dynamic_cast<const Creature*>(&owner);
    if (!creature)
        return p;
    const bool noDisplacement = g_gameFeatures.getFeature(GameFeatures::FeatureSignedDisplacement);
    const int dx = noDisplacement ? 0 : creature->getDisplacementX();
    const int dy = noDisplacement ? 0 : creature->getDisplacementY();
    const float scale = mapPoolScale();
    const int elevation = -creature->getDrawElevation();
    const Point& walk = creature->getWalkOffset();
    const PointF& jump = creature->getJumpOffset();
    const int ox = elevation + 16 + walk.x - dx;
    const int oy = elevation - 2 + walk.y - dy;
    p.x += int(ox * scale) - int(std::round(scale * jump.x));
    p.y += int(oy * scale) - int(std::round(scale * jump.y));
    return p;
}

// The map position the owner stands for; the invalid one for neither a
// tile nor a thing.
Position positionOf(const AttachableObject& owner)
{
    if (const auto* tile = dynamic_cast<const Tile*>(&owner))
        return tile->getPosition();
    if (const auto* thing = dynamic_cast<const Thing*>(&owner))
        return thing->getPosition();
    return Position();
}

} // namespace

void Map::updateAttachedWidgets(const std::shared_ptr<MapView>& mapView)
{
    if (!mapView)
        return;
    const ViewPlacement& placement = mapView->getPlacement();
    const float density = g_window.getDisplayDensity();
    for (const auto& [widget, weakOwner] : g_attachedWidgets.getOwners()) {
        // Hidden and destroyed widgets keep their rect.
        if (widget->isDestroyed() || widget->isHidden())
            continue;
        const auto owner = weakOwner.lock();
        if (!owner)
            continue;
        const Position position = positionOf(*owner);
        if (position == Position())
            continue;
        const Point p = framePointOf(*mapView, *owner, position);
        int x = int(p.x * placement.horizontalStretch) + placement.rect.left() + widget->getMarginLeft() -
                widget->getMarginRight();
        int y = int(p.y * placement.verticalStretch) + placement.rect.top() + widget->getMarginTop() -
                widget->getMarginBottom();
        if (density != 1.0f) {
            x = int(x - x * (1 - 1 / density));
            y = int(y - y * (1 - 1 / density));
        }
        g_attachedWidgets.stagePlacement(widget, Point(x, y));
    }
}

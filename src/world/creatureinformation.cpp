/*
 * Draws what floats around a creature on the map: name, health and mana bars, harmony marks, text,
 * state icons and the icon list. drawInformation first drops creatures that are hidden, without
 * health, on another floor or outside the camera's box, then turns the map position into an anchor
 * on the screen. Name and bar are placed from that anchor and pushed apart, after which the bar
 * rectangle moves down with each further bar. The icons hang from where it ends, so the order of
 * the blocks decides the layout.
 */
#include <cmath>
#include <string>

#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "graphics/texture.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/mapviewinformation.h"
#include "world/statictext.h"
#include "world/textsources.h"
#include "world/worldlookups.h"

namespace {

// Game features the information reads.
constexpr int FeatureNpcInformationColor = 33;
constexpr int FeatureHarmony = 130;
constexpr uint16_t NoNpcHealthBarVersion = 1100;
constexpr uint16_t IconListVersion = 1281;

const Color CoveredColor(96, 96, 96);
const Color NpcColor(102, 204, 255);
const Color BarBackground(0, 0, 0);
const Color ManaShieldColor(128, 0, 128);
const Color ManaColor(0, 0, 255);
const Color HarmonyOn(255, 152, 84);
const Color HarmonyOff(64, 64, 64);
const Color SereneOn(212, 55, 255);
const Color SereneOff(64, 64, 64);

constexpr int BarWidth = 31;
constexpr int BarHeight = 4;
// The bar's width less one border pixel on each side.
constexpr int BarInner = 29;
constexpr int DefaultCrop = 12;
constexpr int IconSpacing = 14;

// The bar and the filled part of it, `part` of `whole`.
void drawBar(const Rect& bar, uint32_t part, uint32_t whole, const Color& color)
{
    g_drawPool.addFilledRect(bar, BarBackground);
    // Half of the whole fills 14 of the 29 pixels, as 14.5 is cut. A whole of 0 shows a full bar
    // and avoids the division. A part above the whole would run past the border, so callers must
    // keep it within.
    const int filled = whole == 0 ? BarInner : static_cast<int>(BarInner * static_cast<double>(part) / whole);
    g_drawPool.addFilledRect(Rect::fromEdges(bar.left() + 1, bar.top() + 1, bar.left() + filled, bar.bottom() - 1),
                             color);
}

// The next bar below: it shares the previous one's bottom row.
void moveBelow(Rect& bar)
{
    bar.moveTo(bar.left(), bar.bottom());
}

void drawTexture(const TexturePtr& texture, int x, int y)
{
    if (texture)
        g_drawPool.addTexturedPos(texture, x, y);
}

bool inInformationBox(const Position& at, const Position& camera, const AwareRange& range)
{
    // With ranges of 8 to the left and 9 to the right, creatures from 7 tiles left to 7 tiles
    // right of the camera pass, so the outermost tiles of the range get no information.
    return at.x >= camera.x - (range.left - 1) && at.x <= camera.x + (range.right - 2) &&
        at.y >= camera.y - (range.top - 1) && at.y <= camera.y + (range.bottom - 2);
}

} // namespace

void Creature::sendTyping()
{
    g_worldLookups.sendTyping(m_typing);
}

void Creature::drawInformation(const MapViewInformation& view, const Point& dest, uint32_t flags)
{
    constexpr uint32_t Shown = InformationHealthBar | InformationName | InformationManaBar | InformationHarmony;
    if (m_type == TypeHidden || m_healthPercent == 0 || !canBeSeen() || (flags & Shown) == 0)
        return;
    const Position& at = getPosition();
    if (at.z != view.camera.z || !inInformationBox(at, view.camera, view.awareRange))
        return;

    // The anchor: above the creature's centre, moved with its step and jump.
    const float s = view.scaleFactor;
    // With this feature on, the displacement is left out, just as updateWalkingTile does.
    const bool displaced = !g_gameFeatures.getFeature(GameFeatures::FeatureSignedDisplacement);
    const int dx = displaced ? getDisplacementX() : 0;
    const int dy = displaced ? getDisplacementY() : 0;
    const int e = getDrawElevation();
    const int jx = static_cast<int>(std::lround(m_jumpOffset.x));
    const int jy = static_cast<int>(std::lround(m_jumpOffset.y));
    // Offsets in map pixels are scaled and cut to whole pixels, then the view's offset is taken
    // off, and the stretch comes last. At scale 2 with displacement 8 and no step, jump or
    // elevation, x gives (16 - 8) * 2 = 16; with drawOffset 0, dest 64 and a stretch of 1.5 the
    // anchor lies 120 pixels right of the view's edge.
    Point p(view.rect.x() + static_cast<int>((static_cast<int>((m_walkOffset.x - dx - jx - e + 16) * s) -
                                              view.drawOffset.x + dest.x) *
                                             view.horizontalStretch),
            view.rect.y() + static_cast<int>((static_cast<int>((m_walkOffset.y - jy - dy - 2 - e) * s) -
                                              view.drawOffset.y + dest.y) *
                                             view.verticalStretch));

    // Covered wins over the NPC colour, and the result paints both the health bar and the name.
    Color fill = m_informationColor;
    if (m_covered)
        fill = CoveredColor;
    else if (g_gameFeatures.getFeature(FeatureNpcInformationColor) && isNpc() && isFullHealth())
        fill = NpcColor;

    const Size& nameSize = m_nameCache.getTextSize();
    int crop = DefaultCrop;
    int shift = 0;
    // By default the name starts 12 pixels above the anchor and the bar level with it. With a crop
    // size of 40 and a name 11 high, the name starts 40 above and the bar 29 above, before the gap
    // check below.
    if (g_gameConfig.isAdjustCreatureInformationBasedCropSize()) {
        crop = getExactSize();
        shift = crop - nameSize.height();
    }

    const float k = g_textSources.getCreatureInformationScale();
    // This equals dividing the anchor by the scale: 300 at a scale of 2 becomes 300 - 0.5 * 300 =
    // 150.
    if (k != 1.0f) {
        p.x = static_cast<int>(p.x - (1 - 1 / k) * p.x);
        p.y = static_cast<int>(p.y - (1 - 1 / k) * p.y);
    }

    Rect bar(static_cast<int>(p.x - 15.5), p.y - shift, BarWidth, BarHeight);
    Rect name(static_cast<int>(p.x - nameSize.width() * 0.5), p.y - crop, nameSize.width(), nameSize.height());
    // Leaves a free row between name and bar. With the name's bottom at 101, a bar at 100 moves to
    // 103.
    if (bar.top() - name.bottom() < 2)
        bar.moveTo(bar.left(), name.bottom() + 2);
    // The anchor was divided by the scale but view.rect was not, so both are in the same units at
    // a scale of 1.
    if (k == 1.0f) {
        bar.bind(view.rect);
        name.bind(view.rect);
    }
    const auto gap = static_cast<uint8_t>(static_cast<int>(s * 12));
    // At a view scale of 1 the distance is 12 pixels, and 24 for the local player.
    const auto d = isLocalPlayer() ? static_cast<uint8_t>(static_cast<int>(2 * s * gap)) : gap;
    // A name held at the top edge may have come down onto the bar, so the bar is set off from it.
    // At the bottom edge the name moves up from the bar instead.
    if (name.top() == view.rect.top())
        bar.moveTo(bar.left(), name.top() + d);
    if (bar.bottom() == view.rect.bottom())
        name.moveTo(name.left(), bar.top() - d);

    const auto* local = isLocalPlayer() ? static_cast<const LocalPlayer*>(this) : nullptr;
    if ((flags & InformationHealthBar) &&
        !(isNpc() && g_gameFeatures.getClientVersion() >= NoNpcHealthBarVersion)) {
        drawBar(bar, m_healthPercent, 100, fill);
        // Mana bars sit inside the health bar block, so they need both flags. Each move of bar
        // stays in force for the blocks below.
        if ((flags & InformationManaBar) && local) {
            const uint8_t vocation = local->getVocation();
            const bool shielded = vocation == 3 || vocation == 4 || vocation == 13 || vocation == 14;
            if (shielded && local->getMaxManaShield() > 0) {
                moveBelow(bar);
                drawBar(bar, local->getManaShield(), local->getMaxManaShield(), ManaShieldColor);
            }
            moveBelow(bar);
            drawBar(bar, local->getMana(), local->getMaxMana(), ManaColor);
        }
    }

    if ((flags & InformationHarmony) && local && g_gameFeatures.getFeature(FeatureHarmony) &&
        (local->getVocation() == 5 || local->getVocation() == 15)) {
        moveBelow(bar);
        g_drawPool.addFilledRect(bar, BarBackground);
        for (int i = 0; i < 5; ++i) {
            // Five marks of 5 pixels with 1 between them fill the 29 inner pixels: the first
            // covers 1 to 5, the last 25 to 29.
            g_drawPool.addFilledRect(Rect::fromEdges(bar.left() + 6 * i + 1, bar.top() + 1, bar.left() + 6 * i + 5,
                                                     bar.bottom() - 1),
                                     i < local->getHarmony() ? HarmonyOn : HarmonyOff);
        }
        moveBelow(bar);
        // Here bar serves as a position and is not painted itself; the square is centred on it.
        const Rect square((bar.left() + bar.right()) / 2 - 6, bar.top(), 13, 13);
        g_drawPool.addFilledRect(square, BarBackground);
        g_drawPool.addFilledRect(Rect(square.left() + 1, square.top() + 1, 11, 11),
                                 local->isSerene() ? SereneOn : SereneOff);
    }

    if (flags & InformationName) {
        const PainterShaderProgramPtr shader = m_nameShader.empty() ? nullptr : g_shaders.getShader(m_nameShader);
        // Set and reset around the name, so that the shader does not reach the text and icons
        // drawn after it.
        if (shader)
            g_drawPool.setShaderProgram(shader);
        m_nameCache.draw(name, fill);
        if (shader)
            g_drawPool.resetShaderProgram();
        if (m_text && m_text->hasText()) {
            const Size& size = m_text->getTextSize();
            const Rect area(static_cast<int>(p.x - size.width() * 0.5), p.y + 15, size.width(), size.height());
            m_text->drawText(area.center(), Rect());
        }
    }

    const int l = bar.left();
    const int t = bar.top();
    // The middle is taken from bar and not from the anchor, because bar may have been moved to
    // stay in view.
    const float c = l + 15.5f;
    // Skull, single icon and the first of the icon list share this spot, so a later one is painted
    // over an earlier one.
    if (m_skull != 0)
        drawTexture(m_skullTexture, static_cast<int>(c + 12), t + 5);
    if (m_shield != 0 && m_showShield)
        drawTexture(m_shieldTexture, static_cast<int>(c), t + 5);
    if (m_emblem != 0)
        drawTexture(m_emblemTexture, static_cast<int>(c + 12), t + 16);
    if (m_type != TypeUnknown)
        drawTexture(m_typeTexture, static_cast<int>(c + 24), t + 16);
    if (m_icon != 0)
        drawTexture(m_iconTexture, static_cast<int>(c + 12), t + 5);
    if (g_gameConfig.isDrawingTyping() && m_typing)
        drawTexture(getTypingIconTexture(), static_cast<int>(nameSize.width() * 0.5 + p.x + 2.0), name.top() - 4);

    if (g_gameFeatures.getClientVersion() >= IconListVersion && m_icons) {
        // Counts the icons drawn, so one without a texture leaves no gap: the first lands at t +
        // 5, the second at t + 19.
        int n = 0;
        for (const CreatureIconTexture& icon : m_icons->textures) {
            if (!icon.texture)
                continue;
            const Rect place(static_cast<int>(c + 12), t + 5 + IconSpacing * n++, icon.source.width(),
                             icon.source.height());
            g_drawPool.addTexturedRect(place, icon.texture, icon.source);
            if (icon.count == 0)
                continue;
            // One text object serves all the icons, so each count must be measured and drawn
            // before the next one is set.
            CachedText& text = m_icons->countText;
            text.setText(std::to_string(icon.count));
            const Size& size = text.getTextSize();
            text.draw(Rect(Point(place.right() + 2, place.top() + (place.height() - size.height()) / 2), size),
                      Color::white);
        }
    }
}

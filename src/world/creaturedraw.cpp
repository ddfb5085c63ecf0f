/*
 * Paints a creature on the map and in interface widgets, adds its light to the light view, and
 * works out the animation phase and size that painting needs. draw and drawInWidget settle the
 * position and then call internalDraw, once in white for the normal picture and once more in a
 * colour when the creature is marked or highlighted. internalDraw applies the bounce or jump and
 * hands the body to drawOutfitLayers or drawOtherOutfit, by outfit category. Scale, shader,
 * composition mode and frame buffer are state of the shared g_drawPool, so the order of the calls
 * that set and reset them matters.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/clock.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "things/framephaseanimation.h"
#include "things/lightreceiver.h"
#include "world/creature.h"
#include "world/map.h"

namespace {

// From this client version the server keeps dead creatures on the map
// only as corpses: one with no health left is not drawn.
constexpr uint16_t FirstVersionHidingTheDead = 1273;

int spriteSize() { return g_gameConfig.getSpriteSize(); }

// Each coordinate is cut towards zero, so -3 at a scale of 0.5 gives -1, not -2.
Point scaled(const Point& point, float scale)
{
    return {static_cast<int>(point.x * scale), static_cast<int>(point.y * scale)};
}

PainterShaderProgramPtr shaderById(uint8_t id) { return id == 0 ? nullptr : g_shaders.getShaderById(id); }

} // namespace

void Creature::draw(const Point& dest, bool drawThings, LightReceiver*)
{
    if (!canBeSeen() || !canDraw() || !drawThings)
        return;
    if (isDead() && m_type != TypeHidden && g_gameFeatures.getClientVersion() >= FirstVersionHidingTheDead)
        return;

    const float scale = g_drawPool.getScaleFactor();
    const int size = spriteSize();
    const Point displacement(getDisplacementX(), getDisplacementY());
    // At least one pixel wide: a scale of 0.25 gives 0.5, which would be cut to 0.
    const uint16_t lineWidth = static_cast<uint16_t>(std::max(static_cast<int>(2 * scale), 1));
    if (m_timedSquareVisible) {
        // dest is already in scaled pixels, so the offsets are scaled before it is added. At scale
        // 1 this frame starts 2 pixels in and is 28 wide, which leaves 2 pixels free on each side
        // of a 32-pixel sprite.
        const Point at = scaled(m_walkOffset - displacement + Point(2, 2), scale) + dest;
        const int side = static_cast<int>(28 * scale);
        g_drawPool.addBoundingRect(Rect(at.x, at.y, side, side), m_timedSquareColor, lineWidth);
    }
    if (m_staticSquareVisible) {
        const Point at = scaled(m_walkOffset - displacement, scale) + dest;
        const int side = static_cast<int>(size * scale);
        g_drawPool.addBoundingRect(Rect(at.x, at.y, side, side), m_staticSquareColor, lineWidth);
    }

    Point point = dest + scaled(m_walkOffset, scale);
    if (m_scaleFactor != 100) {
        const float factor = getScaleFactor();
        // The creature's own factor is added to the pool's scale, not multiplied: scale 2 and
        // factor 1.5 give 2.5.
        const float drawScale = scale - 1 + factor;
        g_drawPool.setScaleFactor(drawScale);
        // Grown or shrunk about its middle instead of its bottom-right.
        const float growth = drawScale - scale;
        // With a 32-pixel sprite, displacement 8 and growth 0.5, the point moves back by 20 * 0.5
        // = 10 pixels, half of the 20 that the extent of 40 gains.
        point.x -= static_cast<int>(static_cast<int>((displacement.x + size) * 0.5) * growth);
        point.y -= static_cast<int>(static_cast<int>((displacement.y + size) * 0.5) * growth);
    }

    internalDraw(point, Color::white);
    // The coloured pass repeats at the same point on top of the white one, and marking wins over
    // highlighting.
    if (isMarked())
        internalDraw(point, getMarkedColor());
    else if (isHighlighted())
        internalDraw(point, getHighlightColor());

    // The pool's scale outlives this call, so whatever is drawn next would inherit the creature's
    // own scale without this.
    g_drawPool.setScaleFactor(scale);
}

// Draws one pass. White is the normal picture with shaders, outfit colours and attached effects;
// another colour is an overlay of paperdolls, mount and outfit without those. The caller must have
// set the pool's scale.
void Creature::internalDraw(Point point, const Color& color)
{
    // The place before bounce or jump. Attached effects get both points, while particles stay at
    // this one.
    const Point dest = point;
    const float scale = g_drawPool.getScaleFactor();
    if (m_jumpOffset.isNull() && m_bounceHeight > 0 && m_bounceSpeed > 0) {
        const float minimum = m_bounceMinHeight * scale;
        const float height = m_bounceHeight * scale;
        // The lift is a triangle wave. With height 10, minimum 2, speed 200 and scale 1, a tick
        // lasts 2 ms and the period is 20 ticks: after 10 ms the lift is 10 - |10 - 5| + 2 = 7,
        // after 20 ms it peaks at 12, and at 40 ms it is back at 2.
        const int ticks = static_cast<int>(m_bounceTimer.ticksElapsed() / (m_bounceSpeed / 100.0));
        const int period = static_cast<int>(height + height);
        // A bounce too low to have a period lifts by its minimum only.
        const int lift = period > 0 ? static_cast<int>(height - std::abs(height - ticks % period) + minimum)
                                    : static_cast<int>(minimum);
        point -= Point(lift, lift);
    } else if (!m_jumpOffset.isNull()) {
        point.x -= static_cast<int>(std::lround(scale * m_jumpOffset.x));
        point.y -= static_cast<int>(std::lround(scale * m_jumpOffset.y));
    }

    const bool coloured = color != Color::white;
    // A coloured pass paints every visible texel of every layer in its
    // colour; the masked-colour program stays until the reset at the end.
    if (coloured)
        g_drawPool.setShaderProgram(g_painter.getMaskedColorProgram());
    else
        drawAttachedEffect(dest, point, nullptr, false);

    ThingType* type = getThingType();
    if (!isOwnerHidden() && type) {
        const int phase = getCurrentAnimationPhase(false);
        // This call comes before mount and body and the second one after the layers, so paperdolls
        // can lie on both sides of them. Outfits of other categories get this first call alone.
        m_paperdolls.draw(point, phase, isMounted(), false, color);
        if (m_outfit.getCategory() == ThingCategoryCreature) {
            Point at = point;
            if (ThingType* mount = getMountThingType()) {
                // The mount's displacement is taken off and, once it is drawn, the rider's is
                // added. With 8 for the mount and 5 for the rider, the body ends 3 pixels up and
                // left of the point at scale 1.
                at -= scaled(mount->getDisplacement(), scale);
                if (!coloured && m_mountShaderId != 0)
                    g_drawPool.setShaderProgram(shaderById(m_mountShaderId), true);
                mount->draw(at, 0, m_numPatternX, 0, 0, getCurrentAnimationPhase(true), color);
                at += scaled(type->getDisplacement(), scale);
            }
            // drawOutfitLayers looks up the same shader, and useFramebuffer splits the work: such
            // a shader is applied here to the finished picture, another one there for each draw,
            // so neither is applied twice.
            const PainterShaderProgramPtr shader = coloured ? nullptr : shaderById(m_shaderId);
            if (shader && shader->useFramebuffer()) {
                // The shader works on the whole picture: the layers go into a
                // frame buffer that is drawn through it.
                const int side = static_cast<int>(std::max(type->getWidth() * type->getHeight(), 2) * spriteSize() * scale);
                // A type of 1 by 1 with 32-pixel sprites still gets a side of 64 at scale 1. With
                // an exact height of 32 the margin is 16: the layers are drawn 16 pixels in and
                // the buffer is placed 16 back, which puts them at the intended point.
                const int margin = static_cast<int>((side - type->getExactHeight()) * 0.5);
                g_drawPool.bindFrameBuffer(Size(side, side));
                drawOutfitLayers(Point(margin, margin), *type, phase, color);
                g_drawPool.setShaderProgram(shader);
                g_drawPool.releaseFrameBuffer(Rect(at.x - margin, at.y - margin, side, side));
                g_drawPool.resetShaderProgram();
            } else {
                drawOutfitLayers(at, *type, phase, color);
            }
            m_paperdolls.draw(point, phase, isMounted(), true, color);
        } else {
            drawOtherOutfit(point, *type, color);
        }
    }

    if (coloured) {
        g_drawPool.resetShaderProgram();
    } else {
        drawAttachedEffect(dest, point, nullptr, true);
        drawAttachedParticles(dest);
    }
}

void Creature::drawOutfitLayers(const Point& point, ThingType& type, int phase, const Color& color)
{
    const bool coloured = color != Color::white;
    const PainterShaderProgramPtr shader = coloured ? nullptr : shaderById(m_shaderId);
    const bool perDrawShader = shader && !shader->useFramebuffer();
    // Each y pattern that the outfit shows is painted as a full set, base first and then its
    // colours, so a later pattern covers an earlier one.
    for (int pattern = 0; pattern < type.getNumPatternY(); ++pattern) {
        if (!m_outfit.showsPatternY(pattern))
            continue;
        if (perDrawShader)
            g_drawPool.setShaderProgram(shader, true);
        type.draw(point, 0, m_numPatternX, pattern, m_numPatternZ, phase, color);
        // A coloured pass stops at the base, because its single colour replaces the outfit's own
        // ones.
        if (!m_drawOutfitColor || coloured || type.getLayers() <= 1)
            continue;
        // Multiply tints what the base draw has just painted, so these four draws must follow it
        // with the same point, patterns and phase. The mode is reset inside the loop, or the next
        // pattern's base would be multiplied too.
        g_drawPool.setCompositionMode(CompositionMode::Multiply);
        type.draw(point, 4, m_numPatternX, pattern, m_numPatternZ, phase, m_outfit.getHeadColor());
        type.draw(point, 1, m_numPatternX, pattern, m_numPatternZ, phase, m_outfit.getBodyColor());
        type.draw(point, 2, m_numPatternX, pattern, m_numPatternZ, phase, m_outfit.getLegsColor());
        type.draw(point, 3, m_numPatternX, pattern, m_numPatternZ, phase, m_outfit.getFeetColor());
        g_drawPool.resetCompositionMode();
    }
}

void Creature::drawOtherOutfit(const Point& point, ThingType& type, const Color& color)
{
    const bool effect = m_outfit.getCategory() == ThingCategoryEffect;
    int phases = type.getAnimationPhases();
    int frameTime = g_gameConfig.getItemTicksPerFrame();
    if (effect) {
        // An effect outfit skips its first and last phase.
        frameTime = g_gameConfig.getInvisibleTicksPerFrame();
        // Ten phases become eight here; the clock then picks 0 to 7 and the shift further down
        // makes that 1 to 8, which leaves out 0 and 9.
        phases = std::max(phases - 2, 1);
    }
    int phase = 0;
    FramePhaseAnimation* animator = type.getAnimator();
    // An item with an animator follows the animator's timing. Other outfits take the phase from
    // the clock, so creatures with the same outfit type move in step.
    if (m_outfit.getCategory() == ThingCategoryItem && animator) {
        phase = animator->getPhase();
    } else {
        // The clock is taken modulo a full cycle and then divided by the frame time: 8 phases of
        // 100 ms at 2650 ms give 250 / 100 = 2. The product is 64-bit so that it cannot overflow
        // an int.
        if (phases > 1 && frameTime > 0)
            phase = static_cast<int>(g_clock.millis() % (int64_t{phases} * frameTime) / frameTime);
        if (effect)
            phase = std::min(phase + 1, phases);
    }
    if (color == Color::white && m_shaderId != 0)
        g_drawPool.setShaderProgram(shaderById(m_shaderId), true);
    const float scale = g_drawPool.getScaleFactor();
    type.draw(point - scaled(getDisplacement(), scale), 0, 0, 0, 0, phase, color);
}

uint16_t Creature::getCurrentAnimationPhase(bool mount) const
{
    const ThingType* type = mount ? getMountThingType() : getThingType();
    if (!m_animate || !type)
        return 0;
    // Idle phases come first in the type. With four of them, 0 to 3 come from the idle animator
    // and walking phase 1 becomes 1 - 1 + 4 = 4.
    if (FramePhaseAnimation* idle = type->getIdleAnimator()) {
        if (m_walkAnimationPhase == 0)
            return static_cast<uint16_t>(idle->getPhase());
        // The walking frames follow the idle ones.
        return static_cast<uint16_t>(m_walkAnimationPhase - 1 + idle->getPhaseCount());
    }
    if (type->isAnimateAlways()) {
        const int phases = std::max(type->getAnimationPhases(), 1);
        // All phases together take about a second, so eight of them last 125 ms each. The floor of
        // 1 ms keeps a very high phase count from causing a division by zero.
        const int frame = std::max(static_cast<int>(std::lround(1000.0 / phases)), 1);
        const FramePhaseAnimation* moving = type->getAnimator();
        const int idlePhases = moving ? std::max(type->getAnimationPhases() - moving->getPhaseCount(), 0) : 0;
        return static_cast<uint16_t>(g_clock.millis() % (int64_t{phases} * frame) / frame + idlePhases);
    }
    return isDisabledWalkAnimation() ? 0 : m_walkAnimationPhase;
}

// Computed once and kept in m_exactSize, where 0 means not yet known. Later calls ignore yPattern
// and a changed outfit until the field is set back to 0. Without a type it returns 0 and stores
// nothing, so the next call tries again.
int Creature::getExactSize(int, int, int yPattern, int, int)
{
    if (m_exactSize != 0)
        return m_exactSize;
    ThingType* type = getThingType();
    if (!type)
        return 0;
    int size = 0;
    if (m_outfit.getCategory() == ThingCategoryCreature) {
        const int zPattern = isMounted() ? 1 : 0;
        for (int layer = 0; layer < type->getLayers(); ++layer)
            size = std::max(size, type->getExactSizeFor(layer, 0, yPattern, zPattern, 0));
    } else {
        size = type->getExactSizeFor(0, 0, 0, 0, 0);
    }
    // The lower bound is one sprite and the upper one is what a uint8_t holds, so 300 is kept as
    // 255. The sprite size must not exceed 255 itself, as std::clamp needs ordered bounds.
    m_exactSize = static_cast<uint8_t>(std::clamp(size, spriteSize(), 255));
    return m_exactSize;
}

void Creature::drawLight(const Point& dest, LightReceiver* lightView)
{
    if (!lightView)
        return;
    const float scale = g_drawPool.getScaleFactor();
    Light light = getLight();
    // The player always sees around itself in the dark and underground,
    // in no colour darker than the default.
    if (isLocalPlayer() && (g_map.getLight().intensity < 64 || m_position.z > g_gameConfig.getMapSeaFloor())) {
        // A player without light gets intensity 2 and keeps its colour. One with light keeps its
        // intensity, and a colour of 0 or above 215 becomes 215.
        if (light.intensity == 0)
            light.intensity = 2;
        else if (light.color == 0 || light.color > 215)
            light.color = 215;
    }
    // The source sits in the middle of the sprite, 16 pixels in for a 32-pixel one, and moves with
    // the step. At intensity 0 the attached effects and paperdolls still add their lights below.
    if (light.intensity > 0) {
        const int half = spriteSize() / 2;
        lightView->addLightSource(dest + scaled(m_walkOffset + Point(half, half), scale), light, 1.f);
    }
    drawAttachedLights(dest + scaled(m_walkOffset, scale), lightView);
    m_paperdolls.drawLight(dest, isMounted(), lightView);
}

void Creature::drawInWidget(const Rect& dest, uint8_t size, bool center)
{
    ThingType* type = getThingType();
    if (!canDraw() || !type)
        return;
    const int spriteSide = spriteSize();
    int exact = getExactSize();
    if (!g_gameConfig.isUseCropSizeForUIDraw())
        exact = std::max(exact, type->getRealSize());
    const int frame = 2 * spriteSide;
    // The picture is built in a square two sprites wide and fitted to the widget on release.
    // Everything drawn in between goes into it, including a second frame buffer that internalDraw
    // binds for some shaders.
    g_drawPool.bindFrameBuffer(Size(frame, frame));
    // Centred, the offset comes to half the exact size: with 32-pixel sprites an exact size of 40
    // gives (64 - 40) / 2 - 32 + 40 = 20.
    const int offset = center ? (frame - exact) / 2 - spriteSide + exact : spriteSide;
    const Point point = Point(getDisplacementX(), getDisplacementY()) + Point(offset, offset);
    internalDraw(point, Color::white);
    if (isMarked())
        internalDraw(point, getMarkedColor());
    else if (isHighlighted())
        internalDraw(point, getHighlightColor());
    // A size of 0 fills dest; another value gives a square of that side at its top left corner.
    g_drawPool.releaseFrameBuffer(size != 0 ? Rect(dest.x(), dest.y(), size, size) : dest);
}

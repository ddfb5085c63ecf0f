/*
 * Builds, clones and draws decorations whose look is either a thing type or a loaded image. Data
 * flows from a template through clone(), which loads the image and restarts the timers, into
 * draw(), which picks the phase, counts loops, applies pulse, fade, offset, movement and bounce,
 * and then passes on to the children. One animation timer drives both the look's phases and the
 * slide started by move(), so restarting it affects both. drawLight() reuses draw() with drawing
 * turned off and walks the children itself.
 */
#include "world/attachedeffect.h"

#include <algorithm>
#include <cmath>

#include "core/logger.h"
#include "features/gameconfig.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "things/lightreceiver.h"
#include "things/thingtypemanager.h"
#include "world/decorationphase.h"
#include "world/luafieldcopy.h"

namespace {

// Id 0 means no thing, so it is refused. The category is tested first because it selects the list
// whose size bounds the id: a list of 100 entries admits ids 1 to 99.
bool isListedThing(uint16_t thingId, int category)
{
    return category < ThingLastCategory && thingId != 0 && thingId < g_things.getThingTypes(category).size();
}

} // namespace

int AttachedEffect::Wave::value(float scale) const
{
    const int h = static_cast<int>(height * scale);
    const int m = static_cast<int>(minimum * scale);
    const int period = static_cast<int>(2 * height * scale);
    // A pool scaled so small that the wave has no period rests at its minimum.
    if (period == 0)
        return m;
    // A larger speed makes the wave slower, as it divides the elapsed ticks: at 200, two ticks
    // advance t by one. Speed must not be 0 here, which draw() ensures by asking isActive() first.
    const auto t = static_cast<int64_t>(timer.ticksElapsed() / (speed / 100.0));
    // A triangle wave. With minimum 10, height 20 and scale 1 the period is 40: t = 0 gives 10, t
    // = 20 gives 30, t = 30 gives 20, and t = 40 starts again at 10.
    return static_cast<int>(h - std::abs(h - static_cast<int>(t % period)) + m);
}

AttachedEffectPtr AttachedEffect::create(uint16_t thingId, ThingCategory category)
{
    if (!isListedThing(thingId, category)) {
        g_logger.error("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.", thingId,
                       static_cast<int>(category));
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_thingId = thingId;
    effect->m_category = category;
    return effect;
}

// Copies field by field into a fresh object, so a field added to the class must be added here too,
// or clones silently get its default.
AttachedEffectPtr AttachedEffect::clone()
{
    auto copy = std::make_shared<AttachedEffect>();
    copyLuaFields(*this, *copy);
    copy->m_loop = m_loop;
    copy->m_speed = m_speed;
    copy->m_opacity = m_opacity;
    copy->m_lastPhase = m_lastPhase;
    copy->m_drawOrder = m_drawOrder;
    copy->m_id = m_id;
    copy->m_duration = m_duration;
    copy->m_hideOwner = m_hideOwner;
    copy->m_transform = m_transform;
    copy->m_canDrawOnUI = m_canDrawOnUI;
    copy->m_disableWalkAnimation = m_disableWalkAnimation;
    copy->m_permanent = m_permanent;
    copy->m_smooth = m_smooth;
    copy->m_followOwner = m_followOwner;
    copy->m_light = m_light;
    copy->m_thingId = m_thingId;
    copy->m_category = m_category;
    copy->m_size = m_size;
    copy->m_direction = m_direction;
    copy->m_dirOffsets = m_dirOffsets;
    copy->m_texturePath = m_texturePath;
    copy->m_bounce = m_bounce;
    copy->m_pulse = m_pulse;
    copy->m_fade = m_fade;
    copy->m_shader = m_shader;
    copy->m_name = m_name;
    copy->m_children = m_children;
    copy->m_moveOffset = m_moveOffset;
    // Every clone runs its own animation from the start.
    copy->m_textureFrame = 0;
    copy->m_animationTimer.restart();
    // The waves were copied together with their timers, so each timer needs its own restart for
    // the clone to begin at the wave's minimum.
    copy->m_bounce.timer.restart();
    copy->m_pulse.timer.restart();
    copy->m_fade.timer.restart();
    // Only here does an effect get its texture; one registered by image holds just the path until
    // it is cloned. The load may yield nothing, hence the check before the animation is restarted.
    if (!m_texturePath.empty()) {
        copy->m_texture = g_textures.getTexture(m_texturePath, m_smooth);
        if (copy->m_texture && copy->m_texture->isAnimatedTexture())
            std::static_pointer_cast<AnimatedTexture>(copy->m_texture)->restartAnimation();
    }
    return copy;
}

void AttachedEffect::setOnTop(bool onTop) { m_dirOffsets.setOnTop(onTop); }

void AttachedEffect::setOnTopByDir(Kvn::Direction direction, bool onTop)
{
    m_dirOffsets.setOnTop("AttachedEffect::setOnTopByDir", direction, onTop);
}

void AttachedEffect::setOffset(int16_t x, int16_t y) { m_dirOffsets.setOffset(x, y); }

void AttachedEffect::setDirOffset(Kvn::Direction direction, int8_t x, int8_t y, bool onTop)
{
    m_dirOffsets.set("AttachedEffect::setDirOffset", direction, x, y, onTop);
}

void AttachedEffect::setShader(const std::string& name) { m_shader = g_shaders.getShader(name); }

void AttachedEffect::setWave(Wave& wave, uint8_t minimum, uint8_t height, uint16_t speed)
{
    wave.minimum = minimum;
    wave.height = height;
    wave.speed = speed;
    wave.timer.restart();
}

// Stores the whole way in unscaled pixels; draw() covers it over m_duration. From x 100 to x 103
// with a sprite size of 32 gives 96. A change of floor has no effect on it.
void AttachedEffect::move(const Position& from, const Position& to)
{
    const int spriteSize = g_gameConfig.getSpriteSize();
    m_moveOffset = {(static_cast<int>(to.x) - static_cast<int>(from.x)) * spriteSize,
                    (static_cast<int>(to.y) - static_cast<int>(from.y)) * spriteSize};
    m_animationTimer.restart();
}

ThingType* AttachedEffect::getThingType() const
{
    return m_thingId == 0 ? nullptr : g_things.lookupThingType(m_thingId, m_category);
}

// Not a pure read: it can advance m_textureFrame or restart the animation timer. A still image
// stays at frame 0, so its loops never count down.
int AttachedEffect::getCurrentAnimationPhase()
{
    if (m_texture) {
        if (m_texture->isAnimatedTexture())
            std::static_pointer_cast<AnimatedTexture>(m_texture)->get(m_textureFrame, m_animationTimer);
        return static_cast<int>(m_textureFrame);
    }
    ThingType* type = getThingType();
    return type ? getThingPhase(type) : 0;
}

int AttachedEffect::getThingPhase(ThingType* type)
{
    const float speed = m_speed / 100.f;
    // A phase from the type's animator wins over the category rules below.
    if (const auto phase = animatorPhase(*type, m_animationTimer, speed))
        return *phase;
    const int phases = type->getAnimationPhases();
    // Speed 0 has to leave here, because the tick length below is divided by it.
    if (phases <= 0 || m_speed == 0)
        return 0;
    if (m_category == ThingCategoryEffect) {
        // With 100 ticks per frame and speed 2.0 a phase lasts 50 ticks, so tick 120 is phase 2.
        // The floor of 1 keeps a very high speed from causing a division by zero.
        const int ticks = std::max(1, static_cast<int>(g_gameConfig.getEffectTicksPerFrame() / speed));
        const int phase = static_cast<int>(std::min<int64_t>(phases - 1, m_animationTimer.ticksElapsed() / ticks));
        // The call that reaches the last phase restarts the timer, so counting begins again at
        // phase 0 for the calls after it.
        if (phase == phases - 1)
            m_animationTimer.restart();
        return phase;
    }
    if (m_category == ThingCategoryCreature && type->isAnimateAlways())
        return clockCyclePhase(phases, speed);
    return 0;
}

void AttachedEffect::draw(const Point& dest, bool isOnTop, LightReceiver* lightView, bool drawThings)
{
    if (m_transform)
        return;
    ThingType* type = getThingType();
    const auto drawChildren = [&] {
        for (const auto& child : m_children)
            child->draw(dest, isOnTop, lightView, true);
    };
    // An effect with no look of its own still serves as a holder for its children. Past this point
    // type is non-null whenever there is no texture.
    if (!m_texture && !type) {
        if (drawThings)
            drawChildren();
        return;
    }
    const DirOffset& offset = m_dirOffsets.at(m_direction);
    // The owner draws once for each layer and only the matching pass goes on. Returning here also
    // skips the children, so they appear only in their parent's layer, and only if their own layer
    // is the same.
    if (offset.onTop != isOnTop)
        return;
    if (!m_canDrawOnUI && g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND)
        return;

    const int phase = getCurrentAnimationPhase();
    // A loop ends when the phase comes back to 0. With m_loop at 2, the first return leaves 1 and
    // the second leaves 0, and that frame is not drawn. Remembering the last phase keeps repeated
    // calls within one phase from counting twice.
    if (m_loop >= 0 && phase != m_lastPhase) {
        m_lastPhase = static_cast<uint8_t>(phase);
        if (phase == 0 && --m_loop == 0)
            return;
    }
    // Outside a recording the phases and loops still run; nothing is drawn.
    if (!g_drawPool.isPreDrawing())
        return;
    if (!m_texture && (type->isNull() || type->getAnimationPhases() == 0))
        return;

    const float previousScale = g_drawPool.getScaleFactor();
    if (drawThings) {
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            g_drawPool.setOpacity(m_opacity / 100.f, true);
        // The pulse adds to the pool's scale: at scale 1 a wave value of 30 gives 1.3. It must
        // come before scale is read below, so that offsets and size grow with it.
        if (m_pulse.isActive())
            g_drawPool.setScaleFactor(previousScale + m_pulse.value(previousScale) / 100.f);
        if (m_fade.isActive())
            g_drawPool.setOpacity(std::clamp(m_fade.value(previousScale) / 100.f, 0.f, 1.f));
    }
    const float scale = g_drawPool.getScaleFactor();
    // Offsets are subtracted, so positive values shift the look left and up.
    Point point = dest - Point(static_cast<int>(offset.x * scale), static_cast<int>(offset.y * scale));
    if (m_moveOffset.x != 0 || m_moveOffset.y != 0) {
        // Without a duration the effect stands at its target at once. Halfway through, an offset
        // of 64 gives 32 pixels, or 64 at scale 2.
        const float progress = m_duration == 0
            ? 1.f
            : std::min(1.f, static_cast<float>(m_animationTimer.ticksElapsed()) / m_duration);
        point += Point(static_cast<int>(static_cast<int>(m_moveOffset.x * progress) * scale),
                       static_cast<int>(static_cast<int>(m_moveOffset.y * progress) * scale));
    }
    if (m_bounce.isActive()) {
        const int bounce = m_bounce.value(scale);
        point -= Point(bounce, bounce);
    }
    // The light sits at dest, not at the shifted point, so offsets, movement and bounce don't
    // displace it.
    if (lightView && m_light.intensity > 0)
        lightView->addLightSource(dest, m_light, 1.0f);

    const uint8_t previousOrder = g_drawPool.getCurrentPool()->getDrawOrder();
    if (g_drawPool.getCurrentType() == DrawPoolType::MAP)
        g_drawPool.setDrawOrder(m_drawOrder);
    if (!m_texture) {
        type->draw(point, 0, m_direction, 0, 0, phase, Color::white, drawThings, lightView);
    } else if (drawThings) {
        const Size size = m_size == Size(-1, -1) ? m_texture->getSize() : m_size;
        TexturePtr texture = m_texture;
        if (texture->isAnimatedTexture()) {
            if (auto frame = std::static_pointer_cast<AnimatedTexture>(texture)->get(m_textureFrame, m_animationTimer))
                texture = frame;
        }
        g_drawPool.addTexturedRect(
            Rect(point, Size(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale))), texture,
            Color::white);
    }
    g_drawPool.setDrawOrder(previousOrder);
    if (!drawThings)
        return;
    // The pool's scale and opacity outlive this call, so they are put back before the children
    // draw; otherwise a child would inherit its parent's pulse and fade.
    if (m_pulse.isActive())
        g_drawPool.setScaleFactor(previousScale);
    if (m_fade.isActive())
        g_drawPool.setOpacity(1.f);
    drawChildren();
}

// Passing the effect's own layer makes the layer test in draw() succeed. draw() doesn't reach the
// children when drawThings is false, so they are visited here, each with its own layer.
void AttachedEffect::drawLight(const Point& dest, LightReceiver* lightView)
{
    if (!lightView)
        return;
    draw(dest, m_dirOffsets.at(m_direction).onTop, lightView, false);
    for (const auto& child : m_children)
        child->drawLight(dest, lightView);
}

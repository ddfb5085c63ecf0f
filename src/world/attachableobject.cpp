/*
 * Keeps the effects, particle effects and widgets attached to an owner, in lists made on the first
 * attachment. An attached effect is listed at once while its onAttach event is posted for a later
 * turn; all effect removals end in onDetachEffect(), which keeps the hidden count right. Widgets
 * are also entered in a global record, and destroying one leads back into detachWidget(). Posted
 * and timed tasks hold the owner, so attaching an effect or a widget needs an owner that a shared
 * pointer holds.
 */
#include "world/attachableobject.h"

#include <algorithm>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particleeffect.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particlemanager.h"
#include "lua/luacalls.h"
#include "ui/uiwidget.h"
#include "world/attachedeffect.h"
#include "world/attachedwidgetrecord.h"
#include "world/lookrevision.h"

namespace {

// One key for adding and removing the callback; every detach path must use the same one.
constexpr const char* WidgetDestroyCallback = "attached-widget-destroy";

template<typename T>
const std::vector<T>& emptyList()
{
    // The getters return references, so an owner without data needs a list that outlives the call.
    static const std::vector<T> empty;
    return empty;
}

} // namespace

AttachableObject::~AttachableObject()
{
    // The derived hooks are gone by now: only the base's run, and no Lua
    // event is raised for an owner that is dying.
    if (!m_data)
        return;
    // The events must stay off here: they pass asLuaObject(), which is pure virtual at this level
    // and cannot be called from this destructor.
    clearAttachedEffects(true);
    clearAttachedParticlesEffect();
    detachAllWidgets(false);
    m_data.reset();
}

AttachableObject::Data& AttachableObject::data()
{
    if (!m_data) {
        m_data = std::make_shared<Data>();
        LookRevision::count();
    }
    return *m_data;
}

AttachableObjectPtr AttachableObject::sharedSelf(const char* operation)
{
    // Locking the weak pointer gives null for an unowned object, where shared_from_this() would
    // throw.
    auto self = std::static_pointer_cast<AttachableObject>(weak_from_this().lock());
    if (!self)
        g_logger.error("AttachableObject::{}: the owner is not held by a shared pointer, nothing attached.", operation);
    return self;
}

void AttachableObject::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    const auto self = sharedSelf("attachEffect");
    if (!self)
        return;

    // The hook runs before the effect is listed, so it still sees the list without it.
    onEffectAttaching(effect);
    if (effect->isHidingOwner())
        ++m_ownerHiddenCount;
    // The task keeps owner and effect alive until the time is up. If the effect was detached
    // earlier, detachEffect() finds nothing and returns false.
    if (effect->getDuration() > 0)
        g_dispatcher.scheduleEvent([self, effect] { self->detachEffect(effect); }, effect->getDuration());
    data().effects.push_back(effect);
    g_dispatcher.post([self, effect] {
        self->onEffectAttached(effect);
        effect->callLuaField("onAttach", self->asLuaObject());
    });
}

void AttachableObject::onDetachEffect(const AttachedEffectPtr& effect, bool raiseEvent)
{
    // The count is an unsigned byte: taking one from 0 would wrap to 255 and leave the owner
    // hidden.
    if (effect->isHidingOwner() && m_ownerHiddenCount > 0)
        --m_ownerHiddenCount;
    onEffectDetaching(effect);
    if (raiseEvent)
        effect->callLuaField("onDetach", asLuaObject());
}

bool AttachableObject::detachEffect(const AttachedEffectPtr& effect)
{
    if (!m_data || !effect)
        return false;
    auto& effects = m_data->effects;
    const auto it = std::find(effects.begin(), effects.end(), effect);
    if (it == effects.end())
        return false;
    // The hooks may change the list: hold the entry while they run.
    const AttachedEffectPtr entry = *it;
    // The place is remembered so that, with an undisturbed list, just this entry goes, even if the
    // same effect is listed twice. If the hook removed an earlier entry, say index 2 became 1, the
    // check fails and the effect is erased by value.
    const auto index = it - effects.begin();
    onDetachEffect(entry, true);
    if (index < static_cast<ptrdiff_t>(effects.size()) && effects[index] == entry)
        effects.erase(effects.begin() + index);
    else
        std::erase(effects, entry);
    return true;
}

bool AttachableObject::detachEffectById(uint16_t id)
{
    const auto effect = getAttachedEffectById(id);
    return effect && detachEffect(effect);
}

AttachedEffectPtr AttachableObject::getAttachedEffectById(uint16_t id) const
{
    if (!m_data)
        return nullptr;
    for (const auto& effect : m_data->effects) {
        if (effect->getId() == id)
            return effect;
    }
    return nullptr;
}

const std::vector<AttachedEffectPtr>& AttachableObject::getAttachedEffects() const
{
    return m_data ? m_data->effects : emptyList<AttachedEffectPtr>();
}

void AttachableObject::clearAttachedEffects(bool ignoreLuaEvent)
{
    if (!m_data)
        return;
    // The list is emptied before the hooks run, so they may change it freely, and an effect
    // attached by a hook is not swept away with the old ones.
    const auto effects = std::move(m_data->effects);
    m_data->effects.clear();
    for (const auto& effect : effects)
        onDetachEffect(effect, !ignoreLuaEvent);
}

void AttachableObject::clearTemporaryAttachedEffects()
{
    if (!m_data)
        return;
    std::vector<AttachedEffectPtr> temporary;
    // Removal and hooks are separate passes, as a hook that changed the list during erase_if would
    // break its walk.
    std::erase_if(m_data->effects, [&](const AttachedEffectPtr& effect) {
        if (effect->isPermanent())
            return false;
        temporary.push_back(effect);
        return true;
    });
    for (const auto& effect : temporary)
        onDetachEffect(effect, true);
}

void AttachableObject::attachParticleEffect(const std::string& name)
{
    // When no effect is created, data() is not called either, so the owner gains no empty lists.
    if (auto effect = g_particles.createEffect(name))
        data().particles.push_back(std::move(effect));
}

bool AttachableObject::detachParticleEffectByName(const std::string& name)
{
    if (!m_data)
        return false;
    auto& particles = m_data->particles;
    const auto it = std::find_if(particles.begin(), particles.end(), [&](const ParticleEffectPtr& effect) {
        // Effects without a type are passed over; of several with the same name only the first is
        // removed.
        return effect->getEffectType() && effect->getEffectType()->getName() == name;
    });
    if (it == particles.end())
        return false;
    particles.erase(it);
    return true;
}

void AttachableObject::clearAttachedParticlesEffect()
{
    if (m_data)
        m_data->particles.clear();
}

const std::vector<ParticleEffectPtr>& AttachableObject::getAttachedParticleEffects() const
{
    return m_data ? m_data->particles : emptyList<ParticleEffectPtr>();
}

void AttachableObject::attachWidget(const UIWidgetPtr& widget)
{
    // Attaching a widget this owner already holds does nothing; one recorded for another owner is
    // refused below with an error.
    if (!widget || holdsAttachedWidget(widget))
        return;
    if (g_attachedWidgets.isWidgetRecorded(widget)) {
        g_logger.error("Failed to attach widget {}, this widget is already attached to map.", widget->getId());
        return;
    }
    const auto self = sharedSelf("attachWidget");
    if (!self)
        return;

    widget->setDraggable(false);
    if (const auto panel = g_attachedWidgets.getPanel())
        widget->setParent(panel);
    // Listed and recorded before the event, so an onAttached handler already finds the widget on
    // its owner.
    data().widgets.push_back(widget);
    g_attachedWidgets.attachWidgetRecord(widget, self);
    widget->callLuaField("onAttached", asLuaObject());
    // The destructor removes the callback, so the plain owner never dangles.
    widget->addOnDestroyCallback(WidgetDestroyCallback, [this, weak = std::weak_ptr<UIWidget>(widget)] {
        // The callback is kept by the widget itself, so it holds the widget weakly; a strong
        // pointer would keep the widget alive through its own callback.
        if (const auto destroyed = weak.lock())
            detachWidget(destroyed);
    });
}

bool AttachableObject::detachWidget(const UIWidgetPtr& widget)
{
    if (!m_data || !widget || !holdsAttachedWidget(widget))
        return false;
    // The argument may refer to the very element erased below; the copy keeps the widget alive to
    // the end.
    const UIWidgetPtr held = widget;
    // Removed before the event, so a handler that destroys the widget does not come back in here
    // through the callback.
    held->removeOnDestroyCallback(WidgetDestroyCallback);
    held->callLuaField("onDetached", asLuaObject());
    g_attachedWidgets.detachWidgetRecord(held);
    std::erase(m_data->widgets, held);
    return true;
}

bool AttachableObject::detachWidgetById(const std::string& id)
{
    const auto widget = getAttachedWidgetById(id);
    if (!widget)
        return false;
    // The widget leaves the list before onDetached is raised, while detachWidget() raises the
    // event first; a handler that looks at the list sees the difference.
    std::erase(m_data->widgets, widget);
    g_attachedWidgets.detachWidgetRecord(widget);
    widget->removeOnDestroyCallback(WidgetDestroyCallback);
    widget->callLuaField("onDetached", asLuaObject());
    return true;
}

UIWidgetPtr AttachableObject::getAttachedWidgetById(const std::string& id) const
{
    if (!m_data)
        return nullptr;
    for (const auto& widget : m_data->widgets) {
        if (widget->getId() == id)
            return widget;
    }
    return nullptr;
}

const std::vector<UIWidgetPtr>& AttachableObject::getAttachedWidgets() const
{
    return m_data ? m_data->widgets : emptyList<UIWidgetPtr>();
}

void AttachableObject::detachAllWidgets(bool raiseEvents)
{
    if (!m_data || m_data->widgets.empty())
        return;
    // Taken out first, as with the effects: handlers see an empty list, and a widget attached by
    // one of them stays.
    const auto widgets = std::move(m_data->widgets);
    m_data->widgets.clear();
    for (const auto& widget : widgets) {
        g_attachedWidgets.detachWidgetRecord(widget);
        widget->removeOnDestroyCallback(WidgetDestroyCallback);
        if (raiseEvents)
            widget->callLuaField("onDetached", asLuaObject());
    }
}

bool AttachableObject::holdsAttachedWidget(const UIWidgetPtr& widget) const
{
    return m_data && std::find(m_data->widgets.begin(), m_data->widgets.end(), widget) != m_data->widgets.end();
}

void AttachableObject::drawEffectsOf(const Data& data, const Point& dest, const Point& followDest,
                                     LightReceiver* lightView, bool isOnTop)
{
    for (const auto& effect : data.effects) {
        effect->draw(effect->isFollowingOwner() ? followDest : dest, isOnTop, lightView);
        // A finished effect may be drawn again before the posted task runs, which posts another;
        // the later ones find nothing to detach.
        if (effect->getLoop() == 0) {
            // Never while the list is walked: a later turn detaches it.
            if (const auto self = std::static_pointer_cast<AttachableObject>(weak_from_this().lock()))
                g_dispatcher.post([self, effect] { self->detachEffect(effect); });
        }
    }
}

void AttachableObject::drawLightsOf(const Data& data, const Point& dest, LightReceiver* lightView)
{
    for (const auto& effect : data.effects)
        effect->drawLight(dest, lightView);
}

void AttachableObject::drawParticlesOf(const Data& data, const Point& dest)
{
    if (data.particles.empty())
        return;
    // Particles are rendered relative to their owner, so the origin is moved to `dest` and
    // restored afterwards; push and pop must stay paired.
    g_drawPool.pushTransformMatrix();
    g_drawPool.translate(dest.x, dest.y);
    for (const auto& effect : data.particles)
        effect->render();
    g_drawPool.popTransformMatrix();
}

void AttachableObject::copyAttachmentsFrom(const AttachableObject& other)
{
    if (!other.m_data)
        return;
    // The lists are copied but their entries are shared pointers, so both owners refer to the same
    // effects and widgets. No hooks or events run, which is why the hidden count is copied by
    // hand.
    m_data = std::make_shared<Data>(*other.m_data);
    LookRevision::count();
    m_ownerHiddenCount = other.m_ownerHiddenCount;
}

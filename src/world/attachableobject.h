#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/declarations.h"
#include "lua/luaobject.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"
#include "world/declarations.h"

class LightReceiver;

// The base of every thing and tile: the effects, particle effects and
// widgets attached to it, the rules for attaching and detaching them, and
// the number of attached effects that hide their owner. Objects without
// attachments carry only an empty pointer and a byte.
class AttachableObject : public LuaObject
{
public:
    AttachableObject() = default;
    ~AttachableObject() override;

    virtual LuaObjectPtr asLuaObject() = 0;
    virtual bool isTile() { return false; }
    virtual bool isThing() { return false; }
    virtual void onEffectAttaching(const AttachedEffectPtr&) {}
    virtual void onEffectAttached(const AttachedEffectPtr&) {}
    virtual void onEffectDetaching(const AttachedEffectPtr&) {}

    void attachEffect(const AttachedEffectPtr& effect);
    bool detachEffect(const AttachedEffectPtr& effect);
    bool detachEffectById(uint16_t id);
    AttachedEffectPtr getAttachedEffectById(uint16_t id) const;
    const std::vector<AttachedEffectPtr>& getAttachedEffects() const;
    void clearAttachedEffects(bool ignoreLuaEvent = false);
    void clearTemporaryAttachedEffects();
    bool hasAttachedEffects() const { return m_data && !m_data->effects.empty(); }
    // Effects, particles or widgets were attached once (they may be gone).
    bool hasAttachments() const { return m_data != nullptr; }
    bool isOwnerHidden() const { return m_ownerHiddenCount > 0; }
    uint8_t getOwnerHiddenCount() const { return m_ownerHiddenCount; }

    void attachParticleEffect(const std::string& name);
    bool detachParticleEffectByName(const std::string& name);
    void clearAttachedParticlesEffect();
    const std::vector<ParticleEffectPtr>& getAttachedParticleEffects() const;

    void attachWidget(const UIWidgetPtr& widget);
    bool detachWidget(const UIWidgetPtr& widget);
    bool detachWidgetById(const std::string& id);
    UIWidgetPtr getAttachedWidgetById(const std::string& id) const;
    const std::vector<UIWidgetPtr>& getAttachedWidgets() const;
    void detachAllWidgets(bool raiseEvents);
    bool holdsAttachedWidget(const UIWidgetPtr& widget) const;

    // Inline, as most objects have no attachments to draw.
    void drawAttachedEffect(const Point& dest, const Point& followDest, LightReceiver* lightView, bool isOnTop)
    {
        if (m_data)
            drawEffectsOf(*m_data, dest, followDest, lightView, isOnTop);
    }
    void drawAttachedLights(const Point& dest, LightReceiver* lightView)
    {
        if (m_data)
            drawLightsOf(*m_data, dest, lightView);
    }
    void drawAttachedParticles(const Point& dest)
    {
        if (m_data)
            drawParticlesOf(*m_data, dest);
    }

protected:
    // A copy of another object's attachments, for clones.
    void copyAttachmentsFrom(const AttachableObject& other);

private:
    struct Data
    {
        std::vector<AttachedEffectPtr> effects;
        std::vector<ParticleEffectPtr> particles;
        std::vector<UIWidgetPtr> widgets;
    };

    Data& data();
    void drawEffectsOf(const Data& data, const Point& dest, const Point& followDest, LightReceiver* lightView,
                       bool isOnTop);
    void drawLightsOf(const Data& data, const Point& dest, LightReceiver* lightView);
    static void drawParticlesOf(const Data& data, const Point& dest);
    // The owner as a shared pointer; logs and answers none for an object no
    // shared pointer holds.
    AttachableObjectPtr sharedSelf(const char* operation);
    void onDetachEffect(const AttachedEffectPtr& effect, bool raiseEvent);

    std::shared_ptr<Data> m_data;
    uint8_t m_ownerHiddenCount{0};
};

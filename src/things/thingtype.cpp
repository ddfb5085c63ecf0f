/*
 * Works out the answers about a type that take more than reading one field, and changes its flags
 * through setFlagBit, which also moves the revision that caches compare.
 */
#include "things/thingtype.h"

#include "features/gameconfig.h"
#include "things/framephaseanimation.h"

ThingType::ThingType() { countChange(); }
ThingType::~ThingType() { countChange(); }

int ThingType::getAnimationPhases() const
{
    return m_movingAnimator ? m_movingAnimator->getPhaseCount() : m_animationPhases;
}

int ThingType::getIdleAnimationPhases() const
{
    if (m_idleAnimator)
        return m_idleAnimator->getPhaseCount();
    // The total covers both animators here: 11 phases with 8 moving leave 3 idle.
    if (m_movingAnimator)
        return std::max(0, m_animationPhases - m_movingAnimator->getPhaseCount());
    return 0;
}

int ThingType::getMeanPrice() const
{
    switch (m_id) {
        case 3031: return 1;
        case 3035: return 100;
        case 3043: return 10000;
        default: break;
    }
    if (m_npcSaleData.empty())
        return 0;
    // Summed in 64 bits so that many large prices do not wrap; the mean drops its fraction, so 10
    // and 15 give 12.
    uint64_t sum = 0;
    for (const NPCData& data : m_npcSaleData)
        sum += data.buyPrice;
    return static_cast<int>(sum / m_npcSaleData.size());
}

bool ThingType::hasAttribute(int attr) const
{
    const uint64_t flag = thingAttrToFlag(attr);
    return flag != 0 && (m_flags & flag) != 0;
}

void ThingType::setFlagBit(int bit, bool on)
{
    const uint64_t flag = uint64_t{1} << bit;
    m_flags = on ? m_flags | flag : m_flags & ~flag;
    countChange();
}

void ThingType::setPathable(bool pathable)
{
    // Bit 16 means not pathable, hence the negation.
    setFlagBit(16, !pathable);
}

bool ThingType::isTall(bool useRealSize) const
{
    return useRealSize ? m_realSize > g_gameConfig.getSpriteSize() : m_size.height() > 1;
}

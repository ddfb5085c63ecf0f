/*
 * Fills the lists of thing types from a definition file and answers lookups by id, category and
 * attribute. init comes first, because loadDat puts the null type made there into every slot
 * before it reads definitions. loadKzml then changes settings in place on types that are already
 * loaded. Lookups by id check the lists' bounds, log a bad id and fall back to the null type or
 * nullptr, whereas asking for the whole list of a bad category throws.
 */
#include "things/thingtypemanager.h"

#include "core/global.h"
#include "core/logger.h"
#include "kzml/kzml.h"
#include "lua/luacalls.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "stdext/cast.h"
#include "stdext/exception.h"

namespace {
Global<ThingTypeManager> s_things;
}
ThingTypeManager& g_things = s_things.object;

void ThingTypeManager::init()
{
    m_nullThingType = ThingType::create();
    // Each list starts with slot 0 alone, so id 0 is held and gives the null type even before a
    // load.
    for (auto& list : m_thingTypes)
        list.assign(1, m_nullThingType);
}

void ThingTypeManager::terminate()
{
    for (auto& list : m_thingTypes)
        list.clear();
    // From here getThingType has only an empty pointer to fall back on, until init runs again.
    m_nullThingType.reset();
    // Nothing stays loaded: a later login carries no signature of these.
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
}

// The file starts with a 32-bit signature and one 16-bit count per category, followed by the
// definitions in category order. The loaded flag is set only after the last definition, so it
// stays false after any failure.
bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    file = ResourceManager::guessFilePath(file, "dat");
    try {
        const FileStreamPtr stream = g_resources.openFile(file);
        stream->cache();
        m_datSignature = stream->getU32();
        // The revision is the low 16 bits of the signature: 0x12345678 gives 0x5678.
        m_contentRevision = static_cast<uint16_t>(m_datSignature);

        std::array<uint16_t, ThingLastCategory> counts{};
        for (int category = 0; category < ThingLastCategory; ++category) {
            // The count is the highest id, not a number of definitions: 500 makes 501 slots, 0 to
            // 500. For items only 100 to 500 are then read, and the lower slots keep the null
            // type.
            counts[category] = stream->getU16();
            m_thingTypes[category].assign(counts[category] + size_t{1}, m_nullThingType);
        }
        for (int category = 0; category < ThingLastCategory; ++category) {
            // The index is wider than 16 bits: with a count of 65535 a uint16_t would wrap to 0
            // and the loop would never end.
            for (uint32_t id = firstId(category); id <= counts[category]; ++id) {
                const ThingTypePtr type = ThingType::create();
                type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), *stream);
                // Stored only once fully read, so a definition that throws leaves the null type in
                // its slot.
                m_thingTypes[category][id] = type;
            }
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
    m_datLoaded = true;
    // Called after the flag is set, so a script sees the file as loaded.
    g_lua.callGlobalField("g_things", "onLoadDat", file);
    return true;
}

bool ThingTypeManager::loadKzml(const std::string& file)
{
    const std::string path = ResourceManager::guessFilePath(file, "kzml");
    try {
        const KZMLDocumentPtr doc = KZMLDocument::parse(path);
        for (const KZMLNodePtr& categoryNode : doc->children()) {
            // The order must match ThingCategory, since the position of a tag is used as the
            // category number.
            static constexpr std::array<std::string_view, ThingLastCategory> Tags{"items", "creatures", "effects", "missiles"};
            const auto found = std::find(Tags.begin(), Tags.end(), categoryNode->tag());
            if (found == Tags.end())
                throw KZMLException(categoryNode, "not a valid thing category");
            const int category = static_cast<int>(found - Tags.begin());
            for (const KZMLNodePtr& thingNode : categoryNode->children()) {
                const auto id = stdext::unsafe_cast<uint16_t>(thingNode->tag());
                const ThingTypePtr& type = getThingType(id, category);
                // Ids without a definition share one null type; applying settings to it would
                // change all of them at once.
                if (type->isNull())
                    throw KZMLException(thingNode, "thing not found");
                type->unserializeKzml(thingNode);
            }
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat kzml '{}': {}'", path, e.what());
        return false;
    }
    return true;
}

bool ThingTypeManager::holds(uint16_t id, int category) const
{
    if (category >= 0 && category < ThingLastCategory && id < m_thingTypes[category].size())
        return true;
    g_logger.error("invalid thing type client id {} in category {}", id, category);
    return false;
}

// The reference points into the list or at the null member, so a caller that outlives a reload
// must copy it.
const ThingTypePtr& ThingTypeManager::getThingType(uint16_t id, int category) const
{
    return holds(id, category) ? m_thingTypes[category][id] : m_nullThingType;
}

// nullptr means the id is outside the list. An id inside it without a definition still gives the
// null type, so callers need to check isNull as well.
ThingType* ThingTypeManager::lookupThingType(uint16_t id, int category) const
{
    return holds(id, category) ? m_thingTypes[category][id].get() : nullptr;
}

const std::vector<ThingTypePtr>& ThingTypeManager::getThingTypes(int category) const
{
    // A reference must be returned and there is no list to refer to, hence the exception.
    if (category < 0 || category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", category);
    return m_thingTypes[category];
}

std::vector<ThingTypePtr> ThingTypeManager::findThingTypeByAttr(int attr, int category) const
{
    std::vector<ThingTypePtr> found;
    const uint64_t flag = thingAttrToFlag(attr);
    // An attribute without a bit can match nothing. This returns before the category is checked,
    // so a bad category does not throw here.
    if (flag == 0)
        return found;
    for (const ThingTypePtr& type : getThingTypes(category)) {
        if (type->getFlags() & flag)
            found.push_back(type);
    }
    return found;
}

// Counts slots, including slot 0 and undefined ids: the highest id plus one, or 0 for a bad
// category.
size_t ThingTypeManager::countThingTypes(int category) const
{
    return category >= 0 && category < ThingLastCategory ? m_thingTypes[category].size() : 0;
}

void ThingTypeManager::releaseIdleTextures(int category, size_t index, int64_t idleMillis) const
{
    // Unlike holds, this ignores a bad index silently: a list may have shrunk since the sweep took
    // its count.
    if (category >= 0 && category < ThingLastCategory && index < m_thingTypes[category].size())
        m_thingTypes[category][index]->releaseTexturesIfIdle(idleMillis);
}

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "things/thingtype.h"

// Owns every thing type of the running client, one list per category
// indexed by client id; every id without a definition holds the one null
// type.
class ThingTypeManager
{
public:
    static constexpr uint16_t FirstItemId = 100;

    void init();
    void terminate();

    // Legacy definition file; true once the whole file is read.
    bool loadDat(std::string file);
    // A thing list applied over loaded types.
    bool loadKzml(const std::string& file);
    // The appearance catalogue of an asset folder, `path` being the prefix
    // of its file names (see appearancecatalogue.cpp). With the legacy
    // assets feature only the flags of "<path>.dat" are laid over the
    // loaded items. False, logged, on failure.
    bool loadAppearances(const std::string& path);
    // The asset folder's identifier that a login sends; "appearancesHash"
    // when the last catalogue load found none, empty before any.
    const std::string& getAssetHash() const { return m_assetHash; }

    const ThingTypePtr& getThingType(uint16_t id, int category) const;
    ThingType* lookupThingType(uint16_t id, int category) const;
    const std::vector<ThingTypePtr>& getThingTypes(int category) const;
    std::vector<ThingTypePtr> findThingTypeByAttr(int attr, int category) const;
    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }

    // Number of types of a category and the idle-texture release of one of
    // them, for the periodic sweep.
    size_t countThingTypes(int category) const;
    void releaseIdleTextures(int category, size_t index, int64_t idleMillis) const;

private:
    static uint16_t firstId(int category) { return category == ThingCategoryItem ? FirstItemId : 1; }
    // Whether the category holds a type at the id; an id it does not hold is logged.
    bool holds(uint16_t id, int category) const;
    void loadAssetHash(const std::string& path);
    void loadAppearanceFlags(const std::string& path);
    void loadAppearanceCatalogue(const std::string& path);

    std::array<std::vector<ThingTypePtr>, ThingLastCategory> m_thingTypes;
    ThingTypePtr m_nullThingType;
    std::string m_assetHash;
    bool m_datLoaded{false};
    uint32_t m_datSignature{0};
    uint16_t m_contentRevision{0};
};

extern ThingTypeManager& g_things;

// Reading one definition of a thing-definition file.
#include "things/thingtype.h"

#include "features/gamefeatures.h"
#include "resources/filestream.h"
#include "stdext/exception.h"
#include "things/datattributes.h"
#include "things/framephaseanimation.h"

#include <numeric>

#include <absl/container/inlined_vector.h>

namespace {

// Cap on the sprite ids of one type, counted over all its frame groups together.
constexpr size_t MaxSpritesPerType = 4096;
// The 255th entry throws, so a definition whose end marker is lost cannot keep readAttributes
// looping through the rest of the file.
constexpr int MaxAttributeEntries = 255;

// Always takes two bytes; the feature only decides how they are read. The bytes of 0xFFF8 give -8
// when signed and 65528 when not.
int readDisplacementValue(FileStream& stream)
{
    const uint16_t value = stream.getU16();
    return g_gameFeatures.getFeature(GameFeatures::FeatureSignedDisplacement) ? static_cast<int16_t>(value) : value;
}

} // namespace

// The stream must stand at the start of a definition. Definitions carry no length, so the two
// readers must consume exactly their own bytes or the next type is read from the wrong place.
void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream)
{
    m_null = false;
    // Id and category are set before any reading: the error in readAttributes reports both, and
    // readFrameGroups chooses its layout by category.
    m_id = clientId;
    m_category = category;
    readAttributes(stream);
    readFrameGroups(stream);
}

// Reads one-byte codes up to the end marker. Each code is remapped for the client version, its bit
// is added to the flag word, and its payload is read at once because it follows the code directly.
void ThingType::readAttributes(FileStream& stream)
{
    const uint16_t version = g_gameFeatures.getClientVersion();
    int count = 0;
    int lastAttr = 0;
    for (;;) {
        const int code = stream.getU8();
        // The end marker is compared as read from the file, before remapping.
        if (code == ThingLastAttr)
            return;
        lastAttr = remapDatAttribute(code, version);
        // An attribute without a bit adds 0 here, yet its payload below is still read.
        m_flags |= thingAttrToFlag(lastAttr);
        readAttributePayload(lastAttr, stream);
        if (++count == MaxAttributeEntries)
            throw stdext::exception("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})", m_id,
                                    static_cast<int>(m_category), count, lastAttr);
    }
}

// Expects the remapped attribute number. Each case must read the payload in full, even where only
// part of it is kept.
void ThingType::readAttributePayload(int attr, FileStream& stream)
{
    switch (attr) {
        case ThingAttrGround:
            m_groundSpeed = stream.getU16();
            break;
        case ThingAttrWritable:
        case ThingAttrWritableOnce:
            m_maxTextLength = stream.getU16();
            break;
        case ThingAttrLight:
            // The file holds 16 bits and the field keeps the low 8; the stream still moves on by
            // two bytes. The other narrowed values here work the same way.
            m_light.intensity = static_cast<uint8_t>(stream.getU16());
            m_light.color = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrDisplacement:
            // Versions before 755 store no displacement values, so nothing is read and the fixed
            // offset applies.
            if (g_gameFeatures.getClientVersion() < 755) {
                m_displacement = Point(8, 8);
            } else {
                // x is read in its own statement because C++ leaves the evaluation order of
                // constructor arguments open, and the file has x before y.
                const int x = readDisplacementValue(stream);
                m_displacement = Point(x, readDisplacementValue(stream));
            }
            break;
        case ThingAttrElevation:
            m_elevation = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrMinimapColor:
            m_minimapColor = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrLensHelp:
            m_lensHelp = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrCloth:
            m_clothSlot = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrMarket:
            m_marketData.category = static_cast<uint8_t>(stream.getU16());
            m_marketData.tradeAs = stream.getU16();
            m_marketData.showAs = stream.getU16();
            // The name sits between the numbers in the file, so these reads must keep their order.
            m_marketData.name = stream.getString();
            m_marketData.restrictVocation = stream.getU16();
            m_marketData.requiredLevel = stream.getU16();
            break;
        case ThingAttrDefaultAction:
            m_defaultAction = static_cast<uint8_t>(stream.getU16());
            break;
        // The remaining attributes are plain flags without payload.
        default:
            break;
    }
}

// Reads the size, patterns, animation and sprite ids of each group. The ids of all groups go into
// one list, one group after another, and the phases are added up: an idle group of 1 phase and a
// moving one of 8 make 9.
void ThingType::readFrameGroups(FileStream& stream)
{
    const bool hasGroups = m_category == ThingCategoryCreature && g_gameFeatures.getFeature(GameFeatures::FeatureFrameGroups);
    const bool hasAnimator = g_gameFeatures.getFeature(GameFeatures::FeatureFrameAnimator);
    const bool wideSprites = g_gameFeatures.getFeature(GameFeatures::FeatureSpritesU32);
    const bool hasPatternZ = g_gameFeatures.getClientVersion() >= 755;

    m_animationPhases = 0;
    // Without the feature, and for categories other than creatures, the file has no group count:
    // one group of type 0 is read.
    const int groupCount = hasGroups ? stream.getU8() : 1;
    // Types have one or two groups: their records stay on the stack.
    absl::InlinedVector<Size, 2> groupSizes;
    absl::InlinedVector<size_t, 2> groupSpriteCounts;
    for (int group = 0; group < groupCount; ++group) {
        const int groupType = hasGroups ? stream.getU8() : 0;
        const int width = stream.getU8();
        const int height = stream.getU8();
        m_size = Size(width, height);
        // This byte exists only for types larger than one tile; the largest value over the groups
        // is kept.
        if (width > 1 || height > 1)
            m_realSize = std::max<uint8_t>(m_realSize, stream.getU8());
        // Layers and patterns are overwritten by each group, so those of the last group remain for
        // the whole type.
        m_layers = stream.getU8();
        m_numPatternX = stream.getU8();
        m_numPatternY = stream.getU8();
        m_numPatternZ = hasPatternZ ? stream.getU8() : 1;
        const int phases = stream.getU8();
        m_animationPhases = static_cast<uint8_t>(m_animationPhases + phases);

        if (phases > 1 && hasAnimator) {
            auto animator = std::make_unique<FramePhaseAnimation>();
            // The animator's data lies between the phase count and the sprite ids, so it is read
            // here even for a group type whose animator is then dropped.
            animator->unserialize(phases, stream);
            if (groupType == 1)
                m_movingAnimator = std::move(animator);
            else if (groupType == 0)
                m_idleAnimator = std::move(animator);
        }

        // A 2x2 group with 1 layer, patterns 4, 1, 1 and 3 phases holds 4 * 4 * 3 = 48 ids.
        const size_t count = size_t(width) * height * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ * phases;
        // Checked before the list grows, so a bad count cannot cause a huge allocation.
        if (m_sprites.size() + count > MaxSpritesPerType)
            throw stdext::exception("a thing type has more than 4096 sprites");
        const size_t first = m_sprites.size();
        m_sprites.resize(first + count);
        for (size_t i = first; i < m_sprites.size(); ++i)
            m_sprites[i] = wideSprites ? stream.getU32() : stream.getU16();
        groupSizes.push_back(m_size);
        groupSpriteCounts.push_back(count);
    }

    if (groupSizes.size() > 1)
        regroupMixedSizes(groupSizes, groupSpriteCounts);
}

// Groups of different sizes share one grid of the largest size: a smaller
// group's frames are padded with empty sprites.
void ThingType::regroupMixedSizes(std::span<const Size> groupSizes, std::span<const size_t> groupSpriteCounts)
{
    int width = 0;
    int height = 0;
    bool mixed = false;
    for (const Size& size : groupSizes) {
        // Width and height are maximised separately: 1x2 and 2x1 give a 2x2 grid.
        width = std::max(width, size.width());
        height = std::max(height, size.height());
        mixed = mixed || size != groupSizes.front();
    }
    if (!mixed)
        return;
    m_size = Size(width, height);
    // With 1 layer and patterns 4, 1, 1, a 1x1 group of 1 phase and a 2x2 group of 2 phases hold 4
    // + 32 = 36 ids, while the grid needs 4 * 4 * 3 = 48. Padding the four small frames adds the
    // missing 12.
    const size_t expected =
        size_t(width) * height * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ * m_animationPhases;
    if (m_sprites.size() == expected)
        return;
    // The shared grid counts the last group's layers and patterns for every
    // phase, so it can ask for more sprites than the groups hold.
    if (expected > MaxSpritesPerType)
        throw stdext::exception("a thing type has more than 4096 sprites");

    std::vector<uint32_t> sprites;
    sprites.reserve(expected);
    size_t next = 0;
    for (size_t group = 0; group < groupSizes.size(); ++group) {
        const Size& own = groupSizes[group];
        const size_t count = groupSpriteCounts[group];
        if (own == m_size) {
            sprites.insert(sprites.end(), m_sprites.begin() + next, m_sprites.begin() + next + count);
            next += count;
            continue;
        }
        // A padded group fills whole frames of the grid, never more than it holds.
        const size_t tiles = size_t(own.width()) * own.height();
        // A group with a zero side has no tiles; the test avoids dividing by zero.
        const size_t frames = tiles == 0 ? 0 : count / tiles;
        for (size_t frame = 0; frame < frames && sprites.size() + size_t(width) * height <= expected; ++frame) {
            for (int x = 0; x < width; ++x) {
                for (int y = 0; y < height; ++y) {
                    const bool inside = x < own.width() && y < own.height();
                    // Only a cell inside the group's own size consumes an id: a 1x1 frame in a 2x2
                    // grid becomes its id and three zeros.
                    sprites.push_back(inside ? m_sprites[next++] : 0);
                }
            }
        }
        // Ids a frame count left over are skipped with their group.
        next = std::accumulate(groupSpriteCounts.begin(), groupSpriteCounts.begin() + group + 1, size_t{0});
    }
    // Fills up with empty sprites or cuts to the exact length, which getSpriteIndex relies on when
    // it computes positions from the shared size and the summed phases.
    sprites.resize(expected);
    m_sprites = std::move(sprites);
}

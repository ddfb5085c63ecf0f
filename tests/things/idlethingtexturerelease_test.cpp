/*
 * Steps a texture release through a catalogue of plain counts and checks how many types each step
 * visits and where it stands afterwards. The release knows the catalogue through two callbacks,
 * one giving a category's count and one recording each visit.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "things/idlethingtexturerelease.h"

namespace {

// A catalogue of plain counts; a release is recorded as (category, index).
struct Catalogue
{
    std::vector<size_t> counts;
    std::vector<std::pair<int, size_t>> visited;

    IdleThingTextureRelease::Catalogue functions()
    {
        // Both callbacks capture this, so the catalogue must stay in place and outlive the release
        // that calls them.
        return {[this](int category) { return counts[category]; },
                [this](int category, size_t index, int64_t idle) {
                    EXPECT_EQ(idle, IdleThingTextureRelease::IdleMillis);
                    visited.emplace_back(category, index);
                }};
    }
};

TEST(IdleThingTextures, AtMostFiveHundredTypesPerStepCategoryAfterCategory)
{
    Catalogue catalogue{{1200, 0, 3, 500}, {}};
    IdleThingTextureRelease release;
    release.setCatalogue(catalogue.functions());

    // (category, index) after each step.
    const std::vector<std::pair<int, size_t>> positions{{0, 500}, {0, 1000}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 500}};
    // The 1200 types of category 0 take 500 + 500 + 200, and a step ends with its category, even
    // an empty one. The seventh step starts from {4, 0} and wraps to category 0 at once.
    std::vector<size_t> visitedPerStep{500, 500, 200, 0, 3, 500, 500};
    for (size_t step = 0; step < positions.size(); ++step) {
        const size_t before = catalogue.visited.size();
        release.step();
        EXPECT_EQ(catalogue.visited.size() - before, visitedPerStep[step]) << step;
        EXPECT_EQ(std::make_pair(release.getCategory(), release.getIndex()), positions[step]) << step;
    }
    // Every type of the catalogue was seen once in the first full round.
    std::map<int, size_t> perCategory;
    // The first six steps make 1200 + 0 + 3 + 500 visits; the seventh would count category 0
    // again.
    for (size_t i = 0; i < 1203 + 500; ++i)
        ++perCategory[catalogue.visited[i].first];
    EXPECT_EQ(perCategory[0], 1200u);
    EXPECT_EQ(perCategory[2], 3u);
    EXPECT_EQ(perCategory[3], 500u);
}

}

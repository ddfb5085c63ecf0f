/*
 * Checks how outfit colour ids turn into colours, which fields count when outfits are compared,
 * and which look is invisible.
 */
#include <gtest/gtest.h>

#include "world/outfit.h"

TEST(OutfitColorTest, TableHasGreyColumnHueRowsAndWhiteBeyondIt)
{
    // The table has 7 rows of 19 ids, so 7 * 19 = 133 is the first id beyond it. Multiples of 19
    // are the greys.
    const struct
    {
        int id;
        Color color;
    } cases[] = {
        {0, Color(255, 255, 255)}, {1, Color(255, 212, 191)}, {19, Color(218, 218, 218)},
        {114, Color(36, 36, 36)},  {132, Color(127, 0, 0)},   {133, Color::white},
        {255, Color::white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getOutfitColor(c.id), c.color) << c.id;
}

TEST(OutfitTest, ColourFollowsItsIdAndEqualityIgnoresTemporaryAndColours)
{
    Outfit outfit;
    EXPECT_EQ(outfit.getCategory(), Outfit::NoCategory);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);
    outfit.setHead(19);
    outfit.setBody(1);
    outfit.setLegs(132);
    outfit.setFeet(114);
    EXPECT_EQ(outfit.getHeadColor(), Color(218, 218, 218));
    EXPECT_EQ(outfit.getBodyColor(), Color(255, 212, 191));
    EXPECT_EQ(outfit.getLegsColor(), Color(127, 0, 0));
    EXPECT_EQ(outfit.getFeetColor(), Color(36, 36, 36));

    Outfit other = outfit;
    other.setTemporary(true);
    EXPECT_EQ(other, outfit);
    other.setShader("glow");
    EXPECT_NE(other, outfit);
    // Starts again from an equal copy, otherwise the shader would already make the two differ.
    other = outfit;
    other.setAddons(2);
    EXPECT_NE(other, outfit);
    // Addons are bits: pattern 0 is shown regardless, and pattern n needs bit n - 1. The value 2
    // therefore shows pattern 2 but not 1.
    EXPECT_TRUE(other.showsPatternY(0));
    EXPECT_FALSE(other.showsPatternY(1));
    EXPECT_TRUE(other.showsPatternY(2));
}

TEST(OutfitTest, InvisibleIsTheEffectLookThirteen)
{
    Outfit outfit;
    outfit.setCategory(ThingCategoryEffect);
    outfit.setItemLookType(13);
    EXPECT_TRUE(outfit.isInvisible());
    // The same id 13 under another category stays visible.
    outfit.setCategory(ThingCategoryItem);
    EXPECT_FALSE(outfit.isInvisible());
}

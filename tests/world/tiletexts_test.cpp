// A tile's text and countdown: drawn over it as static texts, handed to the
// map's views after the server beat; and the lights of what it holds.
#include <memory>
#include <utility>
#include <vector>

#include "overlaydrawtest.h"
#include "things/lightreceiver.h"
#include "things/thingtype.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/tile.h"

namespace {

using namespace poolquads;

// Two different colours, so that glyphBox can tell the countdown's glyphs from the text's within
// one recording.
const Color Timer(255, 0, 0);
const Color Text(0, 0, 255);

// A view that keeps the tiles handed to it.
class TextTileListener : public MapListener
{
public:
    explicit TextTileListener(TilePtr watched) : m_watched(std::move(watched)) {}
    // Earlier tests' tiles may still arrive.
    void onForegroundTile(const TilePtr& tile) override
    {
        if (tile == m_watched)
            ++handed;
    }
    size_t handed{0};

private:
    TilePtr m_watched;
};

// Keeps every light it is given.
class LightRecorder : public LightReceiver
{
public:
    void addLightSource(const Point& center, const Light& light, float) override { lights.push_back({center, light}); }
    struct Added
    {
        Point center;
        Light light;
    };
    std::vector<Added> lights;
};

class TileTextsTest : public OverlayDrawTest
{
protected:
    void SetUp() override
    {
        OverlayDrawTest::SetUp();
        // The base set-up may have skipped or failed the test, and a return from it does not end
        // this function.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Brings the clock up to date, so that a timer set by the test counts from now and not
        // from an earlier reading.
        g_clock.update();
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
    }
    void TearDown() override
    {
        // The tile goes first, while what the base class tears down is still there.
        m_tile.reset();
        OverlayDrawTest::TearDown();
    }

    std::vector<Quad> drawTexts(const Point& at)
    {
        return record(DrawPoolType::FOREGROUND_MAP, [&] { m_tile->drawTexts(at); });
    }

    TilePtr m_tile;
};

TEST_F(TileTextsTest, TheCountdownStandsAboveTheTextOneLineApart)
{
    // 2400 ms read as "2.4" below, as no time is passed in between.
    ASSERT_TRUE(m_tile->setTimer(2400, Timer));
    const Rect alone = glyphBox(drawTexts(Point(200, 200)), Timer);
    ASSERT_TRUE(alone.isValid());
    EXPECT_EQ(m_tile->getCountdownText(), "2.4");

    m_tile->setText("Hi", Text);
    const std::vector<Quad> both = drawTexts(Point(200, 200));
    const Rect countdown = glyphBox(both, Timer);
    const Rect text = glyphBox(both, Text);
    ASSERT_TRUE(countdown.isValid());
    ASSERT_TRUE(text.isValid());
    // Alone, the countdown stands at the point; with a text, it moves up 8 pixels and the text
    // down 8, which sets them 16 apart.
    EXPECT_EQ(countdown.bottom(), alone.bottom() - 8);
    EXPECT_EQ(text.bottom(), alone.bottom() + 8);

    // Once the countdown ran out only the text remains, at the point.
    passTime(2500);
    const std::vector<Quad> after = drawTexts(Point(200, 200));
    EXPECT_FALSE(glyphBox(after, Timer).isValid());
    EXPECT_EQ(glyphBox(after, Text).bottom(), alone.bottom());
}

TEST_F(TileTextsTest, ATextStaysWithin64PixelsOfThePoint)
{
    // Drawn 20 pixels right of the point it would stick out.
    m_tile->setText("a longer line of text here", Text);
    const Rect text = glyphBox(drawTexts(Point(200, 200)), Text);
    ASSERT_TRUE(text.isValid());
    // The allowed span runs from 136 to 263, which is 128 pixels, so a wider text could not keep
    // both edges inside.
    ASSERT_LT(text.width(), 128);
    // Makes sure the text is long enough to test anything: centred on 220, half its width must
    // reach past 263, the last pixel allowed.
    EXPECT_GT(200 + 20 + text.width() / 2, 263);
    EXPECT_GE(text.left(), 200 - 64);
    EXPECT_LE(text.right(), 200 + 63);
}

TEST_F(TileTextsTest, TheFirstTextAndTheFirstTimerHandTheTileToTheViewsAfterTheBeat)
{
    const auto listener = std::make_shared<TextTileListener>(m_tile);
    g_map.addMapView(listener);
    m_tile->setText("one", Text);
    // The tile already has a text, so this one replaces it without a second hand-over.
    m_tile->setText("two", Text);
    EXPECT_EQ(m_tile->getText(), "two");
    g_dispatcher.poll();
    EXPECT_EQ(listener->handed, 0u) << "not before the server beat";
    passTime(60);
    g_dispatcher.poll();
    EXPECT_EQ(listener->handed, 1u);

    // A timer of 300001 ms is refused, so the next call still sets the tile's first one.
    EXPECT_FALSE(m_tile->setTimer(300001, Timer));
    ASSERT_TRUE(m_tile->setTimer(1000, Timer));
    ASSERT_TRUE(m_tile->setTimer(2000, Timer));
    // A cleaned tile keeps its texts and is handed over again.
    m_tile->clean();
    passTime(60);
    g_dispatcher.poll();
    // One from the first text, one from the first timer and one from the cleaning; the second text
    // and the second timer add none.
    EXPECT_EQ(listener->handed, 3u);
    EXPECT_EQ(m_tile->getText(), "two");
    // The map outlives the test, so the listener is taken out again.
    g_map.removeMapView(listener);
}

TEST_F(TileTextsTest, TheLightPassAddsTheLightsOfTheTilesThings)
{
    m_tile->addThing(Item::create(assetgen::SyntheticSet::Ground), -1);
    m_tile->addThing(Item::create(assetgen::SyntheticSet::Wall), -1);
    m_tile->addThing(Item::create(assetgen::SyntheticSet::Item), -1);
    const ThingTypePtr& wall = g_things.getThingType(assetgen::SyntheticSet::Wall, ThingCategoryItem);
    // Checks the pointer before its use, and that the wall has a light at all, without which the
    // count below would mean nothing.
    ASSERT_TRUE(wall && wall->hasLight());
    LightRecorder recorder;
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { m_tile->drawLight(Point(64, 64), &recorder); });
    // Three things stand on the tile, but only the wall's light is expected. Asserted, because the
    // lines below read the first entry.
    ASSERT_EQ(recorder.lights.size(), 1u);
    EXPECT_EQ(recorder.lights[0].light.intensity, wall->getLight().intensity);
    EXPECT_EQ(recorder.lights[0].light.color, wall->getLight().color);
}

} // namespace

/*
 * Tests the global minimap, which keeps flags, colour and speed for each tile, in blocks made on
 * demand. Tiles enter by updateTile, by loading a cache file or by painting an image, and the seen
 * flag decides which blocks a save writes. The fixture first loads a small item file into
 * g_things, since tiles take their colours and speeds from its types. Damaged cache files are
 * built by hand from header, record and end, so a test controls the bytes the loader meets.
 */
#include <zlib.h>

#include "common/logcapture.h"
#include "world/minimap.h"
#include "worldtest.h"

namespace {

// Item types of the minimap tests, by client id.
constexpr uint16_t Grass = 100; // ground of speed 150, minimap colour 180
constexpr uint16_t Mud = 101; // ground of speed 101
constexpr uint16_t Swamp = 102; // ground of speed 2551
constexpr uint16_t Rock = 103; // on bottom, not walkable, not pathable, colour 86
constexpr uint16_t Marsh = 104; // ground of speed 2550

// What updateTile stores when it is given no tile: blocked both ways and not seen. Speed 10 reads
// back as 100.
const MinimapTile LostTile{MinimapTileNotPathable | MinimapTileNotWalkable, 255, 10};

std::string bytesOf(const MinimapTile& tile, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += {char(tile.flags), char(tile.color), char(tile.speed)};
    return bytes;
}

} // namespace

class MinimapTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The tests write their files into this folder, and the minimap saves and loads them there
        // by name.
        ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
        g_things.init();
        assetgen::DatFile file;
        // Ids follow the order of this list from 100, so Grass is the first entry and Marsh the
        // fifth. A new type goes at the end, with its constant above.
        file.items = {type({{0, u16(150)}, {29, u16(180)}}), type({{0, u16(101)}}), type({{0, u16(2551)}}),
                      type({{2, {}}, {12, {}}, {15, {}}, {29, u16(86)}}), type({{0, u16(2550)}})};
        ::writeFile(m_dir.file("minimap.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        ASSERT_TRUE(g_things.loadDat("minimap.dat"));
        g_minimap.init();
    }
    void TearDown() override
    {
        g_minimap.terminate();
        WorldTest::TearDown();
    }

    static TilePtr tileOf(const Position& position, std::initializer_list<uint16_t> ids)
    {
        // The tile is built apart from g_map and handed straight to updateTile. Ids are added in
        // the order given, so the ground is listed first.
        auto tile = std::make_shared<Tile>(position);
        for (uint16_t id : ids)
            tile->addThing(item(id), -1);
        return tile;
    }

    // A cache file's header as this client writes it, for another version.
    static assetgen::Bytes header(uint16_t version = 1)
    {
        // With version 1 these bytes must match what saveKzmm writes; the empty-minimap test
        // compares them in full.
        assetgen::Bytes bytes;
        bytes.raw("KZMM").u16(22).u16(version).u32(0).str("KZMM 1.0");
        return bytes;
    }
    static std::string compressed(const std::string& tiles)
    {
        // compressBound gives room for the worst case. compress2 reads size as that room and
        // replaces it with the length written, so the string is cut down to it; otherwise the
        // record would carry zero bytes after its stream.
        std::string out(compressBound(tiles.size()), '\0');
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(tiles.data()),
                  tiles.size(), 3);
        out.resize(size);
        return out;
    }
    static void record(assetgen::Bytes& bytes, uint16_t x, uint16_t y, uint8_t z, const std::string& data)
    {
        bytes.u16(x).u16(y).u8(z).u16(static_cast<uint16_t>(data.size())).raw(data);
    }
    // The end is a position of all ones, with no length or data after it.
    static void end(assetgen::Bytes& bytes) { bytes.u16(0xFFFF).u16(0xFFFF).u8(255); }
    void write(const std::string& name, const assetgen::Bytes& bytes) { ::writeFile(m_dir.file(name), bytes.data()); }
};

TEST_F(MinimapTest, ATileIsStoredAsItsFlagsColourAndSpeedInTens)
{
    struct Case
    {
        std::initializer_list<uint16_t> things;
        MinimapTile stored;
    };
    // 150 is stored as 15, 101 rounds up to 11, 2550 fits as 255, and 2551 would round up to 256
    // and is held at 255. A rock on grass puts its own colour, 86, over the ground's 180, while
    // the speed stays the ground's. Types without a colour give 255.
    const Case cases[] = {
        {{Grass}, {MinimapTileWasSeen, 180, 15}},
        {{Mud}, {MinimapTileWasSeen, 255, 11}},
        {{Marsh}, {MinimapTileWasSeen, 255, 255}},
        {{Swamp}, {MinimapTileWasSeen, 255, 255}},
        {{Grass, Rock}, {MinimapTileWasSeen | MinimapTileNotPathable | MinimapTileNotWalkable, 86, 15}},
        // No ground: no speed of its own, and no way across.
        {{}, {MinimapTileWasSeen | MinimapTileNotWalkable, 255, 10}},
    };
    const Position position(1000, 2000, 7);
    for (const Case& c : cases) {
        g_minimap.updateTile(position, tileOf(position, c.things));
        EXPECT_EQ(g_minimap.getTile(position), c.stored) << int(c.stored.color) << " " << int(c.stored.speed);
    }
    g_minimap.updateTile(position, nullptr);
    EXPECT_EQ(g_minimap.getTile(position), LostTile);
    EXPECT_EQ(g_minimap.getTile(position).getSpeed(), 100);
}

TEST_F(MinimapTest, TilesNoBlockHoldsAreTheDefaultAndOnlyColourChangesNeedARedraw)
{
    const Position position(130, 70, 7);
    // Reading a tile makes no block, as the next check confirms.
    EXPECT_EQ(g_minimap.getTile(position), MinimapTile{});
    EXPECT_FALSE(g_minimap.hasBlock(position));
    EXPECT_EQ(g_minimap.getTileEx(position).first, nullptr);
    // Off the map and above "max-z" there is never a block.
    EXPECT_EQ(g_minimap.getOrCreateBlock(Position(-1, 5, 7)), nullptr);
    EXPECT_EQ(g_minimap.getOrCreateBlock(Position(5, 5, 16)), nullptr);
    g_minimap.updateTile(Position(-64, 5, 7), nullptr);
    EXPECT_EQ(g_minimap.getTile(Position(-64, 5, 7)), MinimapTile{});

    g_minimap.updateTile(position, tileOf(position, {Grass}));
    const auto [block, tile] = g_minimap.getTileEx(position);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(g_minimap.hasBlock(Position(128, 64, 7)));
    EXPECT_FALSE(g_minimap.hasBlock(Position(128, 64, 6)));
    // Blocks are 64 tiles wide, so this one starts at (128, 64). Position (130, 70) is column 2,
    // row 6, index 6 x 64 + 2 = 386. Comparing addresses shows that getTile takes map coordinates
    // and wraps them itself.
    EXPECT_EQ(&block->getTile(130, 70), &block->getTiles()[6 * 64 + 2]);
    EXPECT_TRUE(block->mustUpdate() && block->wasSeen());
    // Clearing the mark stands for a finished redraw. A rock on the grass changes the colour from
    // 180 to 86 and sets the mark again; mud under the rock changes the speed from 15 to 11 but
    // leaves 86, so the mark stays clear.
    block->setMustUpdate(false);
    g_minimap.updateTile(position, tileOf(position, {Grass, Rock}));
    EXPECT_TRUE(block->mustUpdate());
    block->setMustUpdate(false);
    g_minimap.updateTile(position, tileOf(position, {Mud, Rock}));
    EXPECT_FALSE(block->mustUpdate());

    // A block handed out stays whole after the minimap is cleaned.
    g_minimap.clean();
    EXPECT_FALSE(g_minimap.hasBlock(position));
    EXPECT_EQ(block->getTile(130, 70).color, 86);
}

TEST_F(MinimapTest, ASavedCacheLoadsBackTheSeenBlocksOnly)
{
    // The first two are opposite corners of one block, and 65534 is the last coordinate before
    // 65535, which the end record uses.
    const Position positions[] = {{0, 0, 0}, {63, 63, 0}, {100, 100, 7}, {5000, 3000, 7}, {65534, 65534, 15}};
    for (const Position& position : positions)
        g_minimap.updateTile(position, tileOf(position, {Grass, Rock}));
    // This unseen tile shares a block with (100, 100), which is seen, so it is saved along with
    // it.
    g_minimap.updateTile(Position(101, 100, 7), nullptr);
    // A block that was only made holds nothing seen and is not saved.
    g_minimap.getOrCreateBlock(Position(640, 640, 3));
    g_minimap.saveKzmm("minimap.kzmm");

    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadKzmm("minimap.kzmm"));
    // 7 is the three flags together: seen, not pathable and not walkable.
    for (const Position& position : positions)
        EXPECT_EQ(g_minimap.getTile(position), (MinimapTile{7, 86, 15})) << position.toString();
    EXPECT_EQ(g_minimap.getTile(Position(101, 100, 7)), LostTile);
    EXPECT_EQ(g_minimap.getTile(Position(102, 100, 7)), MinimapTile{});
    EXPECT_FALSE(g_minimap.hasBlock(Position(640, 640, 3)));
    EXPECT_TRUE(g_minimap.getTileEx(Position(0, 0, 0)).first->mustUpdate());

    // Loaded blocks count as seen: the next save holds them again.
    const std::string first = ::readFile(m_dir.file("minimap.kzmm"));
    g_minimap.saveKzmm("again.kzmm");
    EXPECT_EQ(::readFile(m_dir.file("again.kzmm")).size(), first.size());
}

TEST_F(MinimapTest, AnEmptyMinimapSavesTheHeaderAndTheEndRecord)
{
    g_minimap.saveKzmm("empty.kzmm");
    auto expected = header();
    end(expected);
    EXPECT_EQ(::readFile(m_dir.file("empty.kzmm")), expected.data());
    // Stored before loading: the empty file must leave it alone, so a load adds blocks and does
    // not clear the ones already held.
    g_minimap.updateTile(Position(10, 10, 7), nullptr);
    EXPECT_TRUE(g_minimap.loadKzmm("empty.kzmm"));
    EXPECT_EQ(g_minimap.getTile(Position(10, 10, 7)), LostTile);
}

TEST_F(MinimapTest, FilesThatAreNoCacheOrCannotBeReadAreReported)
{
    auto otherVersion = header(2);
    end(otherVersion);
    write("version2.kzmm", otherVersion);
    write("noise.kzmm", assetgen::Bytes().raw("KZNN").u16(22));
    auto cut = header();
    record(cut, 0, 0, 7, compressed(bytesOf(LostTile, MinimapBlock::TileCount)));
    write("cut.kzmm", assetgen::Bytes().raw(cut.data().substr(0, cut.size() - 40)));

    struct Case
    {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"version2.kzmm", "failed to load KZMM minimap: KZMM version not supported"},
        {"noise.kzmm", "failed to load KZMM minimap: invalid KZMM file"},
        {"missing.kzmm", "failed to load KZMM minimap: unable to open file"},
        {"cut.kzmm", "failed to load KZMM minimap: "},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(g_minimap.loadKzmm(c.file)) << c.file;
        EXPECT_EQ(log.count(c.error), 1u) << c.file << ": " << log.text();
    }
    EXPECT_FALSE(g_minimap.hasBlock(Position(0, 0, 7)));

    // A save that cannot be written says why.
    g_minimap.updateTile(Position(10, 10, 7), nullptr);
    // A folder of that name cannot be opened as a file, which makes the save fail; the failure is
    // logged and not thrown.
    std::filesystem::create_directory(m_dir.file("folder.kzmm"));
    LogCapture log;
    g_minimap.saveKzmm("folder.kzmm");
    EXPECT_EQ(log.count("failed to save KZMM minimap: "), 1u) << log.text();
}

TEST_F(MinimapTest, ADamagedRecordEndsTheReadingAndKeepsTheBlocksBefore)
{
    const std::string seen = compressed(bytesOf({1, 100, 15}, MinimapBlock::TileCount));
    // A whole stream with bytes after it: more than any record this client writes.
    std::string oversized = seen + std::string(MinimapBlock::Bytes, '\0');
    // Makes sure the padded record really exceeds the limit; otherwise the size case below would
    // test something else.
    ASSERT_GT(oversized.size(), Minimap::MaxBlockRecordSize);
    struct Case
    {
        const char* name;
        std::function<void(assetgen::Bytes&)> damage;
    };
    // In the first entry the stream is good and only the floor is wrong. In the third, 600 bytes
    // inflate without error but are just 200 tiles.
    const Case cases[] = {
        {"a floor above max-z", [&](assetgen::Bytes& bytes) { record(bytes, 64, 0, 16, seen); }},
        {"a stream that does not inflate", [&](assetgen::Bytes& bytes) { record(bytes, 64, 0, 7, "not zlib"); }},
        {"a block too short",
         [&](assetgen::Bytes& bytes) { record(bytes, 64, 0, 7, compressed(std::string(600, '\1'))); }},
        {"a size above the bound", [&](assetgen::Bytes& bytes) { record(bytes, 64, 0, 7, oversized); }},
    };
    for (const Case& c : cases) {
        g_minimap.clean();
        // A good record stands on each side of the damaged one. Loading still returns true and
        // keeps the first, but the block at 128 must be absent although its record is good.
        auto bytes = header();
        record(bytes, 0, 0, 7, seen);
        c.damage(bytes);
        record(bytes, 128, 0, 7, seen);
        end(bytes);
        write("damaged.kzmm", bytes);
        EXPECT_TRUE(g_minimap.loadKzmm("damaged.kzmm")) << c.name;
        EXPECT_EQ(g_minimap.getTile(Position(0, 0, 7)), (MinimapTile{1, 100, 15})) << c.name;
        EXPECT_FALSE(g_minimap.hasBlock(Position(128, 0, 7))) << c.name;
        EXPECT_EQ(g_minimap.getTile(Position(64, 0, 7)), MinimapTile{}) << c.name;
    }
}

TEST_F(MinimapTest, AnImagePaintsTheUnseenTilesButIsNeverSaved)
{
    const Position seen(101, 100, 7);
    g_minimap.updateTile(seen, tileOf(seen, {Grass}));
    // One row: red, the skip colour, transparent, green over the seen tile,
    // white.
    const assetgen::Pixels pixels{255, 0, 0, 255, 0x33, 0x00, 0xcc, 255, 255, 255,
                                  255, 0, 0, 255, 0,    255,  255,  255, 255, 255};
    ::writeFile(m_dir.file("paint.png"), assetgen::encodePng(5, 1, pixels));
    // The row covers x 98 to 102. Factor 0 leaves the channels as they are, and colours come from
    // a 6 x 6 x 6 cube: red is 5 x 36 = 180, white 180 + 5 x 6 + 5 = 215. Painted tiles get no
    // seen flag, and the green at 101 does not replace the seen tile.
    ASSERT_TRUE(g_minimap.loadImage("paint.png", Position(98, 100, 7), 0));
    EXPECT_EQ(g_minimap.getTile(Position(98, 100, 7)), (MinimapTile{0, 5 * 36, 10}));
    EXPECT_EQ(g_minimap.getTile(Position(99, 100, 7)), MinimapTile{});
    EXPECT_EQ(g_minimap.getTile(Position(100, 100, 7)), MinimapTile{});
    EXPECT_EQ(g_minimap.getTile(seen), (MinimapTile{MinimapTileWasSeen, 180, 15}));
    EXPECT_EQ(g_minimap.getTile(Position(102, 100, 7)).color, 215);

    // A factor of 2 wraps 255 to 254, the cube's step 4.
    ASSERT_TRUE(g_minimap.loadImage("paint.png", Position(200, 300, 7), 2));
    EXPECT_EQ(g_minimap.getTile(Position(200, 300, 7)).color, 4 * 36);
    EXPECT_EQ(g_minimap.getTile(Position(204, 300, 7)).color, 4 * 36 + 4 * 6 + 4);
    // Painted alone, a block holds nothing seen and is not saved.
    g_minimap.saveKzmm("painted.kzmm");
    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadKzmm("painted.kzmm"));
    EXPECT_EQ(g_minimap.getTile(seen).color, 180);
    EXPECT_EQ(g_minimap.getTile(Position(200, 300, 7)), MinimapTile{});
}

TEST_F(MinimapTest, AFileThatIsNoPngPaintsNothing)
{
    ::writeFile(m_dir.file("fake.png"), "not an image");
    LogCapture log;
    // A file that exists but is no PNG gives false and makes no block, while a missing one throws,
    // so a caller has two kinds of failure to handle.
    EXPECT_FALSE(g_minimap.loadImage("fake.png", Position(100, 100, 7), 1));
    EXPECT_FALSE(g_minimap.hasBlock(Position(100, 100, 7)));
    EXPECT_THROW(g_minimap.loadImage("missing.png", Position(100, 100, 7), 1), stdext::exception);
}

/*
 * Builds asset files of the catalogue kind: protobuf appearances and static data, a JSON list that
 * names the files, and compressed sprite sheets. Small helpers add one appearance or race or paint
 * one sheet, and writeCatalogueSet combines them into a folder of files that refer to each other.
 * Sprite ids hold it together: an appearance names an id, the list gives the range of ids of each
 * sheet, and the cell is the id minus the sheet's first. largeCatalogue uses the same helper to
 * fill a message of a chosen size in memory.
 */
#include "common/assetgencatalogue.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "things/spriteappearances.h"

namespace assetgen {

// Appends an entry and returns it, so that callers can go on to set its name and flags. The list
// owns the entry, and the pointer is good only as long as the list keeps it.
appearances::Appearance* addAppearance(google::protobuf::RepeatedPtrField<appearances::Appearance>* list, uint32_t id,
                                       const std::vector<AppearanceGroup>& groups)
{
    appearances::Appearance* appearance = list->Add();
    appearance->set_id(id);
    for (const AppearanceGroup& group : groups) {
        appearances::FrameGroup* frameGroup = appearance->add_frame_group();
        frameGroup->set_fixed_frame_group(static_cast<appearances::FIXED_FRAME_GROUP>(group.fixedFrameGroup));
        appearances::SpriteInfo* info = frameGroup->mutable_sprite_info();
        info->set_pattern_width(group.patternX);
        info->set_pattern_height(group.patternY);
        info->set_pattern_depth(group.patternZ);
        info->set_layers(group.layers);
        // The ids go in as given; the caller supplies one for each combination of layer, pattern
        // and phase.
        for (const uint32_t sprite : group.sprites)
            info->add_sprite_id(sprite);
        // A group without durations gets no animation message at all, not an empty one. Otherwise
        // each pair of durations makes one phase.
        if (!group.durations.empty()) {
            appearances::SpriteAnimation* animation = info->mutable_animation();
            animation->set_synchronized(false);
            animation->set_loop_type(appearances::ANIMATION_LOOP_TYPE_INFINITE);
            for (const auto& [min, max] : group.durations) {
                appearances::SpritePhase* phase = animation->add_sprite_phase();
                phase->set_duration_min(min);
                phase->set_duration_max(max);
            }
        }
    }
    return appearance;
}

std::string catalogueList(const std::vector<CatalogueSheet>& sheets, const std::string& appearancesFile,
                          const std::string& staticDataFile)
{
    nlohmann::json list = nlohmann::json::array();
    for (const CatalogueSheet& sheet : sheets) {
        // The JSON library reads a braced list of pairs that each start with a string as an
        // object, so this adds one object per sheet.
        list.push_back({{"type", "sprite"}, {"file", sheet.file}, {"spritetype", sheet.layout},
                        {"firstspriteid", sheet.firstId}, {"lastspriteid", sheet.lastId}, {"area", 0}});
    }
    list.push_back({{"type", "appearances"}, {"file", appearancesFile}});
    if (!staticDataFile.empty())
        list.push_back({{"type", "staticdata"}, {"file", staticDataFile}});
    return list.dump(2);
}

Pixels layoutSheet(int layout, const std::vector<std::array<uint8_t, 4>>& colours)
{
    // A temporary sheet object is asked for the sprite size, so the mapping from layout number to
    // size is not repeated here.
    const Size size = SpriteSheet(1, 1, layout, {}).getSpriteSize();
    Pixels sheet = blankSheet();
    // Colours fill the cells from the first one on, and the rest of the sheet stays transparent.
    // There must not be more colours than cells, which is 144 for 32 x 32 sprites.
    for (size_t cell = 0; cell < colours.size(); ++cell) {
        const auto& c = colours[cell];
        fillSheetCell(sheet, size.width(), size.height(), static_cast<int>(cell), c[0], c[1], c[2], c[3]);
    }
    return sheet;
}

staticdata::Creature* addRace(google::protobuf::RepeatedPtrField<staticdata::Creature>* list, uint32_t raceId,
                              const std::string& name, int32_t lookType, int32_t lookItem)
{
    staticdata::Creature* creature = list->Add();
    creature->set_raceid(raceId);
    creature->set_name(name);
    staticdata::Outfit* outfit = creature->mutable_outfit();
    outfit->set_looktype(lookType);
    // Zero stands for no item, and the field is then left unset instead of being written as 0.
    if (lookItem != 0)
        outfit->set_lookitem(lookItem);
    return creature;
}

// Every object has 2 x 2 patterns and two phases, hence eight sprite ids of its own. Object 0 gets
// id 100 with sprites 1 to 8, object 1 gets id 101 with sprites 9 to 16.
appearances::Appearances largeCatalogue(int objects)
{
    appearances::Appearances catalogue;
    catalogue.mutable_object()->Reserve(objects);
    for (int i = 0; i < objects; ++i) {
        const auto id = static_cast<uint32_t>(100 + i);
        const uint32_t sprite = 1 + static_cast<uint32_t>(i) * 8;
        appearances::Appearance* object = addAppearance(
            catalogue.mutable_object(), id,
            {{appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, 2, 2, 1, 1,
              {sprite, sprite + 1, sprite + 2, sprite + 3, sprite + 4, sprite + 5, sprite + 6, sprite + 7},
              {{100, 200}, {100, 200}}}});
        object->set_name("item " + std::to_string(id));
        appearances::AppearanceFlags* flags = object->mutable_flags();
        flags->set_take(true);
        // Objects with an even index get this flag and the others do not, so a catalogue of two or
        // more has both kinds.
        flags->set_cumulative(i % 2 == 0);
        flags->mutable_light()->set_brightness(3);
        flags->mutable_light()->set_color(215);
        flags->mutable_market()->set_category(appearances::ITEM_CATEGORY_OTHERS);
        flags->mutable_market()->set_trade_as_object_id(id);
        flags->mutable_market()->set_show_as_object_id(id);
        flags->mutable_market()->add_restrict_to_profession(appearances::PLAYER_PROFESSION_KNIGHT);
    }
    return catalogue;
}

namespace {

// The message is serialised in memory first, so a failure throws before the file is written.
void writeMessage(const std::string& file, const google::protobuf::Message& message)
{
    std::string bytes;
    if (!message.SerializeToString(&bytes))
        throw std::runtime_error("cannot serialise " + file);
    writeFile(file, bytes);
}

appearances::Appearances catalogueSetAppearances()
{
    using G = AppearanceGroup;
    appearances::Appearances catalogue;
    auto* objects = catalogue.mutable_object();
    addAppearance(objects, CatalogueSet::Ground, {G{.sprites = {1}, .durations = {}}})->mutable_flags()->mutable_bank()->set_waypoints(150);
    appearances::AppearanceFlags* wall = addAppearance(objects, CatalogueSet::Wall, {G{.sprites = {2}, .durations = {}}})->mutable_flags();
    wall->set_bottom(true);
    wall->set_unpass(true);
    wall->mutable_light()->set_brightness(4);
    wall->mutable_light()->set_color(206);
    wall->mutable_shift()->set_x(8);
    wall->mutable_shift()->set_y(8);
    appearances::AppearanceFlags* item = addAppearance(objects, CatalogueSet::Item, {G{.sprites = {3}, .durations = {}}})->mutable_flags();
    item->set_take(true);
    item->set_cumulative(true);
    // Sprite 145 is the first id of the second sheet, so this is the one object of the set that
    // needs that sheet.
    addAppearance(objects, CatalogueSet::TallItem, {G{.sprites = {145}, .durations = {}}})->mutable_flags()->set_take(true);
    appearances::Appearance* coin = addAppearance(objects, CatalogueSet::GoldCoin, {G{.sprites = {9}, .durations = {}}});
    coin->set_name("gold coin");
    coin->mutable_flags()->set_cumulative(true);
    coin->mutable_flags()->set_take(true);
    coin->mutable_flags()->mutable_market()->set_category(appearances::ITEM_CATEGORY_VALUABLES);

    // The outfit's body and template layers, one pair per direction.
    std::vector<uint32_t> idle;
    for (int direction = 0; direction < 4; ++direction)
        idle.insert(idle.end(), {4, 5});
    // The moving group has two phases, so the idle ids appear twice: 4 directions x 2 layers x 2
    // phases = 16 ids. Both phases look the same.
    std::vector<uint32_t> moving = idle;
    moving.insert(moving.end(), idle.begin(), idle.end());
    addAppearance(catalogue.mutable_outfit(), CatalogueSet::Outfit,
                  {G{appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE, 4, 1, 1, 2, idle, {}},
                   G{appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING, 4, 1, 1, 2, moving, {{100, 100}, {100, 100}}}});
    addAppearance(catalogue.mutable_effect(), CatalogueSet::Effect,
                  {G{appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, 1, 1, 1, 1, {6, 7}, {{100, 100}, {100, 100}}}});
    // The round brackets matter: they make nine copies of sprite 8, where braces would make a list
    // of the two ids 9 and 8.
    addAppearance(catalogue.mutable_missile(), CatalogueSet::Missile,
                  {G{appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, 3, 3, 1, 1, std::vector<uint32_t>(9, 8), {}}});
    return catalogue;
}

staticdata::Staticdata catalogueSetRaces()
{
    staticdata::Staticdata races;
    staticdata::OutfitColors* colours = addRace(races.mutable_monsters(), 1, "Rat", CatalogueSet::Outfit)->mutable_outfit()->mutable_colors();
    colours->set_head(19);
    colours->set_body(86);
    colours->set_legs(87);
    colours->set_feet(95);
    // This race is shown as an item: the look type is 0 and the coin's id goes into the item
    // field.
    addRace(races.mutable_monsters(), 2, "Coin Golem", 0, CatalogueSet::GoldCoin);
    // Race ids run on from the monsters to the bosses, so that each is unique within the whole
    // message.
    addRace(races.mutable_bosses(), 3, "Rat King", CatalogueSet::Outfit)->mutable_outfit()->set_lookaddons(3);
    return races;
}

// The outfit template of the legacy set: red, green, blue and yellow quarters.
void fillOutfitTemplate(Pixels& sheet, int cell)
{
    static constexpr uint8_t Colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    // A row of the sheet holds 12 cells of 32 pixels, so cell 4 starts at x 128, y 0. In the loop,
    // y / 8 then splits the 32 rows into four bands of eight.
    const int left = (cell % 12) * 32;
    const int top = (cell / 12) * 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &sheet[(size_t(top + y) * 384 + left + x) * 4];
            const uint8_t* c = Colors[y / 8];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    }
}

} // namespace

std::vector<std::string> writeCatalogueSet(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const std::string base = folder + "/";
    // Sprite ids 1 ground, 2 wall, 3 item, 4 outfit body, 5 outfit template,
    // 6 and 7 effect phases, 8 missile, 9 gold coin; 145 the tall item.
    Pixels small = layoutSheet(0, {{40, 160, 60, 255}, {128, 128, 128, 255}, {220, 30, 30, 255}, {200, 150, 100, 255},
                                   {0, 0, 0, 0}, {250, 220, 40, 255}, {250, 160, 20, 255}, {240, 240, 240, 255},
                                   {230, 200, 0, 255}});
    // The sheet starts at id 1, so cell 4 is sprite 5. Its colour above is clear because this call
    // paints the whole cell.
    fillOutfitTemplate(small, 4);
    // The ranges cover all cells of a sheet, used or not: 12 x 12 = 144 in the first, and 216 -
    // 145 + 1 = 72 larger ones in the second. The second range has to start right behind the
    // first.
    const std::vector<CatalogueSheet> sheets{{"sprites-1-144.bmp.lzma", 0, 1, 144}, {"sprites-145-216.bmp.lzma", 1, 145, 216}};
    writeFile(base + sheets[0].file, writeSheet(small));
    writeFile(base + sheets[1].file, writeSheet(layoutSheet(1, {{30, 60, 220, 255}})));

    writeFile(base + "catalog-content.json", catalogueList(sheets, "appearances.pb", "staticdata.pb"));
    writeFile(base + "assets.json.sha256", CatalogueSet::AssetHash);
    writeMessage(base + "appearances.pb", catalogueSetAppearances());
    writeMessage(base + "staticdata.pb", catalogueSetRaces());

    // This message holds a flag for the wall of the legacy set, id 101, and no sprites. The list
    // file does not name it, and writeSyntheticSet does not make that wall stackable, so the flag
    // can be told apart from the wall's own attributes.
    appearances::Appearances flags;
    appearances::Appearance* wall = flags.add_object();
    wall->set_id(SyntheticSet::Wall);
    wall->mutable_flags()->set_cumulative(true);
    writeMessage(base + "appearances.dat", flags);

    // The result names the sheets first and then the fixed files. A file newly written above must
    // be added here as well, or callers will not learn of it.
    std::vector<std::string> files;
    for (const CatalogueSheet& sheet : sheets)
        files.push_back(base + sheet.file);
    for (const char* name : {"catalog-content.json", "assets.json.sha256", "appearances.pb", "staticdata.pb", "appearances.dat"})
        files.push_back(base + name);
    return files;
}

} // namespace assetgen

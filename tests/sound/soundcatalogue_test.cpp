/*
 * Checks how SoundCatalogue turns a directory's catalog-sound.json and the protobuf files it lists
 * into a map from sound id to file name. The fixture writes both kinds of file into the test's
 * folder, then loadClientFiles reads them back and the tests compare its result, the map and the
 * log. Files are written without a leading slash and loaded with one: "assets/" becomes
 * "/assets/". The last test needs no files and pins the schema itself, down to the bytes it reads
 * and writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "sound/soundcatalogue.h"
#include "sound/sounds.pb.h"
#include "soundtest.h"

namespace {

using soundtest::SoundTest;
using SoundFiles = std::map<uint32_t, std::string>;
namespace pb = korvalin::protobuf::sounds;

class SoundCatalogueTest : public SoundTest
{
protected:
    // The version source is set on the class, not on a catalogue object, so it would outlast the
    // test that set it. It is cleared before the base fixture shuts down.
    void TearDown() override
    {
        SoundCatalogue::setClientVersionSource(nullptr);
        SoundTest::TearDown();
    }

    // A Sounds file written with the generated classes.
    void writeSounds(const std::string& name, const std::vector<std::pair<uint32_t, std::string>>& sounds)
    {
        pb::Sounds message;
        // The pairs are written in the order given and may repeat an id;
        // LaterEntriesWinAndLoadsAdd relies on both.
        for (const auto& [id, filename] : sounds) {
            pb::Sound* sound = message.add_sound();
            sound->set_id(id);
            sound->set_filename(filename);
            // Differs from the plain file name, so a catalogue that read the wrong field would
            // fail the comparisons.
            sound->set_original_filename("original/" + filename);
        }
        // The lists this system reads past are there too.
        message.add_music_template()->set_sound_id(sounds.empty() ? 0 : sounds.front().first);
        writeBytes(name, message.SerializeAsString());
    }

    // The directory must end in a slash, because the list's name is appended to it as it stands.
    void writeList(const std::string& directory, const std::string& json)
    {
        writeBytes(directory + "catalog-sound.json", json);
    }
};

// One list text with the result expected of loadClientFiles and the map expected afterwards. The
// map is compared for failed loads too, which shows what was loaded before the walk ended.
struct ListCase
{
    const char* name;
    const char* json;
    bool loaded;
    SoundFiles files;
};

void PrintTo(const ListCase& listCase, std::ostream* out)
{
    *out << listCase.name;
}

class CatalogueListTest : public SoundCatalogueTest, public ::testing::WithParamInterface<ListCase>
{};

// Only the "sounds" entries of the list are loaded; an element that is not
// an object, or a "sounds" entry without a file name, ends the walk with
// false; the entries loaded before stay.
TEST_P(CatalogueListTest, WalksTheList)
{
    writeSounds("assets/one.dat", {{1, "one.ogg"}, {2, "two.ogg"}});
    writeSounds("assets/three.dat", {{3, "three.ogg"}});
    writeList("assets/", GetParam().json);

    SoundCatalogue catalogue;
    EXPECT_EQ(catalogue.loadClientFiles("/assets/"), GetParam().loaded);
    EXPECT_EQ(catalogue.getSoundFiles(), GetParam().files);
    EXPECT_TRUE(takeErrors().empty());
}

// What one.dat holds in WalksTheList; the two must change together.
const SoundFiles OneAndTwo{{1, "one.ogg"}, {2, "two.ogg"}};

INSTANTIATE_TEST_SUITE_P(Lists, CatalogueListTest, ::testing::Values(
    ListCase{"EmptyArray", "[]", true, {}},
    ListCase{"Null", "null", true, {}},
    ListCase{"OnlySounds", R"([{"type": "appearances", "file": "three.dat"}, {"type": "sounds", "file": "one.dat"}])", true, OneAndTwo},
    ListCase{"ObjectValues", R"({"a": {"type": "sounds", "file": "one.dat"}, "b": {"type": "sounds", "file": "three.dat"}})", true,
             {{1, "one.ogg"}, {2, "two.ogg"}, {3, "three.ogg"}}},
    ListCase{"OtherKeysAndTypes", R"([{"file": "three.dat"}, {"type": 5, "file": "three.dat"}, {"type": "sounds", "file": "one.dat", "x": 1}])", true, OneAndTwo},
    ListCase{"NumberFirst", R"([7, {"type": "sounds", "file": "one.dat"}])", false, {}},
    ListCase{"NumberAfter", R"([{"type": "sounds", "file": "one.dat"}, 7, {"type": "sounds", "file": "three.dat"}])", false, OneAndTwo},
    ListCase{"NoFile", R"([{"type": "sounds"}])", false, {}},
    ListCase{"FileNotAString", R"([{"type": "sounds", "file": 3}])", false, {}},
    ListCase{"Malformed", R"([{"type": "sounds", )", false, {}},
    ListCase{"Comment", "// sounds\n[]", false, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A listed file that is missing or does not parse is reported with the
// name the list gives; the walk goes on and the load still succeeds.
TEST_F(SoundCatalogueTest, ReportsABadSoundbankAndGoesOn)
{
    writeSounds("assets/one.dat", {{1, "one.ogg"}});
    writeBytes("assets/corrupt.dat", "\x0a\xff\xff\xff\xff\x0f");
    writeList("assets/", R"([{"type": "sounds", "file": "corrupt.dat"}, {"type": "sounds", "file": "missing.dat"},
                             {"type": "sounds", "file": "one.dat"}])");

    SoundCatalogue catalogue;
    EXPECT_TRUE(catalogue.loadClientFiles("/assets/"));
    EXPECT_EQ(catalogue.getAudioFileNameById(1), "one.ogg");
    const std::vector<std::string> errors = takeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ERROR: Failed to load soundbank 'corrupt.dat': Couldn't parse appearances lib.");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the text after the path is left open.
    EXPECT_EQ(errors[1].rfind("ERROR: Failed to load soundbank 'missing.dat': unable to open file '/assets/missing.dat'", 0), 0u) << errors[1];
}

// Later entries replace the names of earlier ones with the same id, in one
// file and across loads; loading the same directory again changes nothing.
TEST_F(SoundCatalogueTest, LaterEntriesWinAndLoadsAdd)
{
    // Id 1 appears twice to test replacement within one file, and 4294967295 is the largest id a
    // uint32_t can hold.
    writeSounds("first/a.dat", {{1, "old.ogg"}, {1, "new.ogg"}, {2, "two.ogg"}, {4294967295u, "last.ogg"}});
    writeList("first/", R"([{"type": "sounds", "file": "a.dat"}])");
    writeSounds("second/b.dat", {{2, "second-two.ogg"}, {5, "five.ogg"}});
    writeList("second/", R"([{"type": "sounds", "file": "b.dat"}])");

    SoundCatalogue catalogue;
    ASSERT_TRUE(catalogue.loadClientFiles("/first/"));
    // A copy, so it still shows the first load when the map is compared after the second.
    const SoundFiles first = catalogue.getSoundFiles();
    EXPECT_EQ(first, (SoundFiles{{1, "new.ogg"}, {2, "two.ogg"}, {4294967295u, "last.ogg"}}));
    ASSERT_TRUE(catalogue.loadClientFiles("/first/"));
    EXPECT_EQ(catalogue.getSoundFiles(), first);

    ASSERT_TRUE(catalogue.loadClientFiles("/second/"));
    EXPECT_EQ(catalogue.getAudioFileNameById(1), "new.ogg");
    EXPECT_EQ(catalogue.getAudioFileNameById(2), "second-two.ogg");
    EXPECT_EQ(catalogue.getAudioFileNameById(5), "five.ogg");
    EXPECT_EQ(catalogue.getAudioFileNameById(3), "");
    // Converted to uint32_t, -1 would be 4294967295, the id stored above as last.ogg. The empty
    // result shows that a negative id does not wrap round to that entry.
    EXPECT_EQ(catalogue.getAudioFileNameById(-1), "") << "a negative id is never found";
}

// A missing list is worth a warning only for clients from version 1300 on.
TEST_F(SoundCatalogueTest, WarnsOfAMissingListFromVersion1300)
{
    // The values 1299 and 1300 sit on either side of the limit, and 0 is the lowest version there
    // can be.
    for (const uint16_t version : {uint16_t(0), uint16_t(1299), uint16_t(1300), uint16_t(1412)}) {
        // Static, so that the lambda below can read it without a capture; each turn assigns the
        // version under test.
        static uint16_t s_version;
        s_version = version;
        SoundCatalogue::setClientVersionSource([] { return s_version; });
        std::vector<std::string> warnings;
        g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t) {
            if (level == Fw::LogWarning)
                warnings.push_back(text);
        });
        SoundCatalogue catalogue;
        EXPECT_FALSE(catalogue.loadClientFiles("/nowhere/"));
        takeErrors();
        if (version < 1300) {
            EXPECT_TRUE(warnings.empty()) << version;
        } else {
            ASSERT_EQ(warnings.size(), 1u) << version;
            EXPECT_EQ(warnings[0].rfind("WARNING: Failed to load '/nowhere/' (Sounds): unable to open file '/nowhere/catalog-sound.json'", 0), 0u)
                << warnings[0];
        }
    }
}

// The schema: an empty file is an empty catalogue, absent fields read as
// their zero values, repeated numbers are written one tag per value and
// read in either form.
TEST(SoundCatalogueSchema, ReadsAndWritesTheWireForms)
{
    pb::Sounds empty;
    ASSERT_TRUE(empty.ParseFromString(""));
    // Sizes are not negative, so a sum of 0 means that each of the five lists is empty.
    EXPECT_EQ(empty.sound_size() + empty.numeric_sound_effect_size() + empty.ambience_stream_size() +
                  empty.ambience_object_stream_size() + empty.music_template_size(), 0);

    pb::Sounds bare;
    // The length is given because the bytes contain a zero, at which a string built from the bare
    // literal would end.
    ASSERT_TRUE(bare.ParseFromString(std::string("\x0a\x00", 2)));
    ASSERT_EQ(bare.sound_size(), 1);
    EXPECT_EQ(bare.sound(0).id(), 0u);
    EXPECT_EQ(bare.sound(0).filename(), "");

    // ambience_object_stream (4) holding counted_appearance_types (2): 1, 2, 150.
    const std::string oneTagEach("\x22\x07\x10\x01\x10\x02\x10\x96\x01", 9);
    // The same three values behind a single tag and a length, instead of a tag before each value.
    const std::string packed("\x22\x06\x12\x04\x01\x02\x96\x01", 8);
    for (const std::string& bytes : {oneTagEach, packed}) {
        pb::Sounds sounds;
        ASSERT_TRUE(sounds.ParseFromString(bytes));
        ASSERT_EQ(sounds.ambience_object_stream_size(), 1);
        const auto& types = sounds.ambience_object_stream(0).counted_appearance_types();
        EXPECT_EQ(std::vector<uint32_t>(types.begin(), types.end()), (std::vector<uint32_t>{1, 2, 150}));
        // Both inputs must come out in the one-tag-per-value form, so a packed file does not keep
        // its form when written again.
        EXPECT_EQ(sounds.SerializeAsString(), oneTagEach);
    }

    EXPECT_EQ(pb::ESoundEffectType_descriptor()->value_count(), 335);
    EXPECT_EQ(pb::SOUND_EFFECT_TYPE_GodspellKillAllMonsters, 10001);
    EXPECT_EQ(pb::Sound::descriptor()->full_name(), "korvalin.protobuf.sounds.Sound");
}

} // namespace

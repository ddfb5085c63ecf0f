/*
 * Tests the command line and the output of the tool that dumps a DAT file as JSON. A table of
 * argument lists covers parsing, which either takes the dump options out of the list, leaves the
 * list alone or throws. The remaining tests run the tool on DAT files written by the asset
 * generator and compare the JSON it leaves on disk. A run also sets the global game features for
 * the requested version, and these decide how the file is read.
 */
#include "thingsfixture.h"

#include <nlohmann/json.hpp>

#include "common/assetgen.h"
#include "common/files.h"
#include "things/datdump.h"

using nlohmann::ordered_json;

namespace {

// A case has one of three outcomes. A text in error means parsing must throw it, a value in
// expected means those options, and neither means that no dump was asked for.
struct ParseCase
{
    const char* name;
    std::vector<std::string> args;
    std::optional<DatDumpOptions> expected;
    const char* error;
};

// Puts the program name in front, as in a real argument list. It is also the one entry that must
// remain after a successful parse.
std::vector<std::string> argsOf(std::initializer_list<const char*> values)
{
    std::vector<std::string> args{"korvalin"};
    args.insert(args.end(), values.begin(), values.end());
    return args;
}

// The path is what parsing makes of version 1098 alone, as no argument names the file. The same
// options drive the runs further down, where the fixture has put a set at that place.
DatDumpOptions options(std::string output = {}, bool compact = false)
{
    return {"data/things/1098/Morva.dat", std::move(output), 1098, compact};
}

bool sameOptions(const DatDumpOptions& a, const DatDumpOptions& b)
{
    return a.datPath == b.datPath && a.outputPath == b.outputPath && a.clientVersion == b.clientVersion &&
           a.compact == b.compact;
}

} // namespace

class DatDumpParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(DatDumpParse, TakesItsOptionsOutOfTheArguments)
{
    const ParseCase& c = GetParam();
    // Parsing removes what it takes from the list it is given, so it works on a copy and the case
    // keeps the original to compare with.
    std::vector<std::string> args = c.args;
    // Error cases end here. What a failed parse leaves in the list is not checked.
    if (c.error[0] != '\0') {
        try {
            DatDump::parseArguments(args);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        return;
    }
    const std::optional<DatDumpOptions> parsed = DatDump::parseArguments(args);
    // Stops the test on a mismatch, since both optionals are dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) {
        EXPECT_EQ(args, c.args) << "the list stays as it was";
        return;
    }
    EXPECT_TRUE(sameOptions(*parsed, *c.expected)) << parsed->datPath << " " << parsed->outputPath;
    EXPECT_EQ(args, std::vector<std::string>{"korvalin"});
}

// An option may be joined to its value or followed by it, and the order of the options after the
// first does not matter. An argument like -mobile is an error only beside a dump request; without
// one it is left for the program to handle.
const ParseCase ParseCases[] = {
    {"Joined", argsOf({"--dump-dat-to-json=1098"}), options(), ""},
    {"Separate", argsOf({"--dump-dat-to-json", "1098"}), options(), ""},
    {"CompactFirst", argsOf({"--dump-dat-to-json=1098", "--dump-dat-compact", "--dump-dat-output=x"}), options("x", true), ""},
    {"CompactLast", argsOf({"--dump-dat-to-json=1098", "--dump-dat-output", "x", "--dump-dat-compact"}), options("x", true), ""},
    {"NoValue", argsOf({"--dump-dat-to-json"}), std::nullopt, "--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)"},
    {"NotANumber", argsOf({"--dump-dat-to-json=abc"}), std::nullopt, "invalid stoi argument"},
    {"TooLarge", argsOf({"--dump-dat-to-json=99999999999"}), std::nullopt, "stoi argument out of range"},
    {"Unknown", argsOf({"--dump-dat-to-json=1098", "-mobile"}), std::nullopt, "unknown datdump argument: -mobile"},
    {"Absent", argsOf({"-mobile", "x"}), std::nullopt, ""}};
// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and wants each to be unique.
INSTANTIATE_TEST_SUITE_P(Arguments, DatDumpParse, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DatDumpTest : public ThingsTest
{
protected:
    // The set is written under path(), after the base fixture is ready, and the relative DAT path
    // in the options then leads to it.
    void SetUp() override
    {
        ThingsTest::SetUp();
        assetgen::writeSyntheticSet(path("data/things/1098"), "Morva");
    }
    // Takes the options by value because it replaces the output path. The check is an EXPECT since
    // GoogleTest's fatal assertions cannot be used in a function that returns a value.
    ordered_json dump(DatDumpOptions options)
    {
        options.outputPath = path("out.json");
        EXPECT_TRUE(DatDump::run(options));
        return ordered_json::parse(readFile(options.outputPath));
    }
};

TEST_F(DatDumpTest, TheSyntheticSetDumpsToItsRecordedDocument)
{
    const ordered_json document = dump(options());
    const ordered_json expected = ordered_json::parse(readFile(std::string(KVN_THINGS_FIXTURES) + "/synthetic-1098.json"));
    EXPECT_EQ(document, expected) << document.dump(2);
    EXPECT_EQ(document.dump(), expected.dump()) << "the keys keep their order";

    // An item writes every flag, and one that is not set appears as "none" instead of being left
    // out or false. That is why the number of keys is the same for all items.
    const ordered_json& items = document["categories"]["items"];
    for (const ordered_json& item : items) {
        ASSERT_EQ(item["flags"].size(), 45u);
        for (const auto& [key, value] : item["flags"].items())
            EXPECT_TRUE(value == true || value == "none") << key;
    }
    EXPECT_EQ(items[2]["light"], "none");
    EXPECT_EQ(items[2]["displacement"], "none");
    // A creature is treated the other way round from an item: keys that do not apply to it are
    // missing, not "none".
    const ordered_json& outfit = document["categories"]["creatures"][0];
    EXPECT_FALSE(outfit.contains("light") || outfit.contains("flags") || outfit.contains("groundSpeed"));
    EXPECT_FALSE(outfit.contains("description"));
}

TEST_F(DatDumpTest, CompactAndIndentedOutputsHoldTheSameDocument)
{
    DatDumpOptions compact = options(path("compact.json"), true);
    ASSERT_TRUE(DatDump::run(compact));
    const std::string compactText = readFile(compact.outputPath);
    // One line break in the whole text, and it is the last character, so the compact document
    // takes a single line.
    EXPECT_EQ(std::count(compactText.begin(), compactText.end(), '\n'), 1);
    EXPECT_EQ(compactText.back(), '\n');
    DatDumpOptions indented = options(path("indented.json"));
    ASSERT_TRUE(DatDump::run(indented));
    const std::string indentedText = readFile(indented.outputPath);
    // The first 20 characters show the indent of two spaces and the signature as the first key.
    EXPECT_EQ(indentedText.substr(0, 20), "{\n  \"datSignature\": ");
    EXPECT_EQ(ordered_json::parse(compactText), ordered_json::parse(indentedText));
}

TEST_F(DatDumpTest, TheVersionSelectsTheLayoutFeatures)
{
    struct Case
    {
        int version;
        bool u32, animators, groups;
    };
    // Versions 1056 and 1057 sit on either side of the step that brings in frame groups; 959 has
    // none of the three features.
    const Case cases[] = {{959, false, false, false}, {1056, true, true, false}, {1057, true, true, true}};
    for (const Case& c : cases) {
        assetgen::DatFile dat;
        dat.items.resize(1);
        dat.items.front().groups.front().sprites = {1};
        // The file must be written in the layout the tool will choose for that version, or it
        // would be misread. DatLayout takes groups before animators, the reverse of their order in
        // Case.
        writeFile("data/things/" + std::to_string(c.version) + "/Morva.dat",
                  assetgen::writeDat(dat, assetgen::DatLayout{static_cast<uint16_t>(c.version), c.u32, c.groups, c.animators}));
        DatDumpOptions o{"data/things/" + std::to_string(c.version) + "/Morva.dat", path("v.json"), c.version, false};
        ASSERT_TRUE(DatDump::run(o)) << c.version;
        // The features are looked up by number: 18 goes with wide sprite ids, 59 with animators
        // and 71 with frame groups.
        EXPECT_EQ(g_gameFeatures.getFeature(18), c.u32) << c.version;
        EXPECT_EQ(g_gameFeatures.getFeature(59), c.animators) << c.version;
        EXPECT_EQ(g_gameFeatures.getFeature(71), c.groups) << c.version;
    }
}

TEST_F(DatDumpTest, FailuresRaiseTheirTextAndLeaveTheToolReadyToRunAgain)
{
    // A run that succeeds gives an empty text, which matches none of the expected messages.
    const auto errorOf = [](const DatDumpOptions& o) -> std::string {
        try {
            DatDump::run(o);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(errorOf(DatDumpOptions{}), "--dump-dat-to-json requires a DAT file path (e.g. --dump-dat-to-json=data/Morva.dat)");
    // Each call has one thing wrong. Here the version is fine and the file is absent; in the next
    // the file exists and the version is refused.
    EXPECT_EQ(errorOf({"data/things/1/Morva.dat", "", 1098, false}), "unable to load DAT file: data/things/1/Morva.dat");
    EXPECT_EQ(errorOf({"data/things/1098/Morva.dat", "", 739, false}), "Client version 739 not supported");
    // The tool does not create missing folders for its output.
    EXPECT_EQ(errorOf(options(path("no/such/folder/out.json"))), "unable to open output file: " + path("no/such/folder/out.json"));
    // The disk is full: the write that follows the open fails.
    EXPECT_EQ(errorOf(options("/dev/full")), "unable to write output file: /dev/full");
    EXPECT_EQ(dump(options())["clientVersion"], 1098) << "a run after failures works";
    // A number that is no category gives a fallback text and not an exception.
    EXPECT_EQ(DatDump::categoryName(9), "unknown (fixme bug in the source code!)");
}

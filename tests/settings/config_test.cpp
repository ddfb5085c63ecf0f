/*
 * Tests a single Config: its values, lists and nodes, and how they reach a file. A fresh Config
 * already accepts changes, load ties it to a file name, and save writes the document back in the
 * order its tags were first set. After unload the object finds nothing and drops changes. A file
 * that cannot be parsed is copied aside before the first save replaces it.
 */
#include <sstream>
#include <string>
#include <vector>

#include "kzml/kzmltesting.h"

#include "settings/config.h"

using kzmltest::VirtualFiles;

namespace {

// Reduces emitted text to its unindented tags in file order: "volume: 80" gives "volume", and
// indented child lines are skipped. A line without a colon is kept whole, as find then returns
// npos.
std::vector<std::string> topLevelTags(const std::string& emitted)
{
    std::vector<std::string> tags;
    std::istringstream in(emitted);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ' ')
            tags.push_back(line.substr(0, line.find(':')));
    }
    return tags;
}

} // namespace

TEST(ConfigTest, ValuesReplaceInPlaceAndEmptyRemoves)
{
    VirtualFiles files;
    Config config;
    config.setValue("first", "1");
    config.setValue("volume", "50");
    config.setValue("last", "x");
    // Setting the tag again must keep its place between "first" and "last", which the saved order
    // confirms below.
    config.setValue("volume", "80");
    EXPECT_EQ(config.getValue("volume"), "80");
    EXPECT_EQ(config.getValue("missing"), "");
    EXPECT_TRUE(config.exists("volume"));

    // The load fails but still gives the config its file name and keeps its values; without the
    // name the save below would fail.
    ASSERT_TRUE(config.load("/missing.kzml") == false);
    config.setValue("volume", "80");
    EXPECT_TRUE(config.save());
    EXPECT_EQ(topLevelTags(files.read("missing.kzml")), (std::vector<std::string>{"first", "volume", "last"}));

    config.setValue("volume", "");
    EXPECT_FALSE(config.exists("volume"));
    config.remove("first");
    // Removing an unknown tag has no effect, so "last" alone is left to be saved.
    config.remove("never there");
    EXPECT_TRUE(config.save());
    EXPECT_EQ(files.read("missing.kzml"), "last: x\n");
}

TEST(ConfigTest, Lists)
{
    Config config;
    // Order and duplicates are kept, so the size is 3 and not 2.
    config.setList("servers", {"a.example", "b.example", "a.example"});
    EXPECT_EQ(config.getList("servers"), (std::vector<std::string>{"a.example", "b.example", "a.example"}));
    EXPECT_EQ(config.getNodeSize("servers"), 3);
    // A second setList replaces the old items instead of adding to them.
    config.setList("servers", {"c"});
    EXPECT_EQ(config.getList("servers"), (std::vector<std::string>{"c"}));

    // An empty list removes the tag, as an empty value does.
    config.setList("servers", {});
    EXPECT_FALSE(config.exists("servers"));
    EXPECT_TRUE(config.getList("servers").empty());
    EXPECT_EQ(config.getNodeSize("servers"), 0);
}

TEST(ConfigTest, NodesAreClonedInAndSharedOut)
{
    VirtualFiles files;
    Config config;
    config.load("/nodes.kzml");

    KZMLNodePtr window = KZMLNode::create("anything");
    window->addChild(KZMLNode::create("x", "1"));
    config.setNode("window", window);
    // Added to the caller's node after setNode, so the config's own clone still has one child.
    window->addChild(KZMLNode::create("y", "2"));
    EXPECT_EQ(config.getNodeSize("window"), 1);
    EXPECT_TRUE(config.getNode("window")->isUnique());

    // The document's node itself: changes reach the file.
    config.getNode("window")->addChild(KZMLNode::create("z", "3"));
    KZMLNodePtr more = KZMLNode::create("ignored");
    more->addChild(KZMLNode::create("x", "9"));
    // Merging overwrites x, 1 becoming 9, and leaves z at 3 because `more` does not mention it.
    config.mergeNode("window", more);
    EXPECT_EQ(config.getNode("window")->valueAt<int>("x"), 9);
    EXPECT_EQ(config.getNode("window")->valueAt<int>("z"), 3);

    // Unlike mergeNode, setNode drops what was there: z goes and only x remains, hence size 1.
    config.setNode("window", more);
    EXPECT_EQ(config.getNodeSize("window"), 1);

    // A default is placed as a copy, saved at once, and handed back itself.
    KZMLNodePtr defaults = KZMLNode::create("d");
    defaults->addChild(KZMLNode::create("w", "5"));
    EXPECT_EQ(config.getOrCreateNode("panel", defaults), defaults);
    EXPECT_NE(config.getNode("panel"), defaults);
    EXPECT_NE(files.read("nodes.kzml").find("panel:\n  w: 5"), std::string::npos) << files.read("nodes.kzml");
    // The tag exists by now, so the new default is ignored and the stored node comes back.
    EXPECT_EQ(config.getOrCreateNode("panel", KZMLNode::create("other")), config.getNode("panel"));
    EXPECT_EQ(config.getOrCreateNode("absent"), nullptr);
}

TEST(ConfigTest, UnloadedConfigFindsNothingAndIgnoresChanges)
{
    VirtualFiles files;
    files.write("a.kzml", "k: v\nl: [1, 2]\n");
    Config config;
    // Nothing has been loaded yet, so there is nothing to unload.
    EXPECT_FALSE(config.unload());
    ASSERT_TRUE(config.load("/a.kzml"));
    EXPECT_EQ(config.getValue("k"), "v");
    EXPECT_TRUE(config.unload());
    EXPECT_FALSE(config.unload());

    // From here each change must be dropped: unlike a fresh Config, an unloaded one has no
    // document to hold it.
    config.setValue("k", "w");
    config.setList("l", {"3"});
    config.setNode("n", KZMLNode::create("n"));
    config.clear();
    EXPECT_EQ(config.getValue("k"), "");
    EXPECT_TRUE(config.getList("l").empty());
    EXPECT_FALSE(config.exists("k"));
    EXPECT_EQ(config.getNode("k"), nullptr);
    EXPECT_EQ(config.getNodeSize("l"), 0);
    EXPECT_EQ(config.getOrCreateNode("n", KZMLNode::create("n")), nullptr);
    EXPECT_EQ(config.getFileName(), "");
    EXPECT_FALSE(config.save());
    // Neither clear nor the refused save touched the file.
    EXPECT_EQ(files.read("a.kzml"), "k: v\nl: [1, 2]\n");
}

TEST(ConfigTest, UnreadableFileIsKeptBesideBeforeBeingSavedOver)
{
    VirtualFiles files;
    const std::string broken = "a\n   b: 1\n";
    files.write("settings.kzml", broken);

    Config config;
    // Set before the failed load to show that such a load does not discard the current content.
    config.setValue("kept", "yes");
    LogCapture log;
    EXPECT_FALSE(config.load("/settings.kzml"));
    EXPECT_EQ(log.text(), "ERROR: Unable to parse configuration file '/settings.kzml': "
                          "KZML error in '/settings.kzml' at line 2: must indent every 2 spaces\n");
    EXPECT_TRUE(config.hasUnreadableFile());
    EXPECT_EQ(config.getFileName(), "/settings.kzml");
    EXPECT_EQ(config.getValue("kept"), "yes");

    // A second capture, so that the warning is looked for only in what the save logs.
    LogCapture saveLog;
    EXPECT_TRUE(config.save());
    EXPECT_NE(saveLog.text().find("WARNING: Configuration file '/settings.kzml' could not be read; kept it as '/settings.kzml.bak'"),
              std::string::npos);
    EXPECT_EQ(files.read("settings.kzml.bak"), broken);
    EXPECT_EQ(files.read("settings.kzml"), "kept: yes\n");

    // Once kept, later saves just write.
    files.write("settings.kzml.bak", "older");
    EXPECT_TRUE(config.save());
    EXPECT_EQ(files.read("settings.kzml.bak"), "older");
}

TEST(ConfigTest, SaveNeedsAFileName)
{
    // Without a load there is no file name, so save has no target.
    Config config;
    config.setValue("a", "1");
    EXPECT_FALSE(config.save());
}

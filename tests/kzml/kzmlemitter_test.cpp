/*
 * Compares the text written by emit() and save() with exact expected strings, for trees built by
 * hand and trees read from text. Parsing emitted text must give a tree that emits the same again,
 * apart from a keep-all block at the very end, which gains a line feed.
 */
#include <string>

#include "kzml/kzmltesting.h"

using kzmltest::parseText;

TEST(KZMLEmitterTest, WorkedExample)
{
    KZMLDocumentPtr doc = KZMLDocument::create();
    KZMLNodePtr window = KZMLNode::create("window", true);
    window->addChild(KZMLNode::create("title", "Options"));
    window->addChild(KZMLNode::create("size", "300 200"));
    // Neither unique nor valued, so its line gets no colon; the entries added by writeIn() have no
    // tag and become dashes.
    KZMLNodePtr flags = KZMLNode::create("flags");
    flags->writeIn("a");
    flags->writeIn("b");
    window->addChild(flags);
    KZMLNodePtr hint = KZMLNode::create("hint");
    hint->setNull(true);
    window->addChild(hint);
    window->addChild(KZMLNode::create("text", "one\ntwo"));
    doc->addChild(window);

    EXPECT_EQ(doc->emit(),
              "window:\n"
              "  title: Options\n"
              "  size: 300 200\n"
              "  flags\n"
              "    - a\n"
              "    - b\n"
              "  hint: ~\n"
              "  text: |-\n"
              "    one\n"
              "    two\n");
    // A node writes its own line and no final line feed.
    EXPECT_EQ(flags->emit(), "flags\n  - a\n  - b");
}

TEST(KZMLEmitterTest, LineFormsByFlagsAndValue)
{
    // Flag and value are set apart, so that each can be varied without the other.
    const auto line = [](const std::string& tag, const std::string& value, bool unique) {
        KZMLNodePtr node = KZMLNode::create(tag, unique);
        node->setValue(value);
        return node->emit();
    };
    EXPECT_EQ(line("plain", "", false), "plain");
    EXPECT_EQ(line("unique", "", true), "unique:");
    EXPECT_EQ(line("valued", "v", false), "valued: v");
    EXPECT_EQ(line("", "", false), "-");
    EXPECT_EQ(line("", "item", true), "- item");
    EXPECT_EQ(line("q", R"("a \"b\"\tc")", true), "q: a \"b\"\tc");
    // Quotes and escapes are resolved before the block form is chosen. One final line feed gives
    // "|", none gives "|-", and more than one gives "|+".
    EXPECT_EQ(line("q", R"("one\ntwo\n")", true), "q: |\n  one\n  two");
    EXPECT_EQ(line("k", "x\n\n", true), "k: |+\n  x\n  ");
    EXPECT_EQ(KZMLDocument::create()->emit(), "\n");
}

TEST(KZMLEmitterTest, EmittedDocumentsReadBack)
{
    const std::string text =
        "plain\n"
        "unique:\n"
        "nested:\n"
        "  -\n"
        "    x: 1\n"
        "  - item\n"
        "  deeper\n"
        "    value: 200 100\n"
        "one: |\n"
        "  line\n"
        "  \n"
        "  after blank\n"
        "none: |-\n"
        "  a\n"
        "  b\n"
        "many: |+\n"
        "  a\n"
        "  \n"
        "  \n"
        "hint: ~\n"
        "last: x\n";
    const KZMLDocumentPtr doc = parseText(text);
    // Holds only because the input is already in the emitter's own layout.
    EXPECT_EQ(doc->emit(), text);
    EXPECT_EQ(parseText(doc->emit())->emit(), text);
    EXPECT_FALSE(doc->at("plain")->isUnique());
    EXPECT_TRUE(doc->at("unique")->isUnique());
    // One line feed ends the "a" line and each blank line adds another, three in all.
    EXPECT_EQ(doc->valueAt<std::string>("many"), "a\n\n\n");
}

TEST(KZMLEmitterTest, KeepAllValueAtTheEndGainsALineFeedOnReading)
{
    KZMLDocumentPtr doc = KZMLDocument::create();
    doc->addChild(KZMLNode::create("tail", "x\n\n"));
    // The value's two line feeds plus the one that ends the document make three, and a keep-all
    // block counts them all when read.
    EXPECT_EQ(doc->emit(), "tail: |+\n  x\n  \n");
    EXPECT_EQ(parseText(doc->emit())->valueAt<std::string>("tail"), "x\n\n\n");
}

TEST(KZMLEmitterTest, SaveWritesThroughTheWriteDirectory)
{
    kzmltest::VirtualFiles files;
    KZMLDocumentPtr doc = KZMLDocument::create();
    doc->addChild(KZMLNode::create("volume", "80"));
    EXPECT_TRUE(doc->save("/settings.kzml"));
    // Saving also makes the path the document's source.
    EXPECT_EQ(doc->source(), "/settings.kzml");
    EXPECT_EQ(files.read("settings.kzml"), "volume: 80\n");
    EXPECT_EQ(KZMLDocument::parse("/settings.kzml")->valueAt<int>("volume"), 80);
}

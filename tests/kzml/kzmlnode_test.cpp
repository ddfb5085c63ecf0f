/*
 * Checks how nodes look up, combine, convert and keep their data, on trees built by hand and trees
 * parsed from text. The first tests cover null children, unique tags, merging, copying and
 * removal; the next cover conversions to numbers, words, points and sizes, and the messages of
 * failures. The last ones drop documents while nodes taken from them live on, then parse other
 * files of similar size, so that a text or child list left behind in released memory would show as
 * wrong content.
 */
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kzml/kzmltesting.h"

#include "stdext/geometry.h"

using kzmltest::kzmlError;
using kzmltest::parseText;

namespace {

KZMLNodePtr nullNode(const std::string& tag)
{
    KZMLNodePtr node = KZMLNode::create(tag, true);
    node->setNull(true);
    return node;
}

// Walks rawChildren(), so children hidden from children() would be listed too. An untagged entry
// "one" comes out as "=one".
std::vector<std::string> valuesOf(const KZMLNodePtr& node)
{
    std::vector<std::string> values;
    for (const KZMLNodePtr& child : node->rawChildren())
        values.push_back(std::string(child->tag()) + "=" + std::string(child->value()));
    return values;
}

} // namespace

TEST(KZMLNodeTest, NullChildrenAreCountedButInvisibleToLookups)
{
    KZMLNodePtr node = KZMLNode::create("root");
    node->addChild(nullNode("hint"));
    node->addChild(KZMLNode::create("title", "Options"));

    // size() and atIndex() count the null child, while get(), children() and the lookups by tag
    // pass over it.
    EXPECT_EQ(node->size(), 2u);
    EXPECT_TRUE(node->atIndex(0)->isNull());
    EXPECT_EQ(node->get("hint"), nullptr);
    EXPECT_EQ(node->children().size(), 1u);
    // A null child counts as missing, so the fallback applies; without a fallback the same lookup
    // throws.
    EXPECT_EQ(node->valueAt<std::string>("hint", "fallback"), "fallback");
    EXPECT_EQ(kzmlError([&] { node->at("hint"); }), "KZML error: child node with tag 'hint' not found");
    EXPECT_EQ(kzmlError([&] { node->valueAt<int>("hint"); }), "KZML error: child node with tag 'hint' not found");
    EXPECT_EQ(node->emit(), "root\n  hint: ~\n  title: Options");

    KZMLNodePtr onlyNull = KZMLNode::create("box");
    onlyNull->addChild(nullNode("a"));
    // Null children alone do not make a node a parent, although size() would count them.
    EXPECT_FALSE(onlyNull->hasChildren());
    EXPECT_TRUE(node->hasChildren());
}

TEST(KZMLNodeTest, IndexLookupFailsOutsideTheChildren)
{
    KZMLNodePtr node = KZMLNode::create("root");
    node->writeIn("x");
    EXPECT_EQ(node->atIndex(0)->value(), "x");
    EXPECT_EQ(kzmlError([&] { node->atIndex(1); }), "KZML error: child node with index '1' not found");
    // A negative index is refused with the same message, not counted from the end.
    EXPECT_EQ(kzmlError([&] { node->atIndex(-1); }), "KZML error: child node with index '-1' not found");
}

TEST(KZMLNodeTest, UniqueChildReplacesItsSiblingInPlace)
{
    KZMLNodePtr node = KZMLNode::create("root");
    node->addChild(KZMLNode::create("a", "1"));
    node->addChild(KZMLNode::create("b", "x"));
    node->addChild(KZMLNode::create("a", "2"));
    // The second "a" takes the place of the first instead of going to the end. Nodes created with
    // a value are unique, which is why this one replaces.
    EXPECT_EQ(valuesOf(node), (std::vector<std::string>{"a=2", "b=x"}));

    // A plain child joins a unique one of its tag and becomes unique itself.
    KZMLNodePtr plain = KZMLNode::create("b");
    plain->setValue("y");
    node->addChild(plain);
    // Uniqueness on either side is enough to replace, and it passes on to the newcomer.
    EXPECT_TRUE(plain->isUnique());
    EXPECT_EQ(valuesOf(node), (std::vector<std::string>{"a=2", "b=y"}));

    // Neither unique, and untagged entries: all are kept.
    node->addChild(KZMLNode::create("c"));
    node->addChild(KZMLNode::create("c"));
    node->writeIn("one");
    node->writeIn("one");
    EXPECT_EQ(valuesOf(node), (std::vector<std::string>{"a=2", "b=y", "c=", "c=", "=one", "=one"}));
}

TEST(KZMLNodeTest, UniqueBlockMergesIntoTheOldOne)
{
    KZMLNodePtr root = KZMLNode::create("root");
    KZMLNodePtr oldBlock = KZMLNode::create("style", "old");
    oldBlock->addChild(KZMLNode::create("color", "red"));
    oldBlock->addChild(KZMLNode::create("size", "1 1"));
    root->addChild(oldBlock);
    root->addChild(KZMLNode::create("other"));

    // Created unique but without a value of its own, so it can inherit the old block's value.
    KZMLNodePtr newBlock = KZMLNode::create("style", true);
    newBlock->setSource("/new.kzui:4");
    newBlock->addChild(KZMLNode::create("color", "blue"));
    newBlock->addChild(KZMLNode::create("margin", "2"));
    root->addChild(newBlock);

    ASSERT_EQ(root->size(), 2u);
    // The new node itself ends up in the tree, at the old one's position; pointers to the old
    // block no longer refer to a child of root.
    EXPECT_EQ(root->atIndex(0), newBlock);
    EXPECT_EQ(newBlock->value(), "old");
    EXPECT_EQ(newBlock->source(), "/new.kzui:4");
    // The old children come first: color is overwritten in its place, size survives, and margin is
    // appended.
    EXPECT_EQ(valuesOf(newBlock), (std::vector<std::string>{"color=blue", "size=1 1", "margin=2"}));
}

TEST(KZMLNodeTest, MergeKeepsTheValueWhileCopyAndCloneTakeIt)
{
    KZMLNodePtr from = KZMLNode::create("from", "v");
    from->setSource("/f.kzml:1");
    from->setNull(true);
    from->addChild(KZMLNode::create("x", "1"));

    KZMLNodePtr merged = KZMLNode::create("into");
    merged->setValue("mine");
    merged->merge(from);
    // merge() takes over the tag and source but leaves the value and both flags of the target as
    // they were.
    EXPECT_EQ(merged->tag(), "from");
    EXPECT_EQ(merged->value(), "mine");
    EXPECT_EQ(merged->source(), "/f.kzml:1");
    EXPECT_FALSE(merged->isUnique());
    EXPECT_FALSE(merged->isNull());

    KZMLNodePtr copied = KZMLNode::create("into");
    // copy() discards the target's former children, so this one must not appear in the list below.
    copied->addChild(KZMLNode::create("gone"));
    copied->copy(from);
    KZMLNodePtr cloned = from->clone();
    for (const KZMLNodePtr& node : {copied, cloned}) {
        EXPECT_EQ(node->tag(), "from");
        EXPECT_EQ(node->value(), "v");
        EXPECT_TRUE(node->isUnique());
        EXPECT_TRUE(node->isNull());
        EXPECT_EQ(valuesOf(node), (std::vector<std::string>{"x=1"}));
        // Deep copies: changing them leaves the original alone.
        EXPECT_NE(node->atIndex(0), from->atIndex(0));
    }
}

TEST(KZMLNodeTest, RemoveAndReplaceWorkByIdentity)
{
    KZMLNodePtr root = KZMLNode::create("root");
    KZMLNodePtr a = KZMLNode::create("a");
    root->addChild(a);
    root->addChild(KZMLNode::create("b"));

    // An equal tag is not enough: this is another node, so nothing is removed.
    EXPECT_FALSE(root->removeChild(KZMLNode::create("a")));
    KZMLNodePtr c = KZMLNode::create("c");
    EXPECT_TRUE(root->replaceChild(a, c));
    // The first call already took a out of root, so there is nothing left to replace.
    EXPECT_FALSE(root->replaceChild(a, c));
    EXPECT_EQ(valuesOf(root), (std::vector<std::string>{"c=", "b="}));
    EXPECT_TRUE(root->removeChild(c));
    EXPECT_EQ(valuesOf(root), (std::vector<std::string>{"b="}));
    root->clear();
    EXPECT_EQ(root->size(), 0u);
}

TEST(KZMLNodeTest, IntegerValues)
{
    // An empty text and a lone minus read as 0, and numbers beyond the range of int are clamped to
    // its ends rather than refused. The lowest int is written as a subtraction because 2147483648
    // does not fit an int. A plus sign, spaces, a fraction or a misplaced minus make the
    // conversion throw.
    const struct
    {
        const char* text;
        bool ok;
        int expected;
    } cases[] = {
        {"", true, 0}, {"-", true, 0}, {"-12", true, -12}, {"007", true, 7},
        {"99999999999", true, 2147483647}, {"-99999999999", true, -2147483647 - 1},
        {"12-", false, 0}, {"1.5", false, 0}, {"+3", false, 0}, {" 3", false, 0}, {"--1", false, 0},
    };
    for (const auto& c : cases) {
        KZMLNodePtr node = KZMLNode::create("n", c.text);
        if (c.ok)
            EXPECT_EQ(node->value<int>(), c.expected) << c.text;
        else
            EXPECT_EQ(kzmlError([&] { node->value<int>(); }),
                      fmt::format("KZML error: failed to cast node value '{}' to type 'int'", c.text));
    }
}

TEST(KZMLNodeTest, BooleanValuesAreExactWords)
{
    EXPECT_TRUE(KZMLNode::create("b", "true")->value<bool>());
    EXPECT_FALSE(KZMLNode::create("b", "false")->value<bool>());
    // Unlike for int, an empty text is an error here, and numbers or other letter cases do not
    // count as words.
    for (const char* text : {"True", "TRUE", "1", "0", ""}) {
        EXPECT_EQ(kzmlError([&] { KZMLNode::create("b", text)->value<bool>(); }),
                  fmt::format("KZML error: failed to cast node value '{}' to type 'bool'", text));
    }
}

TEST(KZMLNodeTest, TextValuesUnquoteDoubleQuotesOnly)
{
    // Escapes are resolved only inside double quotes. In the third case the raw text holds two
    // backslashes and an n: the pair becomes one backslash, which then forms a line feed with the
    // n. A lone quote gives an empty text.
    const struct
    {
        const char* raw;
        const char* expected;
    } cases[] = {
        {R"("a\"b")", "a\"b"},
        {"'single'", "'single'"},
        {R"("\\n")", "\n"},
        {R"("tab\there")", "tab\there"},
        {R"("it\'s")", "it's"},
        {R"(back\\slash)", R"(back\\slash)"},
        {"\"", ""},
        {"\"\"", ""},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KZMLNode::create("t", c.raw)->value<std::string>(), c.expected) << c.raw;
}

TEST(KZMLNodeTest, PointAndSizeValues)
{
    EXPECT_EQ(KZMLNode::create("p", "10 20")->value<Point>(), Point(10, 20));
    EXPECT_EQ(KZMLNode::create("s", "-3 4")->value<Size>(), Size(-3, 4));
    // Exactly two numbers with one space between them are accepted; even a trailing space is
    // refused.
    for (const char* text : {"10", "10 20 30", "10,20", "10 20 ", "a b"}) {
        const std::string error = kzmlError([&] { KZMLNode::create("p", text)->value<Point>(); });
        // Only the start is compared, which leaves the spelling of the type's name open.
        EXPECT_TRUE(error.starts_with(fmt::format("KZML error: failed to cast node value '{}' to type '", text))) << error;
    }
}

TEST(KZMLNodeTest, ValueLookupsByTag)
{
    KZMLDocumentPtr doc = parseText("size: 3\nname: \"x y\"\n", "/data/setup.kzml");
    EXPECT_EQ(doc->valueAt<int>("size"), 3);
    EXPECT_EQ(doc->valueAt<std::string>("name"), "x y");
    // The fallback stands in for a missing child only.
    EXPECT_EQ(doc->valueAt<int>("missing", 42), 42);
    EXPECT_EQ(kzmlError([&] { doc->valueAt<int>("missing"); }),
              "KZML error in '/data/setup.kzml': child node with tag 'missing' not found");
    // A parsed node names its own file and line.
    EXPECT_EQ(kzmlError([&] { doc->valueAt<bool>("size", false); }),
              "KZML error in '/data/setup.kzml:1': failed to cast node value '3' to type 'bool'");
}

TEST(KZMLNodeTest, ExceptionMessages)
{
    KZMLDocumentPtr doc = KZMLDocument::create();
    EXPECT_EQ(doc->tag(), "doc");
    // Without a source the line number is left out as well.
    EXPECT_EQ(KZMLException(doc, "oops", 3).what(), std::string("KZML error: oops"));
    doc->setSource("/modules/foo/foo.kzui");
    EXPECT_EQ(KZMLException(doc, "must indent every 2 spaces", 7).what(),
              std::string("KZML error in '/modules/foo/foo.kzui' at line 7: must indent every 2 spaces"));
    EXPECT_EQ(KZMLException(doc, "cannot read from input stream").what(),
              std::string("KZML error in '/modules/foo/foo.kzui': cannot read from input stream"));
    // A null document is accepted and treated like one without a source.
    EXPECT_EQ(KZMLException(KZMLDocumentPtr(), "x", 1).what(), std::string("KZML error: x"));

    // Thrown by value and caught as the common root.
    try {
        throw KZMLException(KZMLNode::create("n"), "broken");
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "KZML error: broken");
    }
}

// Parsed tags and values view their file's text: every node that takes one
// (a clone, a copy, a merge from another file) must keep that text, and one
// that lets a file go must keep copies of what it still shows of it.
TEST(KZMLNodeTest, ParsedTextsOutliveTheirDocumentsInEveryNodeThatTookThem)
{
    const auto fileOf = [](char letter) {
        // Forty letters are more than common std::string implementations store inside the object,
        // so these texts do not fit in a small buffer.
        const std::string word(40, letter);
        return fmt::format("{0}-block-tag: {0}-block-value\n  {0}-child-tag: {0}-child-value\n", word);
    };
    KZMLDocumentPtr first = parseText(fileOf('a'), "/first.kzml");
    KZMLDocumentPtr second = parseText(fileOf('b'), "/second.kzml");
    const std::string a(40, 'a');
    const std::string b(40, 'b');

    KZMLNodePtr cloned = first->atIndex(0)->clone();
    KZMLNodePtr copied = KZMLNode::create("mine", "own value that is longer than a small buffer");
    copied->copy(second->atIndex(0));
    // Takes the second file's tag and source, keeps the first file's value.
    KZMLNodePtr merged = first->atIndex(0)->clone();
    merged->merge(second->atIndex(0));
    // The node is kept, not cloned. Its tag is then replaced while its value is still the parsed
    // one, which must survive the first document.
    KZMLNodePtr changed = first->atIndex(0)->atIndex(0);
    changed->setTag(fmt::format("{}-set-tag", b));
    KZMLNodePtr child = second->atIndex(0)->atIndex(0);
    // A leaf of a file nothing else keeps, merged with one of another file.
    KZMLDocumentPtr third = parseText(fileOf('c'), "/third.kzml");
    // After the merge this leaf shows a tag from the second file and a value from the third, so it
    // needs text of both.
    KZMLNodePtr mergedLeaf = third->atIndex(0)->atIndex(0)->clone();
    mergedLeaf->merge(child);
    // From here on only the nodes taken above can keep the three files' texts alive.
    first.reset();
    second.reset();
    third.reset();
    // Files of the same sizes take the blocks the two held.
    for (char letter : {'x', 'y', 'z', 'w', 'v', 'u'}) {
        const KZMLDocumentPtr other = parseText(fileOf(letter));
        EXPECT_EQ(other->atIndex(0)->atIndex(0)->value(), fmt::format("{}-child-value", std::string(40, letter)));
    }

    EXPECT_EQ(cloned->tag(), fmt::format("{}-block-tag", a));
    EXPECT_EQ(cloned->value(), fmt::format("{}-block-value", a));
    EXPECT_EQ(cloned->source(), "/first.kzml:1");
    EXPECT_EQ(valuesOf(cloned), (std::vector<std::string>{fmt::format("{}-child-tag={}-child-value", a, a)}));
    EXPECT_EQ(copied->tag(), fmt::format("{}-block-tag", b));
    EXPECT_EQ(copied->value(), fmt::format("{}-block-value", b));
    EXPECT_EQ(copied->source(), "/second.kzml:1");
    EXPECT_EQ(merged->tag(), fmt::format("{}-block-tag", b));
    EXPECT_EQ(merged->value(), fmt::format("{}-block-value", a));
    EXPECT_EQ(merged->source(), "/second.kzml:1");
    // The child tags differ between the files, so the merge keeps both children.
    EXPECT_EQ(valuesOf(merged), (std::vector<std::string>{fmt::format("{}-child-tag={}-child-value", a, a),
                                                          fmt::format("{}-child-tag={}-child-value", b, b)}));
    EXPECT_EQ(changed->tag(), fmt::format("{}-set-tag", b));
    EXPECT_EQ(changed->value(), fmt::format("{}-child-value", a));
    // The source still names the parsed line, the second of its file, although the tag was set by
    // hand.
    EXPECT_EQ(changed->source(), "/first.kzml:2");
    EXPECT_EQ(mergedLeaf->tag(), fmt::format("{}-child-tag", b));
    EXPECT_EQ(mergedLeaf->value(), fmt::format("{}-child-value", std::string(40, 'c')));
    EXPECT_EQ(mergedLeaf->source(), "/second.kzml:2");
    EXPECT_EQ(child->tag(), fmt::format("{}-child-tag", b));
    EXPECT_EQ(child->value(), fmt::format("{}-child-value", b));
}

// A parsed node's children sit in room of its file; a node made before the
// others were read still makes its own from the file's records after the
// rest of the tree was read and dropped, and one that replaced them all and
// then took another file's tag still lists its own.
TEST(KZMLNodeTest, ParsedChildrenStayReadableWhateverHappensToTheirFile)
{
    const auto fileOf = [](char letter) {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += fmt::format("{0}block{1}\n  {0}first: {1}\n  {0}second: {1}\n", letter, i);
        return text;
    };
    // A lambda cannot name itself, so it is handed in as self. Going through every child's
    // children makes the whole tree's nodes, and the count includes the starting node.
    const auto readAll = [](const KZMLNodePtr& node, auto& self) -> size_t {
        size_t count = 1;
        for (const KZMLNodePtr& child : node->rawChildren())
            count += self(child, self);
        return count;
    };

    KZMLDocumentPtr doc = parseText(fileOf('a'));
    // Cloned before anything has read the block's children, so they must still be available from
    // the file later.
    const KZMLNodePtr unread = doc->atIndex(5)->clone();
    // Of a file that only it keeps, once its children are replaced.
    const KZMLNodePtr replaced = parseText(fileOf('r'))->atIndex(6)->clone();
    // Both indexes used below must exist, so a wrong count ends the test here.
    ASSERT_EQ(replaced->size(), 2u);
    replaced->replaceChild(replaced->atIndex(0), KZMLNode::create("own", "1"));
    replaced->replaceChild(replaced->atIndex(1), KZMLNode::create("own2", "2"));
    const KZMLNodePtr grown = doc->atIndex(7);
    // One child added and one removed leaves two, which is why the total below is still 1 + 200 *
    // 3.
    grown->addChild(KZMLNode::create("added", "3"));
    grown->removeChild(grown->atIndex(0));
    EXPECT_EQ(readAll(doc, readAll), 1u + 200u * 3u);
    doc.reset();

    const KZMLDocumentPtr other = parseText(fileOf('b'), "/other.kzml");
    // A leaf: the list does not grow, it has to move.
    replaced->merge(other->atIndex(0)->atIndex(0));
    for (char letter : {'c', 'd', 'e', 'f'})
        EXPECT_EQ(readAll(parseText(fileOf(letter)), readAll), 1u + 200u * 3u);

    EXPECT_EQ(valuesOf(unread), (std::vector<std::string>{"afirst=5", "asecond=5"}));
    EXPECT_EQ(unread->atIndex(1)->source(), "/test.kzml:18");
    EXPECT_EQ(replaced->tag(), "bfirst");
    // Merging a childless leaf changes the tag but must leave the node's own two children in
    // place.
    EXPECT_EQ(valuesOf(replaced), (std::vector<std::string>{"own=1", "own2=2"}));
    EXPECT_EQ(valuesOf(grown), (std::vector<std::string>{"asecond=7", "added=3"}));
}

// A style key's "!tag" is set to the rest of its own tag: setting a text from
// a view of itself keeps the part, whether the text is short, long or parsed.
TEST(KZMLNodeTest, TextsSetFromViewsOfThemselvesKeepThatPart)
{
    const std::string longText = "!a tag well beyond the length of a short text";
    const KZMLDocumentPtr doc = parseText(fmt::format("!short: !v\n{}: {}\n", longText, longText));
    // Thirteen bytes become twelve: from a copy of its own to one inside.
    const KZMLNodePtr nodes[] = {KZMLNode::create("!short", "!v"), KZMLNode::create("!thirteen-tag", "!thirteen-val"),
                                 KZMLNode::create(longText, longText),
                                 doc->atIndex(0), doc->atIndex(1)};
    for (const KZMLNodePtr& node : nodes) {
        // Copied into strings first, because tag() and value() return views of the very texts that
        // are about to change.
        const std::string tag(node->tag().substr(1));
        const std::string value(node->value().substr(1));
        // The argument is a view into the tag being replaced, so it has to be read before the old
        // text is overwritten or released.
        node->setTag(node->tag().substr(1));
        node->setValue(node->value().substr(1));
        EXPECT_EQ(node->tag(), tag);
        EXPECT_EQ(node->value(), value);
        EXPECT_TRUE(node->hasTag());
        // Setting an empty text leaves the node without a value, whatever kind of storage the old
        // one had.
        node->setValue("");
        EXPECT_FALSE(node->hasValue());
        EXPECT_EQ(node->value(), "");
    }
}

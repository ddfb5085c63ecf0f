/*
 * Small KZML texts go through the parser, and the resulting tree is compared with literals: node
 * order, values, flags, sources, variables, errors and log messages. Most cases call `parseText`,
 * whose document counts as "/test.kzml" unless a second argument names another source. `describe`
 * turns a tree into one line, so a single comparison covers structure and content together. Cases
 * about paths and file errors write through `VirtualFiles` and call `KZMLDocument::parse`. Those
 * about variables hold a `LogCapture` across the parse, because variable problems are logged while
 * the document is still returned.
 */
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "kzml/kzmltesting.h"

#include "stdext/geometry.h"

using kzmltest::kzmlError;
using kzmltest::parseText;
using kzmltest::VirtualFiles;

namespace {

// "tag=value" of every child, with flags: !unique, ~null.
std::string describe(const KZMLNodePtr& node)
{
    std::string text;
    // Null nodes are among the raw children, which is how "empty=!~" gets into the text expected
    // by WorkedExample.
    for (const KZMLNodePtr& child : node->rawChildren()) {
        if (!text.empty())
            text += " | ";
        // Nothing is escaped: a value ending in a line feed puts its "!" on the next line, as
        // `note` does in WorkedExample.
        text += std::string(child->tag()) + "=" + std::string(child->value());
        if (child->isUnique())
            text += "!";
        if (child->isNull())
            text += "~";
        // The braces tell a node with children from one without; `a: []` therefore reads "a=!",
        // exactly like `a:`. The recursion goes as deep as the tree.
        if (child->size() > 0)
            text += " {" + describe(child) + "}";
    }
    return text;
}

} // namespace

TEST(KZMLParserTest, WorkedExample)
{
    const std::string text =
        "// a comment, and a blank line follow\n"
        "\n"
        "&accent: #3c78d8\n"
        "Panel\n"
        "  id: main\n"
        "  size: 200 100\n"
        "  color: $accent\n"
        "  tags: [one, two , three]\n"
        "  items:\n"
        "    - first\n"
        "    - second: entry\n"
        "  note: |\n"
        "    line one\n"
        "      indented line\n"
        "  empty: ~\n";
    const KZMLDocumentPtr doc = parseText(text, "/ui/panel.kzui");

    EXPECT_EQ(doc->tag(), "");
    EXPECT_EQ(doc->source(), "/ui/panel.kzui");
    // `$accent` shows up resolved. List entries are trimmed and have no tag, and "- second: entry"
    // stays one entry whose value is the whole "second: entry"; its colon only makes it unique.
    EXPECT_EQ(describe(doc),
              "&accent=#3c78d8! | Panel= {id=main! | size=200 100! | color=#3c78d8! | "
              "tags=! {=one | =two | =three} | items=! {=first | =second: entry!} | "
              "note=line one\n  indented line\n! | empty=!~}");
    // Globals are keyed by the bare name, without the "&" that the node's tag keeps.
    EXPECT_EQ(doc->globals(), (KZMLDocument::Globals{{"accent", "#3c78d8"}}));

    EXPECT_EQ(doc->at("&accent")->source(), "/ui/panel.kzui:3");
    const KZMLNodePtr panel = doc->at("Panel");
    EXPECT_EQ(panel->source(), "/ui/panel.kzui:4");
    EXPECT_EQ(panel->at("items")->atIndex(1)->source(), "/ui/panel.kzui:11");
    // Index 6 is `empty`, after id, size, color, tags, items and note: a null node still takes up
    // an index.
    EXPECT_EQ(panel->atIndex(6)->source(), "/ui/panel.kzui:15");
    EXPECT_EQ(panel->valueAt<Size>("size"), Size(200, 100));

    // Copies of parsed nodes keep file and line; setting a source replaces them.
    const KZMLNodePtr cloned = panel->clone();
    EXPECT_EQ(cloned->source(), "/ui/panel.kzui:4");
    EXPECT_EQ(cloned->at("note")->source(), "/ui/panel.kzui:12");
    KZMLNodePtr copied = KZMLNode::create("x");
    copied->copy(doc->at("&accent"));
    EXPECT_EQ(copied->source(), "/ui/panel.kzui:3");
    panel->at("id")->setSource("/elsewhere.kzui:1");
    EXPECT_EQ(panel->at("id")->source(), "/elsewhere.kzui:1");
    // The clone is a temporary that goes at the end of this statement, so `unread` has to hold its
    // node without it.
    KZMLNodePtr unread = doc->clone()->at("Panel")->at("size");
    unread->setSource("");
    EXPECT_EQ(unread->source(), "");
}

TEST(KZMLParserTest, NodesOutliveTheirDocumentAndItsOtherNodes)
{
    // Both are declared outside the block below, so that the document is gone by the time they are
    // read.
    KZMLNodePtr kept;
    KZMLNodePtr keptCopy;
    {
        // Built by appending: g++ 12 at -O3 misreads "literal" + std::string as an overflow.
        std::string text = "a\n  b: 1\n  c: [x, y]\nd: ";
        text.append(40, 'v').append("\n");
        const KZMLDocumentPtr doc = parseText(text, "/kept.kzml");
        kept = doc->at("a");
        keptCopy = doc->at("d")->clone();
    }
    EXPECT_EQ(kept->at("c")->atIndex(1)->value(), "y");
    EXPECT_EQ(kept->at("b")->source(), "/kept.kzml:2");
    EXPECT_EQ(keptCopy->value(), std::string(40, 'v'));
    // Changing a kept node reaches memory of its own, not of the parse.
    kept->addChild(KZMLNode::create("b", "2"));
    kept->setTag(std::string(64, 't'));
    // Dropping one survivor must not take away what the other needs: the copy's file name and line
    // are read after the document and `a` are both gone.
    kept.reset();
    EXPECT_EQ(keptCopy->source(), "/kept.kzml:4");
}

TEST(KZMLParserTest, MultilineMarkersKeepOrDropTrailingLineFeeds)
{
    const struct
    {
        const char* marker;
        const char* expected;
    } cases[] = {
        {"|", "a\n\nb\n"},
        {"|-", "a\n\nb"},
        {"|+", "a\n\nb\n\n\n"},
    };
    for (const auto& c : cases) {
        const std::string text = fmt::format("block: {}\n  a\n\n  b\n\n   \nnext: 1\n", c.marker);
        const KZMLDocumentPtr doc = parseText(text);
        EXPECT_EQ(doc->valueAt<std::string>("block"), c.expected) << c.marker;
        EXPECT_EQ(doc->at("next")->source(), "/test.kzml:7") << c.marker;
    }
}

TEST(KZMLParserTest, MultilineContentMayUseTabsAndDeeperBlanks)
{
    // The block's own indentation is four blanks, and only those are taken off: seven blanks leave
    // three. The tab and the carriage return after them are content. The line of a single blank is
    // shallower than the block, yet it gives an empty line instead of ending it.
    const KZMLDocumentPtr doc = parseText(
        "root\n"
        "  text: |-\n"
        "    \tstarts with a tab\n"
        "       seven blanks\r\n"
        " \n"
        "    end\n"
        "  after: x\n");
    const KZMLNodePtr root = doc->at("root");
    EXPECT_EQ(root->valueAt<std::string>("text"), "\tstarts with a tab\n   seven blanks\r\n\nend");
    EXPECT_EQ(root->valueAt<std::string>("after"), "x");
}

TEST(KZMLParserTest, KeepAllBlockAtTheEndOfAFileGainsALineFeed)
{
    // The result is as if an empty last line followed the final line feed: "a" and that line each
    // get one, giving "a\n\n". Without the final line feed only "a" gets one. In the test of the
    // markers, where `next` follows the block, nothing is gained.
    EXPECT_EQ(parseText("text: |+\n  a\n")->valueAt<std::string>("text"), "a\n\n");
    EXPECT_EQ(parseText("text: |+\n  a")->valueAt<std::string>("text"), "a\n");
    EXPECT_EQ(parseText("text: |\n  a\n")->valueAt<std::string>("text"), "a\n");
}

TEST(KZMLParserTest, MultilineSpecialResults)
{
    // A block's text is interpreted like a value on the tag's line: `~` makes the node null and
    // brackets make a list.
    const KZMLDocumentPtr doc = parseText("n: |-\n  ~\nl: |-\n  [x, y]\n");
    EXPECT_TRUE(doc->rawChildren()[0]->isNull());
    EXPECT_EQ(describe(doc->at("l")), "=x | =y");
}

TEST(KZMLParserTest, LineForms)
{
    const struct
    {
        const char* line;
        // Written in the form of `describe`; quotes still show here, since that prints the value
        // as written.
        const char* tree;
    } cases[] = {
        {"a:b", "a=b!"},
        {"a", "a="},
        {"a:", "a=!"},
        {"spaced tag  :   value  ", "spaced tag=value!"},
        {"http://x/y: z", "http://x/y=z!"},
        {"http://x/y:\tz", "http://x/y=z!"},
        {"https://x/y:", "https://x/y=!"},
        {"http://x/y", "http://x/y="},
        {"url: http://x/y", "url=http://x/y!"},
        {"-", "="},
        {"-5", "=5"},
        {"- a: b", "=a: b!"},
        {"a: [a,,b]", "a=! {=a | =b}"},
        {"a: [a, ,b]", "a=! {=a | = | =b}"},
        {"a: []", "a=!"},
        {"a: \"quoted\"  ", "a=\"quoted\"!"},
        {"a: 1\r", "a=1!"},
        {"a\tb: c", "a\tb=c!"},
        {"# not a node", ""},
        {"// not a node", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseText(std::string(c.line) + "\n")), c.tree) << c.line;
}

TEST(KZMLParserTest, LinesOfEveryLengthSplitAtTheirOwnFirstColon)
{
    // Lines are read in blocks of bytes: a colon may sit in any block, or
    // after the line's end in the same block, and the last line may end
    // the text without a line feed.
    for (size_t length = 1; length <= 40; ++length) {
        const std::string tag(length, 't');
        const std::string plain(length, 'p');
        // For length 3 this is "ppp", "ttt: a:b", "ppp", "tttx:ppp". The first line has no colon,
        // but the next one follows closely, so a search running past the line feed would split
        // wrongly. The "x" keeps the last tag apart from the second line's; with equal tags the
        // later unique node would replace the earlier.
        const std::string text = plain + "\n" + tag + ": a:b\n" + plain + "\n" + tag + "x:" + plain;
        EXPECT_EQ(describe(parseText(text)), fmt::format("{0}= | {1}=a:b! | {0}= | {1}x={0}!", plain, tag))
            << "length " << length;
    }
    // Indentation of any width, beyond the blocks it is read in.
    std::string deep;
    for (int depth = 0; depth < 12; ++depth)
        deep += std::string(static_cast<size_t>(depth) * 2, ' ') + fmt::format("n{}\n", depth);
    // Ten blanks mean depth 5, so after n11 this line goes back to become a second child of n4,
    // beside n5. That is the 2 expected below at depth 4, while n11, the deepest, has no child.
    deep += "          x: 1\n";
    KZMLNodePtr node = parseText(deep);
    for (int depth = 0; depth < 12; ++depth) {
        node = node->at(fmt::format("n{}", depth));
        EXPECT_EQ(node->size(), depth == 4 ? 2u : depth == 11 ? 0u : 1u) << "depth " << depth;
    }
}

TEST(KZMLParserTest, SiblingsOfOneTag)
{
    // The later unique node takes the place of the earlier one, so `a` stays ahead of `b` though
    // its value comes from the last line.
    EXPECT_EQ(describe(parseText("a: 1\nb: 0\na: 2\n")), "a=2! | b=0!");
    EXPECT_EQ(describe(parseText("a\na\n")), "a= | a=");
    // Entries of a bare "-" share a tag without being unique, so each keeps its own children.
    EXPECT_EQ(describe(parseText("-\n  x: 1\n-\n  x: 2\n")), "= {x=1!} | = {x=2!}");
    // A repeated block is merged into the first one, at its place.
    EXPECT_EQ(describe(parseText("s: [a]\n  k: 1\nt\ns: [b]\n")), "s=! {=a | k=1! | =b} | t=");
    // Lines under the merged block follow the rule among the entries it took.
    EXPECT_EQ(describe(parseText("s: [a]\n  k: 1\nt\ns: [b]\n  k: 2\n")), "s=! {=a | k=2! | =b} | t=");
}

TEST(KZMLParserTest, ParsedNodesKeepTheirIdentityAndCopiesAreTheirOwn)
{
    const KZMLDocumentPtr doc = parseText("a\n  b: 1\n  c\n    d: 2\n");
    // Copies taken before anything below them was read.
    const KZMLNodePtr clone = doc->at("a")->clone();
    const KZMLNodePtr copy = KZMLNode::create();
    copy->copy(doc->at("a"));

    // Repeated lookups must return the same node, or a change made through one of them would be
    // lost to the next.
    EXPECT_EQ(doc->at("a"), doc->at("a"));
    EXPECT_EQ(doc->at("a")->at("c")->at("d"), doc->at("a")->at("c")->at("d"));
    doc->at("a")->at("c")->at("d")->setValue("changed");
    EXPECT_EQ(doc->at("a")->at("c")->valueAt<std::string>("d"), "changed");

    // Each tree is now changed in its own way. Both copies must still have `d` as 2, although the
    // document's `d` was changed after they were taken.
    clone->at("b")->setValue("clone");
    copy->at("c")->addChild(KZMLNode::create("e", "3"));
    EXPECT_EQ(describe(doc), "a= {b=1! | c= {d=changed!}}");
    EXPECT_EQ(describe(clone), "b=clone! | c= {d=2!}");
    EXPECT_EQ(describe(copy), "b=1! | c= {d=2! | e=3!}");
    EXPECT_EQ(clone->at("c")->at("d")->source(), "/test.kzml:4");
}

TEST(KZMLParserTest, ManySiblingsFollowTheSameRules)
{
    // Beyond a few siblings the parser tracks tags itself; the outcome must
    // be the one of adding each node in turn.
    std::string text;
    // The reference tree: it gets its nodes one by one through `addChild`, so the expected outcome
    // comes from the node's own rules and not from a literal.
    KZMLNodePtr expected = KZMLNode::create();
    // Adds one line to the text and the matching node to the reference tree, keeping the two in
    // step. `separator` decides both whether a colon is written and whether the node is unique.
    const auto line = [&](const std::string& tag, const std::string& value, bool separator) {
        text += separator ? tag + ": " + value + "\n" : tag + "\n";
        KZMLNodePtr node = KZMLNode::create(tag, separator);
        if (separator)
            node->setValue(value);
        expected->addChild(node);
    };
    // As 7 and 3 share no factor, tags come both with and without a colon: k0 has one at i = 0 and
    // 21 but none at 7 and 14. The `plain` lines pile up in between until the unique one after the
    // loop.
    for (int i = 0; i < 40; ++i) {
        line(fmt::format("k{}", i % 7), std::to_string(i), i % 3 == 0);
        line("plain", "", false);
    }
    line("plain", "last", true);
    line("k1", "", false);
    line("k2", "again", true);
    // Runs of one tag: kept while none is unique, one left by a unique one,
    // which a later one of its tag replaces.
    for (int i = 0; i < 20; ++i)
        line("row", std::to_string(i), i == 12 || i == 15);
    line("col", "", false);
    line("row", "", false);
    line("col", "", false);
    EXPECT_EQ(describe(parseText(text)), describe(expected));
}

TEST(KZMLParserTest, DepthChangesFollowTheIndentation)
{
    // From `d` at depth 3 the text drops straight to `e` at depth 1, which must attach to `a` and
    // not to the nearer `b` or `c`.
    const KZMLDocumentPtr doc = parseText(
        "a\n"
        "  b\n"
        "    c\n"
        "      d\n"
        "  e\n"
        "f\n"
        "  g\n");
    EXPECT_EQ(describe(doc), "a= {b= {c= {d=}} | e=} | f= {g=}");
}

TEST(KZMLParserTest, CommentsAndBlankLinesOnlyGiveAnEmptyDocument)
{
    // A text of comments and blank lines is valid and gives no nodes, whereas a wholly empty input
    // is an error, as ErrorsNameTheFileAndLine expects.
    EXPECT_EQ(parseText("// one\n\n# two\n   \n")->size(), 0u);
    // The comment is two levels deeper than `x`, a jump that would be an error for a node.
    EXPECT_EQ(parseText("x\n// deeper comment lines are only checked for indentation\n    // here\n")->size(), 1u);
}

// Every parser error, from a real file, with its file and line.
TEST(KZMLParserTest, ErrorsNameTheFileAndLine)
{
    VirtualFiles files;
    // An odd indentation is rejected even before a comment. A line shallower than a block's
    // content ends the block and is then checked as an ordinary line, which is why the last two
    // cases fail there. The empty file's message has no line number.
    const struct
    {
        const char* contents;
        const char* error;
    } cases[] = {
        {"", "KZML error in '/bad.kzml': cannot read from input stream"},
        {"  a: 1\n", "KZML error in '/bad.kzml' at line 1: orphaned node detected (indentation error?): 'a'"},
        {"a\n    b\n", "KZML error in '/bad.kzml' at line 2: invalid indentation depth, are you indenting correctly?"},
        {"a\n   // comment\n", "KZML error in '/bad.kzml' at line 2: must indent every 2 spaces"},
        {"a\n\tb\n", "KZML error in '/bad.kzml' at line 2: indentation with tabs are not allowed"},
        {"a\n  \tb\n", "KZML error in '/bad.kzml' at line 2: indentation with tabs are not allowed"},
        {"a: |\n  x\n y\n", "KZML error in '/bad.kzml' at line 3: must indent every 2 spaces"},
        {"a\n  b: |\n    x\n\tc\n", "KZML error in '/bad.kzml' at line 4: indentation with tabs are not allowed"},
    };
    for (const auto& c : cases) {
        // Each round overwrites the same path, so a parse must see the current contents and not
        // those of an earlier case.
        files.write("bad.kzml", c.contents);
        EXPECT_EQ(kzmlError([] { KZMLDocument::parse("/bad.kzml"); }), c.error) << c.contents;
    }
}

TEST(KZMLParserTest, UnreadableStreamFails)
{
    std::istringstream in("a: 1\n");
    // The text itself is valid; the stream's state alone must make the parse fail, and the message
    // carries the given source name unchanged.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(kzmlError([&] { KZMLDocument::parse(in, "(string)"); }),
              "KZML error in '(string)': cannot read from input stream");
}

TEST(KZMLParserTest, FileParseUsesTheResolvedPathAndLetsReadErrorsThrough)
{
    VirtualFiles files;
    files.write("ok.kzml", "a: 1\n");
    const KZMLDocumentPtr doc = KZMLDocument::parse("ok.kzml");
    // The relative name is parsed, but the document and its nodes carry the resolved path with its
    // leading slash.
    EXPECT_EQ(doc->source(), "/ok.kzml");
    EXPECT_EQ(doc->at("a")->source(), "/ok.kzml:1");

    // Caught by hand because the exception's type matters. Handlers are tried in order, so
    // KZMLException comes before the general one that accepts the expected failure.
    try {
        KZMLDocument::parse("/missing.kzml");
        ADD_FAILURE() << "nothing thrown";
    } catch (const KZMLException&) {
        ADD_FAILURE() << "a missing file is the resource manager's failure";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing.kzml"), std::string::npos) << e.what();
    }
}

TEST(KZMLParserTest, VariablesResolveAlongThePathOfTheTree)
{
    LogCapture log;
    // `top` goes from $alias to $base to '12' and ends as 12 without its quotes. `&late` refers to
    // a name defined only on the next line, so working out its global fails and is logged, yet
    // `chain` still reaches 5 through it. The `&base` inside `box` hides the outer one for that
    // branch only.
    const KZMLDocumentPtr doc = parseText(
        "&base: '12'\n"
        "&alias: $base\n"
        "&late: $later\n"
        "&later: 5\n"
        "top: $alias\n"
        "chain: $late\n"
        "box\n"
        "  &inner: \"in\"\n"
        "  &base: 99\n"
        "  here: $&inner\n"
        "  shadow: $base\n"
        "  child\n"
        "    deep: $inner\n"
        "other\n"
        "  there: $inner\n"
        "  kept: $base\n"
        "  literal: $\n");
    // Taken before the lookups below, so the messages checked at the end come from the parse
    // itself.
    const std::string logged = log.text();

    EXPECT_EQ(doc->valueAt<std::string>("top"), "12");
    EXPECT_EQ(doc->valueAt<std::string>("chain"), "5");
    const KZMLNodePtr box = doc->at("box");
    // "$&inner" and "$inner" name the same variable.
    EXPECT_EQ(box->valueAt<std::string>("here"), "in");
    EXPECT_EQ(box->valueAt<std::string>("shadow"), "99");
    EXPECT_EQ(box->at("child")->valueAt<std::string>("deep"), "in");
    // Defined only in another branch: left as written.
    EXPECT_EQ(doc->at("other")->valueAt<std::string>("there"), "$inner");
    EXPECT_EQ(doc->at("other")->valueAt<std::string>("kept"), "12");
    EXPECT_EQ(doc->at("other")->valueAt<std::string>("literal"), "$");
    // Definitions keep their own text; only the document's go to the globals.
    EXPECT_EQ(doc->at("&alias")->value(), "$base");
    // `late` is absent because `later` was not yet defined when its turn came; the names defined
    // inside `box` are absent too, and `base` keeps the outer 12.
    EXPECT_EQ(doc->globals(), (KZMLDocument::Globals{{"base", "12"}, {"alias", "12"}, {"later", "5"}}));

    EXPECT_NE(logged.find("ERROR: Undefined KZML variable: later\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("ERROR: Undefined KZML variable: inner\n"), std::string::npos) << logged;
}

TEST(KZMLParserTest, VariableProblemsAreLogged)
{
    // In the first case x leads to a, a to b and b back to a, where the loop is noticed and named.
    // In the second no name is left after the "&".
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"&a: $b\n&b: $a\nx: $a\n", "ERROR: Circular KZML variable reference: a\n"},
        {"& : 1\n", "ERROR: Malformed KZML variable: &\n"},
        {"x: $nothing\n", "ERROR: Undefined KZML variable: nothing\n"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const KZMLDocumentPtr doc = parseText(c.text);
        const std::string logged = log.text();
        EXPECT_NE(logged.find(c.message), std::string::npos) << c.text << logged;
    }

    // A repeated definition replaces the first at parse time; redefining
    // with another spelling of the name overrides the global.
    LogCapture log;
    // The tags "&a" and "& a" differ, so neither node replaces the other as a sibling; both come
    // down to the name `a`, and the later value 2 wins with a warning.
    const KZMLDocumentPtr doc = parseText("&a: 1\n& a: 2\nx: $a\n");
    EXPECT_NE(log.text().find("WARNING: Overriding global KZML variable: a\n"), std::string::npos);
    EXPECT_EQ(doc->valueAt<std::string>("x"), "2");
    EXPECT_EQ(doc->globals().at("a"), "2");
}

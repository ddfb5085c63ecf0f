/*
 * Checks the node tree that the parser builds and other code changes: inserting, moving, removing
 * and cloning nodes, and reading text, markup, styles and positions. After a change the tests look
 * at three things that have to agree: the child list, the parent and sibling links, and the
 * lookups by id, class and tag that a root answers for its whole tree. Trees are either built by
 * hand with the two helpers or parsed from short markup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dom/htmlnode.h"
#include "dom/htmlparser.h"
#include "htmltesting.h"

namespace {

// The id is set before the node joins a tree, because setAttr changes no index and an id given
// later would not be found.
HtmlNodePtr element(const std::string& tag, const std::string& id = {})
{
    HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, tag);
    if (!id.empty())
        node->setAttr("id", id);
    return node;
}

// A parent with the children a, b and c.
HtmlNodePtr threeChildren()
{
    HtmlNodePtr parent = element("ul", "p");
    // Appending enters the child in the index of the parent, so callers can fetch it by id right
    // away.
    for (const char* id : {"a", "b", "c"})
        parent->append(element("li", id));
    return parent;
}

TEST(HtmlNodeTest, InsertClampsAndMovesWithinTheParent)
{
    struct Case
    {
        const char* move; // child to move, or "n" for a new one
        int index;        // -1 appends
        const char* order;
    };
    // The index counts places after the moved child has been taken out. For a at 1 the list is
    // first "b c", so the result is "b a c"; for b at 2 it is "a c", and b goes to the end. An
    // index past the end, such as 99, appends.
    const Case cases[] = {
        {"n", 99, "a b c n"}, {"n", 1, "a n b c"},  {"a", 1, "b a c"},
        {"a", -1, "b c a"},   {"c", 0, "c a b"},    {"b", 2, "a c b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + " at " + std::to_string(c.index));
        const HtmlNodePtr parent = threeChildren();
        // Converted to std::string so that the characters are compared and not the two pointers.
        HtmlNodePtr child = std::string(c.move) == "n" ? element("li", "n") : parent->getElementById(c.move);
        // The negative marker is handled first, so the cast below sees no negative number.
        if (c.index < 0)
            parent->append(child);
        else
            parent->insert(child, static_cast<uint32_t>(c.index));
        EXPECT_EQ(htmltest::ids(parent->getChildren()), c.order);
        EXPECT_TRUE(htmltest::linksConsistent(parent));
        // The outer links must end in null; a moved node that kept an old neighbour would show up
        // here.
        EXPECT_FALSE(parent->getChildren().front()->getPrevSibling());
        EXPECT_FALSE(parent->getChildren().back()->getNextSibling());
        // The comparison counts as 1 when an existing child was moved: four elements with a new
        // one, otherwise three. A move that left its old index entry behind would give one more.
        EXPECT_EQ(parent->getElementsByTagName("li").size(), 4u - (std::string(c.move) != "n"));
    }
}

TEST(HtmlNodeTest, MovingBetweenTreesMovesTheIndexEntries)
{
    const HtmlNodePtr from = html::parse("<div><p id=x class=big><i id=y class=big></i></p></div>");
    const HtmlNodePtr to = html::parse("<section></section>");
    // Holding the node here keeps it alive after the removal further down.
    const HtmlNodePtr moved = from->getElementById("x");
    // Appended without removing it first: append itself has to detach the node from its old tree.
    to->getElementsByTagName("section").front()->append(moved);

    EXPECT_FALSE(from->getElementById("x"));
    // The descendant y was not named in the call, yet its entries must follow too.
    EXPECT_FALSE(from->getElementById("y"));
    EXPECT_TRUE(from->getElementsByClassName("big").empty());
    EXPECT_TRUE(from->getElementsByTagName("i").empty());
    EXPECT_EQ(to->getElementById("y")->getParent(), moved);
    EXPECT_EQ(to->getElementsByClassName("big").size(), 2u);
    EXPECT_TRUE(htmltest::linksConsistent(from));
    EXPECT_TRUE(htmltest::linksConsistent(to));

    moved->remove();
    EXPECT_FALSE(to->getElementById("x"));
    EXPECT_TRUE(to->getElementsByClassName("big").empty());
    EXPECT_FALSE(moved->getParent());
    // A removed subtree is kept whole and can go elsewhere.
    EXPECT_EQ(htmltest::describe(*moved), "p{class=big,id=x}.big(i{class=big,id=y}.big)");
}

TEST(HtmlNodeTest, TheLastIndexedOfTwoEqualIdsWins)
{
    const HtmlNodePtr root = html::parse("<div><i id=x>1</i><i id=x>2</i></div>");
    EXPECT_EQ(root->getElementById("x")->textContent(), "2");
    // The index walk takes later siblings first, so the first one comes last.
    const HtmlNodePtr top = element("body");
    // The div leaves its old root, and both i elements are entered anew in the index of top.
    top->append(root->getChildren().front());
    EXPECT_EQ(top->getElementById("x")->textContent(), "1");
}

TEST(HtmlNodeTest, OperationsOnAbsentNodesChangeNothing)
{
    const HtmlNodePtr parent = threeChildren();
    // A new element with the same id as a child is still another node, so removal must go by
    // identity and leave the child in place.
    parent->removeChild(element("li", "a"));
    parent->removeChild(nullptr);
    parent->append(nullptr);
    // The parent has no parent itself, so there is nothing to detach it from.
    parent->remove();
    element("p")->clear();
    EXPECT_EQ(htmltest::ids(parent->getChildren()), "a b c");
    // Without a parent the index is -1, which no child can have since children count from 0.
    EXPECT_EQ(parent->indexInParent(), -1);
    EXPECT_EQ(parent->getElementById("b")->indexInParent(), 1);
    EXPECT_FALSE(parent->getElementById("nope"));
    EXPECT_EQ(parent->getAttr("nope"), "");
}

TEST(HtmlNodeTest, ClearAndRemoveChildUnlinkAndUnindex)
{
    HtmlNodePtr parent = threeChildren();
    // Keeps b alive after its removal, so that its own links can be checked as well as those of
    // the list.
    const HtmlNodePtr b = parent->getElementById("b");
    parent->removeChild(b);
    EXPECT_EQ(htmltest::ids(parent->getChildren()), "a c");
    EXPECT_TRUE(htmltest::linksConsistent(parent));
    EXPECT_FALSE(b->getParent() || b->getPrevSibling() || b->getNextSibling());
    EXPECT_FALSE(parent->getElementById("b"));

    const HtmlNodePtr a = parent->getElementById("a");
    parent->clear();
    EXPECT_TRUE(parent->getChildren().empty());
    // Children that outlive the call must not keep pointers to the parent or to each other.
    EXPECT_FALSE(a->getParent() || a->getNextSibling());
    EXPECT_TRUE(parent->getElementsByTagName("li").empty());
}

TEST(HtmlNodeTest, NodeCannotGoBelowItself)
{
    const HtmlNodePtr root = html::parse("<div id=outer><p id=inner></p></div>");
    const HtmlNodePtr outer = root->getElementById("outer");
    // Putting a node below its own descendant would close a cycle and cut both off from the root,
    // so the call is expected to do nothing. The same holds for the node itself on the next line.
    root->getElementById("inner")->append(outer);
    outer->append(outer);
    EXPECT_EQ(outer->getParent(), root);
    EXPECT_EQ(htmltest::describeChildren(*root), "div{id=outer}(p{id=inner})");
}

TEST(HtmlNodeTest, NodesNotSharedCannotChangeTheTree)
{
    // A node on the stack has no shared pointer owning it, so it cannot hand out the reference to
    // itself that a child link or getRoot needs, and the standard exception comes out.
    HtmlNode plain;
    EXPECT_THROW(plain.append(element("p")), std::bad_weak_ptr);
    EXPECT_THROW(plain.getRoot(), std::bad_weak_ptr);
    plain.append(nullptr); // needs no reference to itself
}

TEST(HtmlNodeTest, LookupsFoldTheCaseOfNamesOnly)
{
    const HtmlNodePtr root = html::parse("<DIV ID=Main class=big></DIV>");
    const HtmlNodePtr div = root->getElementsByTagName("DIV").front();
    EXPECT_EQ(div->getAttr("ID"), "Main");
    EXPECT_TRUE(div->hasAttr("Class"));
    EXPECT_EQ(root->getElementById("Main"), div);
    // Names of tags and attributes ignore case, but id and class values do not.
    EXPECT_FALSE(root->getElementById("main"));
    EXPECT_EQ(root->getElementsByClassName("big").size(), 1u);
    EXPECT_TRUE(root->getElementsByClassName("Big").empty());

    // setAttr changes no index.
    div->setAttr("ID", "other");
    EXPECT_EQ(div->getAttr("id"), "other");
    // After the change the index still answers to the old id, so a lookup and getAttr can
    // disagree.
    EXPECT_EQ(root->getElementById("Main"), div);
    EXPECT_FALSE(root->getElementById("other"));
}

TEST(HtmlNodeTest, TextContentAndSerialisation)
{
    const HtmlNodePtr root = html::parse("<p>a{{b}}<i>c</i><!--x--></p><div><b>y</b></div><br>");
    const HtmlNode::NodeList& top = root->getChildren();
    // The text of the {{b}} part counts without its braces, and the comment adds nothing.
    EXPECT_EQ(top[0]->textContent(), "abc");
    EXPECT_EQ(top[0]->getChildren().back()->textContent(), "");
    // With false the element is written without its children, whereas outerHTML includes them.
    EXPECT_EQ(top[1]->toString(false), "<div></div>");
    EXPECT_EQ(top[1]->outerHTML(), "<div><b>y</b></div>");
    EXPECT_EQ(top[2]->toString(true), "<br />");
    // A comment has no children to write, so it gives its own markup here.
    EXPECT_EQ(top[0]->getChildren().back()->innerHTML(), "<!--x-->");
    // The container made by the parser must write just its children and no tag of its own.
    EXPECT_EQ(root->toString(true).find("root"), std::string::npos);
}

TEST(HtmlNodeTest, CloneCopiesDataAndIndexesItself)
{
    const HtmlNodePtr root = html::parse("<div id=d class='x y' title=t><p id=p>z</p></div>");
    const HtmlNodePtr div = root->getElementById("d");
    div->getStyles()["normal"]["color"] = {"red", "", true};
    div->getInlineStyle()["width"] = "3";
    // Set so that the check on the clone means something: this flag is not copied, while
    // attributes and both kinds of style are.
    div->setProcessed(true);

    const HtmlNodePtr shallow = div->clone(false);
    EXPECT_EQ(htmltest::describe(*shallow), "div{class=x y,id=d,title=t}.x.y");
    EXPECT_EQ(shallow->getStyle("color"), "red");
    EXPECT_EQ(shallow->getStyle("width"), "3");
    EXPECT_FALSE(shallow->isProcessed());
    EXPECT_FALSE(shallow->getParent());
    // A clone is the root of its own tree and has to find itself by id.
    EXPECT_EQ(shallow->getElementById("d"), shallow);

    const HtmlNodePtr deep = div->clone(true);
    EXPECT_EQ(htmltest::describe(*deep), htmltest::describe(*div));
    EXPECT_TRUE(htmltest::linksConsistent(deep));
    // Deep copies are new nodes; sharing a child would give it two parents.
    EXPECT_NE(deep->getElementById("p"), root->getElementById("p"));
    EXPECT_EQ(deep->getElementById("p")->getParent(), deep);
}

TEST(HtmlNodeTest, InlineStyleAnswersFirst)
{
    const HtmlNodePtr node = element("div");
    // The entry sits under "hover" and the node is not hovered, yet getStyle is expected to return
    // it.
    node->getStyles()["hover"]["color"] = {"blue", "", false};
    EXPECT_EQ(node->getStyle("color"), "blue");
    node->getInlineStyle()["color"] = "green";
    EXPECT_EQ(node->getStyle("color"), "green");
    // Property names are looked up in exact case, so callers have to pass them in lower case.
    EXPECT_EQ(node->getStyle("Color"), "");
}

TEST(HtmlNodeTest, PositionsFollowChangesOfTheChildList)
{
    const HtmlNodePtr root = html::parse("<ul><li id=a></li>t<!--c--><b id=b></b><li id=c></li></ul>");
    const HtmlNodePtr c = root->getElementById("c");
    // Both positions count from 0 and skip text and comments: a is 0, b is 1 and c is 2. Among the
    // li elements alone c is 1.
    EXPECT_EQ(c->getElementIndex(), 2);
    EXPECT_EQ(c->getTypeIndex(), 1);
    const HtmlNodePtr ul = c->getParent();
    ul->prepend(element("li", "n"));
    // These were read once already, so a stored value that is not refreshed after the insertion
    // would still say 2.
    EXPECT_EQ(c->getElementIndex(), 3);
    EXPECT_EQ(c->getTypeIndex(), 2);
    ul->removeChild(root->getElementById("a"));
    EXPECT_EQ(c->getElementIndex(), 2);
    EXPECT_EQ(root->getElementById("b")->getTypeIndex(), 0);
    c->remove();
    // A detached node reports 0 just like a first child; indexInParent is the call that tells them
    // apart.
    EXPECT_EQ(c->getElementIndex(), 0);
}

} // namespace

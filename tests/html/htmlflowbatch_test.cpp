#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "htmllayouttesting.h"

// The flow places a run of blocks with one pass of their parent's anchors
// instead of one per block: the places are those of a pass per block. The
// page mixes what reads the places of earlier boxes (inline lines, floats,
// clearance, a right-aligned line) with runs of blocks, tables, a flex row
// and an absolute box; every rectangle is the one a pass per block gave.

namespace
{

class HtmlFlowBatchTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { g_dispatcher.init(); }
    void TearDown() override { htmllayouttest::flush(); }
};

std::string rectangles(const htmllayouttest::Document& document)
{
    std::string out;
    for (const UIWidgetPtr& widget : document.widgets) {
        const Rect& r = widget->getRect();
        // Texts have numbered ids of the whole run.
        const std::string name = widget->getId().starts_with("widget") ? "text" : widget->getId();
        out += fmt::format("{}:{},{} {}x{}\n", name, r.x(), r.y(), r.width(), r.height());
    }
    return out;
}

const char* const Page = R"(
<div id="top" style="height:20px"></div>
<div id="b1" style="height:10px; margin-top:4px"></div>
<div id="b2" style="height:12px; margin-bottom:6px"></div>
<span id="s1" style="width:50px; height:10px"></span><span id="s2" style="width:60px; height:14px"></span>
<div id="b3" style="height:8px"></div>
<div id="fl" style="float:left; width:100px; height:30px"></div>
<div id="b4" style="height:10px"></div>
<div id="fr" style="float:right; width:80px; height:20px"></div>
<div id="b5" style="height:10px"></div>
<div id="cl" style="clear:both; height:10px"></div>
<div id="rows">
  <div id="r1" style="height:5px"></div><div id="r2" style="height:6px"></div><div id="r3" style="height:7px"></div>
  <div id="r4" style="height:8px; margin-top:3px"></div>
</div>
<div id="right" style="text-align:right; height:30px">
  <span id="ra" style="width:40px; height:10px"></span><span id="rb" style="width:30px; height:10px"></span>
</div>
<table id="t" style="width:300px">
  <tr id="tr1"><td id="c1" style="height:10px">a</td><td id="c2">b</td></tr>
  <tr id="tr2"><td id="c3">c</td><td id="c4" style="height:14px">d</td></tr>
</table>
<div id="flex" style="display:flex; height:20px">
  <div id="f1" style="width:30px"></div><div id="f2" style="flex-grow:1"></div>
</div>
<div id="pos" style="position:relative; height:40px">
  <div id="abs" style="position:absolute; right:5px; bottom:5px; width:20px; height:10px"></div>
  <div id="in1" style="height:10px"></div><div id="in2" style="height:10px"></div>
</div>
<p id="p1" style="margin-top:2px">One</p><p id="p2">Two</p><p id="p3" style="height:9px">Three</p>
<div id="last" style="height:10px"></div>
)";

TEST_F(HtmlFlowBatchTest, ARunOfBlocksIsPlacedAsAPassPerBlockPlacedIt)
{
    const htmllayouttest::Document document = htmllayouttest::build(Page);
    EXPECT_EQ(rectangles(document),
        "top:0,0 800x20\n"
        "b1:0,24 800x10\n"
        "b2:0,34 800x12\n"
        "s1:0,46 50x10\n"
        "s2:50,46 60x14\n"
        "b3:0,60 800x8\n"
        "fl:0,0 100x30\n"
        "b4:0,68 800x10\n"
        "fr:720,68 80x20\n"
        "b5:0,78 800x10\n"
        "cl:0,88 800x10\n"
        "rows:0,98 800x29\n"
        "r1:0,98 800x5\n"
        "r2:0,103 800x6\n"
        "r3:0,109 800x7\n"
        "r4:0,119 800x8\n"
        "right:0,127 800x30\n"
        "ra:0,127 40x10\n"
        "rb:40,127 30x10\n"
        "t:0,157 300x24\n"
        "tr1:0,157 300x10\n"
        "c1:0,157 150x10\n"
        "text:0,157 -1x-1\n"
        "c2:150,157 150x10\n"
        "text:150,157 -1x-1\n"
        "tr2:0,167 300x14\n"
        "c3:0,167 150x14\n"
        "text:0,167 -1x-1\n"
        "c4:150,167 150x14\n"
        "text:150,167 -1x-1\n"
        "flex:0,181 800x20\n"
        "f1:0,181 30x20\n"
        "f2:30,181 770x20\n"
        "pos:0,201 800x40\n"
        "abs:775,226 20x10\n"
        "in1:0,201 800x10\n"
        "in2:0,211 800x10\n"
        "p1:0,243 800x0\n"
        "text:0,243 800x-1\n"
        "p2:0,243 800x0\n"
        "text:0,243 800x-1\n"
        "p3:0,243 800x9\n"
        "text:0,243 800x-1\n"
        "last:0,252 800x10\n");
}

}

// Parsing a 1 MB document and style sheets of 100 KB and 1.6 MB, each
// against the floor of one pass that finds the same bytes' delimiters; matching 1,000
// selectors against a 10,000-node tree, against comparing each selector's
// subject tag at every node, and the same selectors run as queries.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/pairedrounds.h"
#include "dom/cssmatch.h"
#include "dom/cssparser.h"
#include "dom/cssselector.h"
#include "dom/htmlparser.h"

namespace {

// A page of panels, each a section of headings, paragraphs with inline
// markup, entities and expressions, a list and a small form.
std::string makeDocument(size_t bytes)
{
    std::string text = "<!DOCTYPE html><html><head><title>Bench &amp; page</title>"
                       "<style>.panel { color: red }</style></head><body class=\"page\">";
    // The size is tested before a panel is added, so the text ends past the asked size by up to
    // one panel plus the closing tags. makeDocument(0) gives a page with no panels, which the
    // fixture below starts from.
    for (int i = 0; text.size() < bytes; ++i) {
        // fmt turns a doubled brace into one, so the four braces around player.name come out as
        // the two of an expression. The list items have no end tags and disabled has no value, so
        // the parser also meets markup that leaves something out.
        text += fmt::format(
            "<section id=\"panel{0}\" class=\"panel kind{1}\" data-index=\"{0}\">\n"
            "  <h2 class=\"title\">Panel {0} &lt;{1}&gt;</h2>\n"
            "  <p class=\"text\">Some <b>bold</b> and <i>italic</i> text, {{{{ player.name }}}} is here.</p>\n"
            "  <!-- panel {0} -->\n"
            "  <ul class=\"items\"><li>first<li class=\"on\">second<li>third</ul>\n"
            "  <div class=\"row\"><label for=\"f{0}\">Name</label><input id=\"f{0}\" type=\"text\" value='v{0}' disabled>"
            "<button class=\"btn primary\" onclick=\"go({0})\">OK</button></div>\n"
            "</section>\n",
            i, i % 7);
    }
    text += "<script>init();</script></body></html>";
    return text;
}

// Adds, per turn, a rule with two selectors, a media block around one rule and another rule with
// two selectors. Turn 15 gives .panel.kind2 with colour #00000f and font size 2px, since 15 % 13
// is 2.
std::string makeStyleSheet(size_t bytes)
{
    std::string text = "@import url(base.css);\n/* generated */\n";
    for (int i = 0; text.size() < bytes; ++i) {
        text += fmt::format(
            ".panel.kind{1} > .title:hover, #panel{0} .text b {{ color: #{0:06x}; font-size: {1}px !important; }}\n"
            "@media (max-width: {0}px) {{ ul.items li:nth-child(2n+1):not(.on) {{ margin: 0 {1}px; "
            "background: url(\"img{0}.png\") }} }}\n"
            "input[type=\"text\"]:focus ~ button.btn, div.row::before {{ --gap: {1}; border: 1px solid rgb(0, {1}, 0) }}\n",
            i, i % 13);
    }
    return text;
}

const std::string& document1MB()
{
    // Built on the first call and shared after that. The benchmarks take it before their loops, so
    // building the text is not timed.
    static const std::string text = makeDocument(1 << 20);
    return text;
}

const std::string& styleSheet100KB()
{
    static const std::string text = makeStyleSheet(100 << 10);
    return text;
}

// The floor: one pass finding every delimiter of the markup.
size_t countDelimiters(const std::string& text, const char* delimiters)
{
    size_t count = 0;
    // strpbrk stops at the terminating zero that data() guarantees and returns null when nothing
    // is left, which ends the loop. The step past each hit keeps it from finding the same byte
    // again.
    for (const char* at = text.data(); (at = std::strpbrk(at, delimiters)); ++at)
        ++count;
    return count;
}

void BM_FindHtmlDelimiters(benchmark::State& state)
{
    const std::string& text = document1MB();
    for (auto _ : state)
        benchmark::DoNotOptimize(countDelimiters(text, "<>&{"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindHtmlDelimiters)->Unit(benchmark::kMillisecond);

void BM_ParseHtml1MB(benchmark::State& state)
{
    const std::string& text = document1MB();
    size_t sections = 0;
    for (auto _ : state) {
        // The tag search that fills the counter is timed along with the parse, and so is freeing
        // the tree, since root goes out of scope inside the loop.
        const HtmlNodePtr root = html::parse(text);
        sections = root->getElementsByTagName("section").size();
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_ParseHtml1MB)->Unit(benchmark::kMillisecond);

// The share of the parse above that is tearing the tree down.
void BM_DropHtml1MB(benchmark::State& state)
{
    const std::string& text = document1MB();
    for (auto _ : state) {
        // The clock stands still while the tree is built; root.reset() then gives up the loop's
        // handle with the clock running.
        state.PauseTiming();
        HtmlNodePtr root = html::parse(text);
        state.ResumeTiming();
        root.reset();
    }
}
BENCHMARK(BM_DropHtml1MB)->Unit(benchmark::kMillisecond);

void BM_FindCssDelimiters(benchmark::State& state)
{
    const std::string& text = styleSheet100KB();
    for (auto _ : state)
        benchmark::DoNotOptimize(countDelimiters(text, "{};:,"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindCssDelimiters)->Unit(benchmark::kMicrosecond);

void BM_ParseCss100KB(benchmark::State& state)
{
    const std::string& text = styleSheet100KB();
    size_t rules = 0;
    for (auto _ : state) {
        const css::StyleSheet sheet = css::parse(text);
        rules = sheet.rules.size();
        benchmark::DoNotOptimize(sheet.rules.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_ParseCss100KB)->Unit(benchmark::kMicrosecond);

// The parse of a sheet of the argument's size in KB, paired with the pass
// that finds its delimiters in the same rounds ("x_delimiters" is the median
// ratio); a parse in linear time keeps the ratio as the sheet grows.
void BM_ParseCssAgainstDelimiters(benchmark::State& state)
{
    // The argument is in KB: 100 becomes 102,400 bytes and 1600 becomes 1,638,400. Built per run,
    // since the shared sheet has one size.
    const std::string text = makeStyleSheet(static_cast<size_t>(state.range(0)) << 10);
    size_t rules = 0;
    pairedrounds::run(state, [&] { benchmark::DoNotOptimize(countDelimiters(text, "{};:,")); }, [&] {
        const css::StyleSheet sheet = css::parse(text);
        rules = sheet.rules.size();
        benchmark::DoNotOptimize(sheet.rules.data());
    }, "x_delimiters");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_ParseCssAgainstDelimiters)->Arg(100)->Arg(1600)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A tree of 10,000 nodes and 1,000 selectors of every kind over it.
struct MatchFixture
{
    HtmlNodePtr root;
    HtmlNode::NodeList nodes;
    std::vector<std::string> texts;
    // Addresses of objects compileSelector returns by reference. The fixture does not own them, so
    // they have to stay alive and in place as long as it does.
    std::vector<const css::Selector*> selectors;

    static const MatchFixture& get()
    {
        // Made by the first benchmark that asks and then shared, const, by the others, so all of
        // them run over the same nodes and selectors.
        static const MatchFixture fixture;
        return fixture;
    }

private:
    MatchFixture()
    {
        // Grows the page until its tree has at least 10,000 nodes, the root included. Each try
        // asks for 4,096 bytes more than the last text really had, so the size rises every time,
        // and the new page is parsed from the start.
        std::string text = makeDocument(0);
        while (true) {
            root = html::parse(text);
            size_t count = 0;
            std::vector<HtmlNode*> stack{root.get()};
            while (!stack.empty()) {
                HtmlNode* node = stack.back();
                stack.pop_back();
                ++count;
                for (const HtmlNodePtr& child : node->getChildren())
                    stack.push_back(child.get());
            }
            if (count >= 10000)
                break;
            text = makeDocument(text.size() + 4096);
        }
        nodes = root->querySelectorAll("*");
        // Placeholder 0 is the selector's number and placeholder 1 runs from 1 to 7. Number 42
        // takes shape 2 and becomes #panel42; number 83 takes shape 3 and becomes section.kind7 >
        // h2, which finds nothing because the panels have kinds 0 to 6.
        const char* shapes[] = {
            "section", ".panel", "#panel{0}", "section.kind{1} > h2", "body .row input",
            "ul.items li:nth-child(2n+1)", "li.on + li", "h2 ~ ul", "[data-index=\"{0}\"]", "input:not(.x):disabled",
            "div.row > button.btn.primary:hover", ":is(b, i)", "p b", "section p.text > i", "*:first-child",
            "li:nth-last-child({1})", "[class~=primary]", "section:has(> ul)", "html body section div label", "*",
        };
        // Twenty shapes over 1,000 turns give 50 selectors of each; shapes without a placeholder
        // repeat the same text. fmt::runtime is needed because the format string is picked at run
        // time.
        for (int i = 0; i < 1000; ++i)
            texts.push_back(fmt::format(fmt::runtime(shapes[i % 20]), i, i % 7 + 1));
        for (const std::string& selector : texts)
            selectors.push_back(&css::compileSelector(selector));
    }
};

void BM_CompareSubjectTagAtEveryNode(benchmark::State& state)
{
    const MatchFixture& fixture = MatchFixture::get();
    for (auto _ : state) {
        size_t matches = 0;
        for (const css::Selector* selector : fixture.selectors) {
            // An empty tag counts as a match at every node, so a selector that names no tag adds
            // the full node count.
            const std::string& tag = selector->front().tag;
            for (const HtmlNodePtr& node : fixture.nodes)
                matches += tag.empty() || node->getTag() == tag;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["tests"] = static_cast<double>(fixture.selectors.size() * fixture.nodes.size());
}
BENCHMARK(BM_CompareSubjectTagAtEveryNode)->Unit(benchmark::kMillisecond);

void BM_MatchEverySelectorAtEveryNode(benchmark::State& state)
{
    const MatchFixture& fixture = MatchFixture::get();
    size_t matches = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter shows the matches of one pass, not a sum that grows with
        // the iterations.
        matches = 0;
        for (const css::Selector* selector : fixture.selectors) {
            for (const HtmlNodePtr& node : fixture.nodes)
                matches += css::matchSelector(node.get(), *selector, 0);
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["tests"] = static_cast<double>(fixture.selectors.size() * fixture.nodes.size());
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_MatchEverySelectorAtEveryNode)->Unit(benchmark::kMillisecond);

void BM_QueryEverySelector(benchmark::State& state)
{
    const MatchFixture& fixture = MatchFixture::get();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        // Passes the text, not the compiled selector, so getting from text to selector and
        // building the result lists are timed along with the matching.
        for (const std::string& selector : fixture.texts)
            found += fixture.root->querySelectorAll(selector).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryEverySelector)->Unit(benchmark::kMillisecond);

} // namespace

// Mutation fuzzing of the parser: any input must parse or fail with a
// KZMLException, never crash, hang or throw anything else (run it under the
// sanitizer build for the long form).

#include "kzml/kzmltesting.h"

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/fuzzing.h"
#include "core/logger.h"

namespace {

const std::vector<std::string> Seeds = {
    "// comment\n\n&accent: #3c78d8\nPanel\n  id: main\n  size: 200 100\n  color: $accent\n"
    "  tags: [one, two , three]\n  items:\n    - first\n    - second: entry\n"
    "  note: |\n    line one\n      indented line\n  empty: ~\n",
    "window:\n  title: Options\n  flags\n    - a\n    - b\n  hint: ~\n  text: |-\n    one\n    two\n",
    "block: |+\n  a\n\n  b\n\n\nnext: 1\n",
    "http://x/y: z\nhttps://x/y:\nurl: http://x/y\n-\n  -5\n  - a: b\n",
    "&a: $b\n&b: $&a\nx: $a\nbox\n  &c: \"q\"\n  y: $c\n  s: [a,,b, ,]\n  s: [c]\n",
    "a\n  b\n    c\n      d: |\n        x\r\n  e\r\nf: '1'\n",
};

const std::vector<std::string> Tokens = {
    " ", "  ", "    ", "\t", "\n", "\r\n", ":", ": ", "-", "- ", "[", "]", ",", "|", "|-", "|+", "~",
    "$", "&", "$&", "\"", "'", "\\", "#", "//", "http://", "https://", "\n  ", "\n    ", "\n      ",
};

// Re-indents a line start: the indentation rules are the parser's core.
void reindentLine(fuzzing::Mutator& mutator, std::string& text)
{
    size_t at = text.rfind('\n', mutator.below(text.size() + 1));
    at = at == std::string::npos ? 0 : at + 1;
    text.insert(at, std::string(mutator.below(7), ' '));
}

// Parses, writes back and re-reads; returns false when the input was refused.
bool exercise(const std::string& input)
{
    try {
        const KZMLDocumentPtr doc = kzmltest::parseText(input, "(fuzz)");
        const std::string text = doc->emit();
        doc->clone()->emit();
        kzmltest::parseText(text, "(emitted)")->emit();
        for (const KZMLNodePtr& child : doc->children()) {
            child->valueAt<int>("x", 0);
            child->value<std::string>();
        }
        return true;
    } catch (const KZMLException&) {
        return false;
    }
}

class QuietLogger
{
public:
    QuietLogger() : m_level(g_logger.getLevel()) { g_logger.setLevel(Fw::LogFatal); }
    ~QuietLogger() { g_logger.setLevel(m_level); }

private:
    Fw::LogLevel m_level;
};

} // namespace

TEST(KZMLFuzzTest, ParserSurvivesMutatedInput)
{
    const uint64_t seed = fuzzing::seed();
    SCOPED_TRACE(fmt::format("KVN_FUZZ_SEED={}", seed));

    QuietLogger quiet;
    fuzzing::Mutator mutator(seed, Tokens, reindentLine);
    const fuzzing::Outcome outcome = fuzzing::run(Seeds, mutator, exercise);
    RecordProperty("runs", static_cast<int>(outcome.runs));
    EXPECT_GT(outcome.runs, 0u);
    // Both outcomes must be reached, or the mutations test nothing.
    EXPECT_GT(outcome.accepted, 0u);
    EXPECT_LT(outcome.accepted, outcome.runs);
}

TEST(KZMLFuzzTest, PathologicalShapesStayBounded)
{
    QuietLogger quiet;
    // Deep nesting: the tree is torn down and resolved without recursion.
    std::string deep;
    for (int depth = 0; depth < 3000; ++depth)
        deep += std::string(static_cast<size_t>(depth) * 2, ' ') + "n:\n";
    EXPECT_EQ(kzmltest::parseText(deep)->size(), 1u);

    // Long variable chains and a long line.
    std::string chain;
    for (int i = 0; i < 2000; ++i)
        chain += fmt::format("&v{}: $v{}\n", i, i + 1);
    chain += "x: $v0\n" + std::string(1 << 20, 'a') + ": b\n";
    const KZMLDocumentPtr doc = kzmltest::parseText(chain);
    EXPECT_EQ(doc->valueAt<std::string>("x"), "$v0");
    EXPECT_EQ(doc->size(), 2002u);
}

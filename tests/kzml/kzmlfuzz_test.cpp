// Mutation fuzzing of the parser: any input must parse or fail with a
// KZMLException, never crash, hang or throw anything else. Runs a few
// seconds by default; KVN_FUZZ_SECONDS sets the time and KVN_FUZZ_SEED
// replays a run (run it under the sanitizer build for the long form).

#include "kzml/kzmltesting.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"

namespace {

double fuzzSeconds()
{
    const char* value = std::getenv("KVN_FUZZ_SECONDS");
    const double seconds = value ? std::atof(value) : 0.0;
    return seconds > 0 ? seconds : 3.0;
}

uint64_t fuzzSeed()
{
    if (const char* value = std::getenv("KVN_FUZZ_SEED"))
        return std::strtoull(value, nullptr, 10);
    return std::random_device()();
}

std::string escaped(std::string_view text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c == '\\' || c == '"')
            out += fmt::format("\\{}", static_cast<char>(c));
        else if (c >= 32 && c < 127)
            out += static_cast<char>(c);
        else
            out += fmt::format("\\x{:02x}", c);
    }
    return out;
}

const std::vector<std::string> s_seeds = {
    "// comment\n\n&accent: #3c78d8\nPanel\n  id: main\n  size: 200 100\n  color: $accent\n"
    "  tags: [one, two , three]\n  items:\n    - first\n    - second: entry\n"
    "  note: |\n    line one\n      indented line\n  empty: ~\n",
    "window:\n  title: Options\n  flags\n    - a\n    - b\n  hint: ~\n  text: |-\n    one\n    two\n",
    "block: |+\n  a\n\n  b\n\n\nnext: 1\n",
    "http://x/y: z\nhttps://x/y:\nurl: http://x/y\n-\n  -5\n  - a: b\n",
    "&a: $b\n&b: $&a\nx: $a\nbox\n  &c: \"q\"\n  y: $c\n  s: [a,,b, ,]\n  s: [c]\n",
    "a\n  b\n    c\n      d: |\n        x\r\n  e\r\nf: '1'\n",
};

const std::vector<std::string> s_tokens = {
    " ", "  ", "    ", "\t", "\n", "\r\n", ":", ": ", "-", "- ", "[", "]", ",", "|", "|-", "|+", "~",
    "$", "&", "$&", "\"", "'", "\\", "#", "//", "http://", "https://", "\n  ", "\n    ", "\n      ",
};

class Mutator
{
public:
    explicit Mutator(uint64_t seed) : m_random(seed) {}

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    std::string mutate(std::string text, const std::vector<std::string>& corpus)
    {
        const size_t steps = 1 + below(4);
        for (size_t i = 0; i < steps; ++i) {
            switch (below(6)) {
            case 0:
                text.insert(below(text.size() + 1), s_tokens[below(s_tokens.size())]);
                break;
            case 1:
                if (!text.empty()) {
                    const size_t at = below(text.size());
                    text.erase(at, 1 + below(std::min<size_t>(16, text.size() - at)));
                }
                break;
            case 2:
                if (!text.empty()) {
                    const size_t at = below(text.size());
                    const std::string piece = text.substr(at, 1 + below(64));
                    text.insert(below(text.size() + 1), piece);
                }
                break;
            case 3:
                if (!text.empty())
                    text[below(text.size())] = static_cast<char>(below(256));
                break;
            case 4: {
                const std::string& other = corpus[below(corpus.size())];
                const size_t from = below(other.size() + 1);
                text.insert(below(text.size() + 1), other.substr(from, below(other.size() - from + 1)));
                break;
            }
            default: {
                // Re-indent a line start: the indentation rules are the parser's core.
                size_t at = text.rfind('\n', below(text.size() + 1));
                at = at == std::string::npos ? 0 : at + 1;
                text.insert(at, std::string(below(7), ' '));
                break;
            }
            }
        }
        if (text.size() > 8192)
            text.resize(8192);
        return text;
    }

private:
    std::mt19937_64 m_random;
};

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
    const uint64_t seed = fuzzSeed();
    const double seconds = fuzzSeconds();
    SCOPED_TRACE(fmt::format("KVN_FUZZ_SEED={}", seed));

    QuietLogger quiet;
    Mutator mutator(seed);
    std::vector<std::string> corpus = s_seeds;
    size_t runs = 0;
    size_t accepted = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string input = mutator.mutate(corpus[mutator.below(corpus.size())], corpus);
        try {
            if (exercise(input)) {
                ++accepted;
                // Keep some accepted inputs to mutate further.
                if (mutator.below(8) == 0) {
                    if (corpus.size() < 512)
                        corpus.push_back(input);
                    else
                        corpus[s_seeds.size() + mutator.below(corpus.size() - s_seeds.size())] = input;
                }
            }
        } catch (const std::exception& e) {
            FAIL() << "unexpected " << e.what() << " for input \"" << escaped(input) << "\"";
        }
        ++runs;
    }
    RecordProperty("runs", static_cast<int>(runs));
    EXPECT_GT(runs, 0u);
    // Both outcomes must be reached, or the mutations test nothing.
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(accepted, runs);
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

#pragma once

// Mutation fuzzing for the parsers' tests. A loop runs a few seconds by
// default; KVN_FUZZ_SECONDS sets the time (scripts/test --sanitize runs it
// longer) and KVN_FUZZ_SEED replays a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace fuzzing {

inline double seconds()
{
    const char* value = std::getenv("KVN_FUZZ_SECONDS");
    const double configured = value ? std::atof(value) : 0.0;
    return configured > 0 ? configured : 3.0;
}

inline uint64_t seed()
{
    if (const char* value = std::getenv("KVN_FUZZ_SEED"))
        return std::strtoull(value, nullptr, 10);
    return std::random_device()();
}

// The input as a C string literal body, for a failure message.
inline std::string escaped(std::string_view text)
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

class Mutator
{
public:
    // `tokens` are the syntax pieces worth inserting; `extra`, when given,
    // is one more mutation step that knows the format.
    Mutator(uint64_t seed, std::vector<std::string> tokens, std::function<void(Mutator&, std::string&)> extra = {})
        : m_random(seed), m_tokens(std::move(tokens)), m_extra(std::move(extra))
    {
    }

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    std::string mutate(std::string text, const std::vector<std::string>& corpus)
    {
        const size_t steps = 1 + below(4);
        for (size_t i = 0; i < steps; ++i) {
            switch (below(m_extra ? 6 : 5)) {
            case 0:
                text.insert(below(text.size() + 1), m_tokens[below(m_tokens.size())]);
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
            default:
                m_extra(*this, text);
                break;
            }
        }
        if (text.size() > 8192)
            text.resize(8192);
        return text;
    }

private:
    std::mt19937_64 m_random;
    std::vector<std::string> m_tokens;
    std::function<void(Mutator&, std::string&)> m_extra;
};

struct Outcome
{
    size_t runs = 0;
    size_t accepted = 0;
};

// Feeds mutated inputs to `exercise` until the time is up. `exercise`
// answers whether the input was accepted; some accepted inputs join the
// corpus to be mutated further. Any exception it lets out fails the test
// with the input that caused it.
inline Outcome run(const std::vector<std::string>& seeds, Mutator& mutator,
                   const std::function<bool(const std::string&)>& exercise)
{
    Outcome outcome;
    std::vector<std::string> corpus = seeds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds());
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string input = mutator.mutate(corpus[mutator.below(corpus.size())], corpus);
        try {
            if (exercise(input)) {
                ++outcome.accepted;
                if (mutator.below(8) == 0) {
                    if (corpus.size() < 512)
                        corpus.push_back(input);
                    else
                        corpus[seeds.size() + mutator.below(corpus.size() - seeds.size())] = input;
                }
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << e.what() << " for input \"" << escaped(input) << "\"";
            break;
        }
        ++outcome.runs;
    }
    return outcome;
}

}

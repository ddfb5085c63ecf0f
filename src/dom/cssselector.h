#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Selector texts compiled into compounds. No specificity is kept: rule
// order and "!important" decide between rules.
namespace css {

// How the node of the compound written before this one is reached.
enum class Combinator : uint8_t
{
    Descendant = 0, // white space
    Child = 1,      // ">"
    Adjacent = 2,   // "+"
    Sibling = 3,    // "~"
};

enum class AttributeOperator : uint8_t
{
    Exists = 0,
    Equals = 1,    // "="
    Includes = 2,  // "~="
    Prefix = 3,    // "^="
    Suffix = 4,    // "$="
    Substring = 5, // "*="
    DashMatch = 6, // "|="
};

struct AttributeTest
{
    std::string name; // lower case
    std::string value;
    AttributeOperator op = AttributeOperator::Exists;
};

struct Compound
{
    std::string tag; // lower case; empty for any element
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeTest> attributes;
    // The texts after each ":", as written, a functional one with its
    // argument and ")".
    std::vector<std::string> pseudos;
    Combinator combinator = Combinator::Descendant;
};

// The compounds from the subject (written last) to the first one written.
using Selector = std::vector<Compound>;

// At commas outside quotes and brackets of every kind; pieces trimmed,
// empty ones dropped.
std::vector<std::string> splitSelectorList(std::string_view text);
// At commas outside parentheses and square brackets; pieces untrimmed,
// empty ones dropped. Used for query lists and pseudo-class arguments.
std::vector<std::string> splitSelectorArguments(std::string_view text);

std::vector<std::string> tokenizeSelector(std::string_view text);
Selector parseSelector(std::string_view text);
Compound parseCompound(std::string_view text);
// The selector for the text from a cache that lives until exit; the
// reference stays valid. Logic thread only.
const Selector& compileSelector(std::string_view text);

}

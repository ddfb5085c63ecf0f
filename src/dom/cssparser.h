#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Style sheets: rules with their static selectors, the widget states each
// selector names, and declarations. Parsing never fails: what does not fit
// is dropped.
namespace css {

// A widget-state pseudo-class of a selector, such as "hover".
struct StateCondition
{
    std::string name;
    // It stands inside the argument of ":not", at any depth.
    bool negated = false;
};

struct Declaration
{
    std::string property; // lower case; a custom property without its "--"
    std::string value;    // without "!important"
    bool important = false;
};

struct Rule
{
    // Static selector texts, states removed; never empty, "*" at the least.
    std::vector<std::string> selectors;
    // For each selector, the state conditions it names, in text order.
    std::vector<std::vector<StateCondition>> states;
    std::vector<Declaration> declarations;
};

struct StyleSheet
{
    std::vector<Rule> rules; // source order; at-rule contents where they stood
};

StyleSheet parse(std::string_view text);
std::vector<Declaration> parseDeclarations(std::string_view text);
void collectStateConditions(std::string_view selector, bool negated, std::vector<StateCondition>& out);
// The selector without its state and other non-structural pseudo-classes.
std::string toStaticSelector(std::string_view selector);
// The static texts of a comma-separated list, joined with ","; those that
// come out as "*" are left out, so the result may be empty.
std::string toStaticSelectorList(std::string_view list);

bool isStructuralPseudoClass(std::string_view name);
bool hasNthPrefix(std::string_view name);
bool isStateName(std::string_view name);

// The properties a node hands down to its descendants.
extern const std::unordered_set<std::string_view> inheritedProperties;

namespace detail {

// Views into the text the blocks were split from.
struct RawBlock
{
    std::string_view selector; // from the block's first non-blank byte to "{"
    std::string_view body;     // between "{" and its matching "}"
    bool atRule = false;
};

std::string stripComments(std::string_view text);
// Reads the next block of `rest` and leaves in `rest` the text after it;
// false (and `rest` empty) when no block is left.
bool nextBlock(std::string_view& rest, RawBlock& block);

}

}

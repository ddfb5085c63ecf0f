#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Style sheets: rules with their static selectors, the widget states each
// selector names, and declarations. Parsing never fails: what does not fit
// is dropped.
namespace css {

namespace detail {
struct SheetStorage;
}

// A widget-state pseudo-class of a selector, such as "hover".
struct StateCondition
{
    // One of the state names (isStateName), lower case; never dangles.
    std::string_view name;
    // It stands inside the argument of ":not", at any depth.
    bool negated = false;
};

struct Declaration
{
    std::string property; // lower case; a custom property without its "--"
    std::string value;    // without "!important"
    bool important = false;
};

using StateConditions = std::span<const StateCondition>;

// The lists of a rule are views into its sheet's storage: valid while a
// copy of that sheet lives.
struct Rule
{
    // Static selector texts, states removed; never empty, "*" at the least.
    std::span<const std::string_view> selectors;
    // For each selector, the state conditions it names, in text order.
    std::span<const StateConditions> states;
    std::span<const Declaration> declarations;
};

struct StyleSheet
{
    std::vector<Rule> rules; // source order; at-rule contents where they stood
    // What the rules' lists and texts point into, shared by copies: a sheet
    // costs a few blocks instead of several for every rule.
    std::shared_ptr<const detail::SheetStorage> storage;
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
// Appends the declarations of a block's body (see parseDeclarations).
void appendDeclarations(std::string_view text, std::vector<Declaration>& declarations);
// One walk over a selector: appends its state conditions (see
// collectStateConditions) to `states` and its static text (see
// toStaticSelector) to `text`.
void splitSelector(std::string_view selector, std::vector<StateCondition>& states, std::string& text);
// The state name equal to `name` as a view of the names' own table, or an
// empty view when it names no state.
std::string_view stateName(std::string_view name);
// Reads the next block of `rest` and leaves in `rest` the text after it;
// false (and `rest` empty) when no block is left.
bool nextBlock(std::string_view& rest, RawBlock& block);

}

}

/*
 * Registers the handlers that turn CSS-like style keys into calls on a widget's setters. Single
 * words are looked up in tables that pair them with enum numbers, lengths go through the lenient
 * reader, and shorthands such as "margin" or "flex-flow" are split into words first. The handlers
 * keep no state; storing the value and asking for layout is left to the setters. Where the order
 * of setter calls matters, as for automatic margins and paddings, a small helper keeps it.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "dom/htmlnode.h"
#include "kzml/kzmlexception.h"
#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uihtmlbox.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uiwidget.h"

namespace
{
    // Pairs a word with the number of its enum value. lookUp() casts that number straight to the
    // enum, so the tables must change together with the enums. Several words may share one number,
    // as "end" and "flex-end" do.
    struct Word
    {
        std::string_view text;
        uint8_t value;
    };

    // The value of the first matching word, else the fallback.
    template<typename Enum, size_t N>
    Enum lookUp(std::string_view text, const std::array<Word, N>& words, Enum fallback)
    {
        // An exact, case-sensitive comparison: the caller lowers the text first where case should
        // not matter.
        for (const Word& word : words)
            if (word.text == text)
                return static_cast<Enum>(word.value);
        return fallback;
    }

    // Lists "none" as well, unlike most tables below, because the "display" handler has no
    // fallback and throws for a word it does not find.
    constexpr std::array<Word, 22> DisplayWords{{
        {"none", 0},          {"block", 1},       {"inline", 2},           {"inline-block", 3},
        {"flex", 4},          {"inline-flex", 5}, {"grid", 6},             {"inline-grid", 7},
        {"table", 8},         {"table-row-group", 9}, {"table-header-group", 10}, {"table-footer-group", 11},
        {"table-row", 12},    {"table-cell", 13}, {"table-column-group", 14}, {"table-column", 15},
        {"table-caption", 16}, {"list-item", 17}, {"run-in", 18},          {"contents", 19},
        {"initial", 20},      {"inherit", 21},
    }};
    // "row" is left out since it is the fallback: it gets the same result as an unknown word.
    // "nowrap" is treated the same way in the next table.
    constexpr std::array<Word, 3> DirectionWords{{{"row-reverse", 1}, {"column", 2}, {"column-reverse", 3}}};
    constexpr std::array<Word, 2> WrapWords{{{"wrap", 1}, {"wrap-reverse", 2}}};
    // "flex-start", "start" and "left" are not listed and reach the FlexStart fallback.
    constexpr std::array<Word, 7> JustifyContentWords{{
        {"flex-end", 1}, {"end", 1}, {"right", 1}, {"center", 2}, {"space-between", 3}, {"space-around", 4},
        {"space-evenly", 5},
    }};
    constexpr std::array<Word, 8> AlignItemsWords{{
        {"flex-start", 1}, {"start", 1}, {"top", 1}, {"flex-end", 2}, {"end", 2}, {"bottom", 2}, {"center", 3},
        {"baseline", 4},
    }};
    constexpr std::array<Word, 10> AlignContentWords{{
        {"flex-start", 1}, {"start", 1}, {"top", 1}, {"flex-end", 2}, {"end", 2}, {"bottom", 2}, {"center", 3},
        {"space-between", 4}, {"space-around", 5}, {"space-evenly", 6},
    }};
    // The fallback here is Stretch, so "auto" needs its own entry, while "stretch" gets its value
    // by not being found.
    constexpr std::array<Word, 9> AlignSelfWords{{
        {"auto", 0}, {"flex-start", 2}, {"start", 2}, {"top", 2}, {"flex-end", 3}, {"end", 3}, {"bottom", 3},
        {"center", 4}, {"baseline", 5},
    }};
    constexpr std::array<Word, 4> OverflowWords{{{"hidden", 1}, {"scroll", 2}, {"auto", 3}, {"clip", 4}}};
    constexpr std::array<Word, 2> PositionWords{{{"absolute", 1}, {"relative", 2}}};
    constexpr std::array<Word, 4> FloatWords{{{"left", 1}, {"right", 2}, {"inline-start", 3}, {"inline-end", 4}}};
    constexpr std::array<Word, 5> ClearWords{
        {{"left", 1}, {"right", 2}, {"both", 3}, {"inline-start", 4}, {"inline-end", 5}}};
    constexpr std::array<Word, 9> JustifyItemsWords{{
        {"center", 1}, {"left", 2}, {"flex-start", 2}, {"start", 2}, {"inline-start", 2}, {"right", 3},
        {"flex-end", 3}, {"end", 3}, {"inline-end", 3},
    }};

    using Node = const KZMLNodePtr&;

    int number(Node node) { return htmlbox::readLength(node->value()); }

    std::string lowered(const KZMLNodePtr& node)
    {
        return stdext::tolower(stdext::trimmed(node->value()));
    }

    // Takes the number directly when the whole text is one, and leaves everything else to the
    // node's own conversion. strtof also accepts "inf" and "nan"; the flex setters turn those into
    // 0.
    float flexFactor(const KZMLNodePtr& node)
    {
        const std::string text(node->value());
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (!text.empty() && end == text.c_str() + text.size())
            return value;
        return node->value<float>();
    }

    // Works like flexFactor() for whole numbers. The fixed base 10 reads "010" as ten, not as
    // octal.
    int orderNumber(const KZMLNodePtr& node)
    {
        const std::string text(node->value());
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (!text.empty() && end == text.c_str() + text.size())
            return static_cast<int>(value);
        return node->value<int>();
    }

    // The CSS shorthand order of one to four words: top, right, bottom, left.
    std::array<std::string, 4> fourSides(const std::vector<std::string>& words)
    {
        // Needs at least one word, since the default case reads four; both callers return early on
        // an empty list. Words after the fourth are ignored.
        switch (words.size()) {
        case 1:
            return {words[0], words[0], words[0], words[0]};
        case 2:
            // "1 2" gives top and bottom 1, right and left 2.
            return {words[0], words[1], words[0], words[1]};
        case 3:
            // "1 2 3" gives top 1, right 2, bottom 3, and left repeats the right one.
            return {words[0], words[1], words[2], words[1]};
        default:
            return {words[0], words[1], words[2], words[3]};
        }
    }

    // Paddings set by a key: a fixed CSS size of the box counts them,
    // whether its key came before or after.
    template<typename Set>
    void applyPaddings(UIWidget& widget, Set set)
    {
        // The sums must be taken before set() runs, because the refit compares them with the new
        // ones to see which axis changed. Read afterwards, they would always match and a fixed
        // size would keep its old paddings.
        const int horizontal = widget.getPaddingLeft() + widget.getPaddingRight();
        const int vertical = widget.getPaddingTop() + widget.getPaddingBottom();
        set();
        widget.refitCssSizesToPaddings(horizontal, vertical);
    }

    // One side's margin setters: the automatic one and the number one.
    struct MarginSide
    {
        void (UIWidget::*setAuto)(bool);
        void (UIWidget::*set)(int);
    };

    // In the order of fourSides(), so one index picks both a side's setters and its word.
    constexpr MarginSide Sides[] = {
        {&UIWidget::setMarginTopAuto, &UIWidget::setMarginTop},
        {&UIWidget::setMarginRightAuto, &UIWidget::setMarginRight},
        {&UIWidget::setMarginBottomAuto, &UIWidget::setMarginBottom},
        {&UIWidget::setMarginLeftAuto, &UIWidget::setMarginLeft},
    };

    // A margin word: "auto" gives the side 0 and its automatic flag.
    void applyMargin(UIWidget& widget, const MarginSide& side, const std::string& word)
    {
        // The number setter clears the automatic flag, so the 0 has to go first; the other way
        // round the margin would end as a plain 0.
        if (stdext::tolower(stdext::trimmed(word)) == "auto") {
            (widget.*side.set)(0);
            (widget.*side.setAuto)(true);
        } else {
            (widget.*side.set)(htmlbox::readLength(word));
        }
    }

    std::vector<std::string> blankSeparated(const std::string& text)
    {
        std::vector<std::string> words;
        // Empty pieces are dropped because the count of words decides in fourSides() which side
        // each one goes to.
        for (const std::string& word : stdext::split(text, " \t"))
            if (std::string trimmedWord = stdext::trimmed(word); !trimmedWord.empty())
                words.push_back(std::move(trimmedWord));
        return words;
    }
}

// Meant to run once per registry while the keys are being set up; the handlers themselves run
// later, each with the widget and the node whose key matched.
void uistylekeys::registerCssStyleKeys(UIStyleKeyRegistry& registry)
{
    // Files every key of this function under the Base parser.
    const auto add = [&registry](std::string_view key, UIStyleKeyHandler handler) {
        registry.add(UIStyleParser::Base, key, handler);
    };

    add("display", [](UIWidget& w, Node n) {
        const std::string word = lowered(n);
        const auto known = std::find_if(DisplayWords.begin(), DisplayWords.end(),
                                        [&](const Word& entry) { return entry.text == word; });
        // An unknown word is refused with an error tied to the node, where the other word keys
        // quietly take a default.
        if (known == DisplayWords.end())
            throw KZMLException(n, fmt::format("Invalid display value '{}'", word));
        w.setDisplay(static_cast<DisplayType>(known->value));
    });
    add("flex-direction", [](UIWidget& w, Node n) { w.setFlexDirection(lookUp(lowered(n), DirectionWords, FlexDirection::Row)); });
    add("flex-wrap", [](UIWidget& w, Node n) { w.setFlexWrap(lookUp(lowered(n), WrapWords, FlexWrap::NoWrap)); });
    add("flex-flow", [](UIWidget& w, Node n) {
        // The words may come in either order, and ones that fit neither group are skipped.
        // "column" alone changes the direction and leaves the wrap as it was.
        for (std::string word : blankSeparated(std::string(n->value()))) {
            stdext::tolower(word);
            // The group is checked before the lookup, since lookUp() would answer Row for "wrap"
            // and so reset the direction.
            if (word == "row" || word == "row-reverse" || word == "column" || word == "column-reverse")
                w.setFlexDirection(lookUp(word, DirectionWords, FlexDirection::Row));
            else if (word == "wrap" || word == "nowrap" || word == "wrap-reverse")
                w.setFlexWrap(lookUp(word, WrapWords, FlexWrap::NoWrap));
        }
    });
    add("justify-content", [](UIWidget& w, Node n) {
        w.setJustifyContent(lookUp(lowered(n), JustifyContentWords, JustifyContent::FlexStart));
    });
    add("align-items", [](UIWidget& w, Node n) { w.setAlignItems(lookUp(lowered(n), AlignItemsWords, AlignItems::Stretch)); });
    add("align-content", [](UIWidget& w, Node n) {
        w.setAlignContent(lookUp(lowered(n), AlignContentWords, AlignContent::Stretch));
    });
    add("align-self", [](UIWidget& w, Node n) { w.setAlignSelf(lookUp(lowered(n), AlignSelfWords, AlignSelf::Stretch)); });
    // The lenient number reader reads "normal" as 0 and skips a "px" suffix.
    add("gap", [](UIWidget& w, Node n) {
        const int gap = number(n);
        w.setGap(gap, gap);
    });
    add("row-gap", [](UIWidget& w, Node n) { w.setRowGap(number(n)); });
    add("column-gap", [](UIWidget& w, Node n) { w.setColumnGap(number(n)); });
    add("flex", [](UIWidget& w, Node n) { w.applyFlexShorthand(n->value()); });
    // Unlike the lengths above, factors may have fractions, hence flexFactor() in place of
    // number().
    add("flex-grow", [](UIWidget& w, Node n) { w.setFlexGrow(flexFactor(n)); });
    add("flex-shrink", [](UIWidget& w, Node n) { w.setFlexShrink(flexFactor(n)); });
    add("flex-basis", [](UIWidget& w, Node n) { w.setFlexBasis(UIWidget::parseFlexBasis(n->value())); });
    add("order", [](UIWidget& w, Node n) { w.setOrder(orderNumber(n)); });
    add("overflow", [](UIWidget& w, Node n) {
        const OverflowType overflow = lookUp(lowered(n), OverflowWords, OverflowType::Visible);
        w.setOverflow(overflow);
        // Set on every use of the key, so changing to "visible" or "auto" switches clipping off
        // again. An unknown word reads as visible and does the same.
        w.setClipping(overflow == OverflowType::Hidden || overflow == OverflowType::Scroll || overflow == OverflowType::Clip);
    });
    add("position", [](UIWidget& w, Node n) { w.setPositionType(lookUp(lowered(n), PositionWords, PositionType::Static)); });
    // One handler serves all four keys and learns the side from the node's tag.
    for (const std::string_view side : {"top", "right", "bottom", "left"})
        add(side, [](UIWidget& w, Node n) { w.setInset(n->tag(), n->value()); });
    add("float", [](UIWidget& w, Node n) { w.setFloat(lookUp(lowered(n), FloatWords, FloatType::None)); });
    // Compared as written, unlike "float".
    add("clear", [](UIWidget& w, Node n) { w.setClear(lookUp(n->value(), ClearWords, ClearType::None)); });
    add("justify-items", [](UIWidget& w, Node n) {
        // Compared as written, too: "Center" is not found and gives Normal.
        w.setJustifyItems(lookUp(n->value(), JustifyItemsWords, JustifyItemsType::Normal));
    });
    add("line-height", [](UIWidget& w, Node n) { w.setLineHeight(n->value()); });
    // An element that shows its node's text in place of its child widgets.
    add("inherit-text", [](UIWidget& w, Node n) {
        // The text comes from the HTML node, so a widget outside a document is left alone, as it
        // is when the value is false.
        if (!w.isOnHtml() || !n->value<bool>())
            return;
        w.setText(w.getHtmlNode()->textContent());
        w.destroyChildren();
    });
    // The raw text is passed on because applyCssSize() also records it in the node's styles.
    add("width", [](UIWidget& w, Node n) { w.applyCssSize(true, n->value()); });
    add("height", [](UIWidget& w, Node n) { w.applyCssSize(false, n->value()); });

    add("margin-top", [](UIWidget& w, Node n) { applyMargin(w, Sides[0], std::string(n->value())); });
    add("margin-right", [](UIWidget& w, Node n) { applyMargin(w, Sides[1], std::string(n->value())); });
    add("margin-bottom", [](UIWidget& w, Node n) { applyMargin(w, Sides[2], std::string(n->value())); });
    add("margin-left", [](UIWidget& w, Node n) { applyMargin(w, Sides[3], std::string(n->value())); });
    add("margin", [](UIWidget& w, Node n) {
        // "10 auto" gives top and bottom 10, and right and left 0 with their automatic flags on.
        const std::vector<std::string> words = blankSeparated(std::string(n->value()));
        if (words.empty())
            return;
        const std::array<std::string, 4> values = fourSides(words);
        // Top and bottom go first, then right and left; the same index picks setter and word, so
        // each side still gets its own value.
        for (const size_t side : {0, 2, 1, 3})
            applyMargin(w, Sides[side], values[side]);
    });
    // The padding keys all go through applyPaddings(), so a width or height that was set earlier
    // grows or shrinks with them.
    add("padding-top", [](UIWidget& w, Node n) { applyPaddings(w, [&] { w.setPaddingTop(number(n)); }); });
    add("padding-right", [](UIWidget& w, Node n) { applyPaddings(w, [&] { w.setPaddingRight(number(n)); }); });
    add("padding-bottom", [](UIWidget& w, Node n) { applyPaddings(w, [&] { w.setPaddingBottom(number(n)); }); });
    add("padding-left", [](UIWidget& w, Node n) { applyPaddings(w, [&] { w.setPaddingLeft(number(n)); }); });
    add("padding", [](UIWidget& w, Node n) {
        const std::vector<std::string> words = blankSeparated(std::string(n->value()));
        // More than four words drop the whole value, whereas "margin" uses the first four.
        if (words.empty() || words.size() > 4)
            return;
        const std::array<std::string, 4> values = fourSides(words);
        // All four sides change inside one call, so a fixed size is refitted once per axis, with
        // the final sums. In a document, width 100 with paddings going from none to "5 10" gets a
        // rect 120 wide.
        applyPaddings(w, [&] {
            w.setPaddingTop(htmlbox::readLength(values[0]));
            w.setPaddingRight(htmlbox::readLength(values[1]));
            w.setPaddingBottom(htmlbox::readLength(values[2]));
            w.setPaddingLeft(htmlbox::readLength(values[3]));
        });
    });
}

/*
 * Turns CSS-like values into the widget's stored style and asks for the layout work each change
 * calls for. Text is parsed into a unit and a number first; the setters then write through
 * editCss() and either lay out at once or queue work with scheduleHtmlUpdate(). Flex container
 * setters end in containerChanged(), flex item and margin setters in itemChanged(). Sizes need
 * more care, since a fixed size in a document also counts the paddings and has to be applied again
 * when those change. getFlexStyle() finally gathers the stored values into one struct.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/logger.h"
#include "dom/htmlnode.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/exception.h"
#include "stdext/string.h"
#include "ui/uihtmlbox.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    // Differences in grow, shrink or basis below this count as no change, so they are neither
    // stored nor laid out.
    constexpr float FlexEpsilon = 1e-6f;

    // A size text trimmed and lower-cased, its unit and its number (the
    // lenient reader skips the unit suffix).
    struct SizeText
    {
        std::string normalised;
        SizeUnit unit;
        int number;
    };

    SizeText readSize(std::string_view text)
    {
        // Lower-cased first because parseSizeUnit() compares exactly. " 12PX " becomes "12px",
        // unit Px, number 12.
        std::string normalised = stdext::tolower(stdext::trimmed(text));
        const SizeUnit unit = cssbox::parseSizeUnit(normalised);
        // Both readers must run before the text is moved into the result.
        const int number = htmlbox::readLength(normalised);
        return {std::move(normalised), unit, number};
    }

    // Whole text as a float; false when anything is left over.
    bool parseWholeFloat(std::string_view text, float& out)
    {
        if (text.empty())
            return false;
        // strtof needs a terminated string, which a string_view does not promise.
        const std::string copy(text);
        char* end = nullptr;
        // The output is written even when the answer is false, so callers must not use it after a
        // failure.
        out = std::strtof(copy.c_str(), &end);
        // "inf", "nan" and numbers past float are no numbers of a layout.
        return end == copy.c_str() + copy.size() && std::isfinite(out);
    }
}

// Expects text already trimmed and lower-cased. The keywords must match whole, the units only as a
// suffix: "50%" is Percent and "2em" is Em. A bare number such as "12", and any text not
// recognised, counts as Px.
SizeUnit cssbox::parseSizeUnit(std::string_view text)
{
    if (text == "auto")
        return SizeUnit::Auto;
    if (text == "fit-content")
        return SizeUnit::FitContent;
    if (text.ends_with("px"))
        return SizeUnit::Px;
    if (text.ends_with("em"))
        return SizeUnit::Em;
    if (text.ends_with("%"))
        return SizeUnit::Percent;
    return SizeUnit::Px;
}

// Settles the unit first, from the position and display the widget has at this call. A fixed size
// then changes the rect at once, while the automatic, fitted and percent ones are only recorded
// and flagged for the layout to solve. The last value of each record is that dirty flag, the third
// is the computed number, -1 while unsolved.
void UIWidget::setCssSize(bool isWidth, SizeUnit unit, int number)
{
    CssSize& size = isWidth ? editCss().width : editCss().height;
    // An absolute box does not fill its parent here: "auto" on either axis becomes a fit to the
    // content.
    if (css().position == PositionType::Absolute && unit == SizeUnit::Auto)
        unit = SizeUnit::FitContent;
    // Auto survives only as the width of a block-like display; an automatic height always ends up
    // as FitContent.
    if (unit == SizeUnit::Auto && !(isWidth && cssbox::isBlockDisplay(css().display)))
        unit = SizeUnit::FitContent;

    // Kept apart because a fixed size can be applied without the rect changing, and the two cases
    // ask for different work below.
    bool rectSet = false;
    bool rectChanged = false;
    switch (unit) {
    case SizeUnit::Auto:
        // Without a parent the automatic width is recorded but not flagged for solving.
        size = {SizeUnit::Auto, number, -1, 0, getParent() != nullptr};
        break;
    case SizeUnit::FitContent:
        size = {SizeUnit::FitContent, number, -1, 0, true};
        break;
    case SizeUnit::Percent:
        // A percent size on an inline box is recorded without asking for a layout.
        size = {SizeUnit::Percent, number, -1, 0, css().display != DisplayType::Inline};
        break;
    default: {
        int v = number;
        // In a document the written number covers the content alone, so the paddings are added for
        // the rect. Width 100 with paddings 5 and 5 sets 110, while computed keeps the 100 for
        // refitCssSizesToPaddings().
        if (isOnHtml())
            v += isWidth ? m_paddingLeft + m_paddingRight : m_paddingTop + m_paddingBottom;
        rectChanged = isWidth ? setWidth(v) : setHeight(v);
        size = {unit, v, number, 0, false};
        rectSet = true;
        break;
    }
    }

    // Outside a document the size is stored and a fixed one applied, but there is no HTML layout
    // to queue.
    if (!isOnHtml())
        return;
    // A fixed size is never dirty, so a flex container asks through rectSet, even when its rect
    // stayed the same.
    if (size.dirty || (rectSet && isFlexContainer()))
        scheduleHtmlUpdate(PendingHtmlLayout);
    if (rectChanged)
        scheduleContainedLayout();
    refreshHtmlAutoSize(true);
}

// Call it after the paddings have changed, with the sums from before: horizontal is left plus
// right, vertical is top plus bottom. applyPaddings() in the style keys keeps this order.
void UIWidget::refitCssSizesToPaddings(int horizontal, int vertical)
{
    if (!isOnHtml())
        return;
    // The number as written stands in computed; a fixed size applied
    // again takes the paddings it has now.
    const auto refit = [this](bool isWidth, int paddings, int previous) {
        // Starts from computed, not from the stored total, which already holds the old paddings.
        // With 100 written and paddings going from 10 to 20, the box becomes 120; from the total
        // of 110 it would become 130. A negative computed number is not refitted.
        const CssSize& size = isWidth ? css().width : css().height;
        if (paddings != previous && (size.unit == SizeUnit::Px || size.unit == SizeUnit::Em) && size.computed >= 0)
            setCssSize(isWidth, size.unit, size.computed);
    };
    refit(true, m_paddingLeft + m_paddingRight, horizontal);
    refit(false, m_paddingTop + m_paddingBottom, vertical);
    // The inside changed even where the box kept its size.
    if (m_paddingLeft + m_paddingRight != horizontal || m_paddingTop + m_paddingBottom != vertical)
        scheduleContainedLayout();
}

// Applies the size and also records it in the HTML node's styles. The record keeps the text as
// written, trimmed and lower-cased, so "auto" stays "auto" there even where setCssSize() settles
// on FitContent.
void UIWidget::applyCssSize(bool isWidth, std::string_view text)
{
    const SizeText size = readSize(text);
    setCssSize(isWidth, size.unit, size.number);
    if (m_htmlNode)
        m_htmlNode->getStyles()["styles"][isWidth ? "width" : "height"] = StyleEntry{size.normalised, {}, false};
}

// Only stores the value; this setter asks for no layout itself.
void UIWidget::setLineHeight(std::string_view text)
{
    const SizeText size = readSize(text);
    editCss().lineHeight = {size.unit, size.number, size.number, 0, true};
}

void UIWidget::setInset(std::string_view name, std::string_view text)
{
    Inset* inset = name == "top"      ? &editCss().insetTop
                   : name == "right"  ? &editCss().insetRight
                   : name == "bottom" ? &editCss().insetBottom
                   : name == "left"   ? &editCss().insetLeft
                                      : nullptr;
    // A name other than the four sides changes nothing, and its text is not even parsed.
    if (!inset)
        return;
    const SizeText size = readSize(text);
    *inset = {size.unit, size.number};
}

void UIWidget::setDisplay(DisplayType display)
{
    if (display == css().display)
        return;
    const DisplayType previous = css().display;
    editCss().display = display;
    matchLayoutToDisplay();
    // Visibility is touched only when entering or leaving None, so going from block to flex leaves
    // a hidden widget hidden.
    if (display == DisplayType::None)
        setVisible(false);
    else if (previous == DisplayType::None)
        setVisible(true);
    scheduleHtmlUpdate(PendingHtmlPlacement);
    // The children's places follow from this display: a box that becomes a
    // flex container, a table or a block places them again.
    if (display == DisplayType::None || m_children.empty())
        return;
    scheduleHtmlUpdate(PendingHtmlLayout);
    for (const UIWidgetPtr& child : m_children)
        child->scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setPositionType(PositionType position)
{
    if (position == css().position)
        return;
    editCss().position = position;
    // Its own layout solves an absolute box's offsets, and nothing else
    // asks for that layout when both its sizes are fixed.
    if (position == PositionType::Absolute)
        scheduleHtmlUpdate(PendingHtmlLayout);
}

void UIWidget::setFloat(FloatType value)
{
    editCss().floating = value;
    // The flag on the parent is only ever switched on here. Going back to None leaves it, since
    // another child may still float.
    if (const UIWidgetPtr parent = getParent(); parent && value != FloatType::None)
        parent->setProp(PropFloatedChildren, true);
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setClear(ClearType value)
{
    editCss().clear = value;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setJustifyItems(JustifyItemsType value)
{
    editCss().justifyItems = value;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setPlacement(int placement)
{
    editCss().placement = placement;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setOverflow(OverflowType overflow)
{
    // Also keeps a repeated "scroll" from making a second bar.
    if (overflow == css().overflow)
        return;
    editCss().overflow = overflow;
    // A scrolled box gets its scroll bar beside it, hung on its right edge;
    // leaving scroll keeps the bar.
    const UIWidgetPtr parent = getParent();
    // The bar becomes a sibling of this widget, so without a parent only the overflow value is
    // stored.
    if (overflow != OverflowType::Scroll || !parent)
        return;
    UIWidgetPtr scrollBar;
    try {
        // Made without a parent so that insertChild() below can choose its place. If that fails,
        // the error is logged and the widget keeps its scroll value without a bar.
        scrollBar = g_ui.createWidget("VerticalScrollBar", nullptr);
    } catch (const stdext::exception& e) {
        g_logger.error("unable to give widget '{}' a scroll bar: {}", m_id, e.what());
        return;
    }
    scrollBar->setDisplay(css().display);
    scrollBar->setHtmlLayoutEnabled(false);
    // One past this widget's own index puts the bar directly behind it among the parent's
    // children.
    parent->insertChild(parent->getChildIndex(static_self_cast()) + 1, scrollBar);
    // Lua is called only once it is initialised; otherwise the bar is still inserted and anchored.
    if (g_lua.isInitialized())
        callLuaField("setVerticalScrollBar", scrollBar);
    // The anchors find this widget by its id. Top and bottom together give the bar the widget's
    // height.
    scrollBar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    scrollBar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    scrollBar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    if (g_lua.isInitialized()) {
        scrollBar->callLuaField("setStep", 48);
        scrollBar->callLuaField("setPixelsScroll", true);
    }
}

// A number switches the automatic flag of its side off, as in the three setters below. To make a
// side automatic with a given number, set the number first and the flag second.
void UIWidget::setMarginTop(int margin)
{
    m_marginTop = margin;
    editCss().marginTopAuto = false;
    itemChanged();
}

void UIWidget::setMarginRight(int margin)
{
    m_marginRight = margin;
    editCss().marginRightAuto = false;
    itemChanged();
}

void UIWidget::setMarginBottom(int margin)
{
    m_marginBottom = margin;
    editCss().marginBottomAuto = false;
    itemChanged();
}

void UIWidget::setMarginLeft(int margin)
{
    m_marginLeft = margin;
    editCss().marginLeftAuto = false;
    itemChanged();
}

// Leaves the stored number alone, so switching the flag off again brings back the last number set.
void UIWidget::setMarginTopAuto(bool on)
{
    editCss().marginTopAuto = on;
    itemChanged();
}

void UIWidget::setMarginRightAuto(bool on)
{
    editCss().marginRightAuto = on;
    itemChanged();
}

void UIWidget::setMarginBottomAuto(bool on)
{
    editCss().marginBottomAuto = on;
    itemChanged();
}

void UIWidget::setMarginLeftAuto(bool on)
{
    editCss().marginLeftAuto = on;
    itemChanged();
}

// Container properties relayout the widget itself, item properties its
// parent; in a document, through the HTML update queue.
void UIWidget::containerChanged()
{
    updateLayout();
    scheduleHtmlUpdate(PendingHtmlLayout);
}

void UIWidget::itemChanged()
{
    updateParentLayout();
    scheduleParentFlexLayout();
}

void UIWidget::setFlexDirection(FlexDirection direction)
{
    // std::exchange stores the new value and hands back the old one, so setting the same value
    // again costs no layout. The setters below use the same pattern.
    if (std::exchange(editCss().flexDirection, direction) != direction)
        containerChanged();
}

void UIWidget::setFlexWrap(FlexWrap wrap)
{
    if (std::exchange(editCss().flexWrap, wrap) != wrap)
        containerChanged();
}

void UIWidget::setJustifyContent(JustifyContent value)
{
    if (std::exchange(editCss().justifyContent, value) != value)
        containerChanged();
}

void UIWidget::setAlignItems(AlignItems value)
{
    if (std::exchange(editCss().alignItems, value) != value)
        containerChanged();
}

void UIWidget::setAlignContent(AlignContent value)
{
    if (std::exchange(editCss().alignContent, value) != value)
        containerChanged();
}

// Each half compares for itself: changing one gap lays out once, changing both lays out twice.
void UIWidget::setGap(int rowGap, int columnGap)
{
    setRowGap(rowGap);
    setColumnGap(columnGap);
}

void UIWidget::setRowGap(int gap)
{
    // Clamped before the comparison, so -5 over a stored 0 counts as no change.
    gap = std::max(0, gap);
    if (std::exchange(editCss().rowGap, gap) != gap)
        containerChanged();
}

void UIWidget::setColumnGap(int gap)
{
    gap = std::max(0, gap);
    if (std::exchange(editCss().columnGap, gap) != gap)
        containerChanged();
}

void UIWidget::setAlignSelf(AlignSelf value)
{
    if (std::exchange(editCss().alignSelf, value) != value)
        itemChanged();
}

void UIWidget::setFlexGrow(float grow)
{
    // Infinity would pass through std::max, so the finite test comes first. Infinity, NaN and
    // negative factors all become 0.
    grow = std::isfinite(grow) ? std::max(0.0f, grow) : 0.0f;
    if (std::fabs(grow - css().flexGrow) < FlexEpsilon)
        return;
    editCss().flexGrow = grow;
    itemChanged();
}

void UIWidget::setFlexShrink(float shrink)
{
    shrink = std::isfinite(shrink) ? std::max(0.0f, shrink) : 0.0f;
    if (std::fabs(shrink - css().flexShrink) < FlexEpsilon)
        return;
    editCss().flexShrink = shrink;
    itemChanged();
}

void UIWidget::setFlexBasis(const FlexBasis& basis)
{
    // The unit has to match too: Auto and Px can both carry the value 0 and still mean different
    // things.
    if (basis.unit == css().flexBasis.unit && std::fabs(basis.value - css().flexBasis.value) < FlexEpsilon)
        return;
    editCss().flexBasis = basis;
    itemChanged();
}

void UIWidget::setOrder(int order)
{
    if (std::exchange(editCss().order, order) != order)
        itemChanged();
}

// Tries the keywords, then a percent or px suffix, then a bare number taken as pixels: "50%" gives
// Percent 50 and "20" gives Px 20. A known suffix keeps its unit even when the number is bad, so
// "abcpx" is Px 0, while "abc" and "2em" fall through to Auto.
FlexBasis UIWidget::parseFlexBasis(std::string_view text)
{
    const std::string value = stdext::tolower(stdext::trimmed(text));
    if (value == "auto")
        return {BasisUnit::Auto, 0};
    if (value == "content")
        return {BasisUnit::Content, 0};
    const auto read = [](std::string_view number, float& out) {
        const float limit = static_cast<float>(htmlbox::MaxLength);
        if (!parseWholeFloat(number, out))
            return false;
        // Numbers beyond MaxLength are pulled back to it instead of refused; negative ones pass
        // down to minus the same limit.
        out = std::clamp(out, -limit, limit);
        return true;
    };
    float number = 0;
    if (value.ends_with('%'))
        return {BasisUnit::Percent, read(std::string_view(value).substr(0, value.size() - 1), number) ? number : 0};
    if (value.ends_with("px"))
        return {BasisUnit::Px, read(std::string_view(value).substr(0, value.size() - 2), number) ? number : 0};
    if (read(value, number))
        return {BasisUnit::Px, number};
    return {BasisUnit::Auto, 0};
}

// Reads up to two leading numbers as grow and shrink and the next piece as the basis; pieces after
// that are ignored. "2 1 30%" gives 2, 1 and 30 percent. "30px" is no whole number, so it skips
// both factors and gives 1, 1 and 30 pixels. Blank text changes nothing.
void UIWidget::applyFlexShorthand(std::string_view value)
{
    std::vector<std::string> pieces;
    for (const std::string& piece : stdext::split(value, " "))
        if (std::string trimmedPiece = stdext::trimmed(piece); !trimmedPiece.empty())
            pieces.push_back(std::move(trimmedPiece));
    if (pieces.empty())
        return;

    // These stand for whatever the text leaves out: "2" alone gives grow 2, shrink 1 and a basis
    // of 0 pixels.
    float grow = 1;
    float shrink = 1;
    FlexBasis basis{BasisUnit::Px, 0};
    // "auto" and "none" act as keywords for all three values only when they stand alone.
    const std::string single = pieces.size() == 1 ? stdext::tolower(std::string_view(pieces[0])) : std::string();
    if (single == "auto") {
        basis = {BasisUnit::Auto, 0};
    } else if (single == "none") {
        grow = shrink = 0;
        basis = {BasisUnit::Auto, 0};
    } else {
        size_t index = 0;
        float number = 0;
        if (index < pieces.size() && parseWholeFloat(pieces[index], number)) {
            grow = number;
            ++index;
        }
        if (index < pieces.size() && parseWholeFloat(pieces[index], number)) {
            shrink = number;
            ++index;
        }
        if (index < pieces.size())
            basis = parseFlexBasis(pieces[index]);
    }
    // Going through the setters applies their limits, so a negative factor ends as 0, and each
    // value that changed asks for its own layout.
    setFlexGrow(grow);
    setFlexShrink(shrink);
    setFlexBasis(basis);
}

// Returns a snapshot: later changes to the widget do not reach it. The size limits come from the
// widget's own minimum and maximum size, the rest from the CSS state.
FlexStyle UIWidget::getFlexStyle() const
{
    FlexStyle style;
    style.display = css().display;
    style.position = css().position;
    style.direction = css().flexDirection;
    style.wrap = css().flexWrap;
    style.justifyContent = css().justifyContent;
    style.alignItems = css().alignItems;
    style.alignContent = css().alignContent;
    style.rowGap = css().rowGap;
    style.columnGap = css().columnGap;
    style.order = css().order;
    style.flexGrow = css().flexGrow;
    style.flexShrink = css().flexShrink;
    style.flexBasis = css().flexBasis;
    style.alignSelf = css().alignSelf;
    style.width = css().width;
    style.height = css().height;
    style.minWidth = m_minSize.width();
    style.maxWidth = m_maxSize.width();
    style.minHeight = m_minSize.height();
    style.maxHeight = m_maxSize.height();
    style.marginTopAuto = css().marginTopAuto;
    style.marginRightAuto = css().marginRightAuto;
    style.marginBottomAuto = css().marginBottomAuto;
    style.marginLeftAuto = css().marginLeftAuto;
    return style;
}

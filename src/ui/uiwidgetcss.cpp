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
        std::string normalised = stdext::tolower(stdext::trimmed(text));
        const SizeUnit unit = cssbox::parseSizeUnit(normalised);
        const int number = htmlbox::readLength(normalised);
        return {std::move(normalised), unit, number};
    }

    // Whole text as a float; false when anything is left over.
    bool parseWholeFloat(std::string_view text, float& out)
    {
        if (text.empty())
            return false;
        const std::string copy(text);
        char* end = nullptr;
        out = std::strtof(copy.c_str(), &end);
        // "inf", "nan" and numbers past float are no numbers of a layout.
        return end == copy.c_str() + copy.size() && std::isfinite(out);
    }
}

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

void UIWidget::setCssSize(bool isWidth, SizeUnit unit, int number)
{
    CssSize& size = isWidth ? m_css.width : m_css.height;
    if (m_css.position == PositionType::Absolute && unit == SizeUnit::Auto)
        unit = SizeUnit::FitContent;
    if (unit == SizeUnit::Auto && !(isWidth && cssbox::isBlockDisplay(m_css.display)))
        unit = SizeUnit::FitContent;

    bool rectSet = false;
    bool rectChanged = false;
    switch (unit) {
    case SizeUnit::Auto:
        size = {SizeUnit::Auto, number, -1, 0, getParent() != nullptr};
        break;
    case SizeUnit::FitContent:
        size = {SizeUnit::FitContent, number, -1, 0, true};
        break;
    case SizeUnit::Percent:
        size = {SizeUnit::Percent, number, -1, 0, m_css.display != DisplayType::Inline};
        break;
    default: {
        int v = number;
        if (isOnHtml())
            v += isWidth ? m_paddingLeft + m_paddingRight : m_paddingTop + m_paddingBottom;
        rectChanged = isWidth ? setWidth(v) : setHeight(v);
        size = {unit, v, number, 0, false};
        rectSet = true;
        break;
    }
    }

    if (!isOnHtml())
        return;
    if (size.dirty || (rectSet && isFlexContainer()))
        scheduleHtmlUpdate(PendingHtmlLayout);
    if (rectChanged)
        scheduleContainedLayout();
    refreshHtmlAutoSize(true);
}

void UIWidget::refitCssSizesToPaddings(int horizontal, int vertical)
{
    if (!isOnHtml())
        return;
    // The number as written stands in computed; a fixed size applied
    // again takes the paddings it has now.
    const auto refit = [this](bool isWidth, int paddings, int previous) {
        const CssSize& size = isWidth ? m_css.width : m_css.height;
        if (paddings != previous && (size.unit == SizeUnit::Px || size.unit == SizeUnit::Em) && size.computed >= 0)
            setCssSize(isWidth, size.unit, size.computed);
    };
    refit(true, m_paddingLeft + m_paddingRight, horizontal);
    refit(false, m_paddingTop + m_paddingBottom, vertical);
    // The inside changed even where the box kept its size.
    if (m_paddingLeft + m_paddingRight != horizontal || m_paddingTop + m_paddingBottom != vertical)
        scheduleContainedLayout();
}

void UIWidget::applyCssSize(bool isWidth, std::string_view text)
{
    const SizeText size = readSize(text);
    setCssSize(isWidth, size.unit, size.number);
    if (m_htmlNode)
        m_htmlNode->getStyles()["styles"][isWidth ? "width" : "height"] = StyleEntry{size.normalised, {}, false};
}

void UIWidget::setLineHeight(std::string_view text)
{
    const SizeText size = readSize(text);
    m_css.lineHeight = {size.unit, size.number, size.number, 0, true};
}

void UIWidget::setInset(std::string_view name, std::string_view text)
{
    Inset* inset = name == "top"      ? &m_css.insetTop
                   : name == "right"  ? &m_css.insetRight
                   : name == "bottom" ? &m_css.insetBottom
                   : name == "left"   ? &m_css.insetLeft
                                      : nullptr;
    if (!inset)
        return;
    const SizeText size = readSize(text);
    *inset = {size.unit, size.number};
}

void UIWidget::setDisplay(DisplayType display)
{
    if (display == m_css.display)
        return;
    const DisplayType previous = m_css.display;
    m_css.display = display;
    matchLayoutToDisplay();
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
    if (position == m_css.position)
        return;
    m_css.position = position;
    // Its own layout solves an absolute box's offsets, and nothing else
    // asks for that layout when both its sizes are fixed.
    if (position == PositionType::Absolute)
        scheduleHtmlUpdate(PendingHtmlLayout);
}

void UIWidget::setFloat(FloatType value)
{
    m_css.floating = value;
    if (const UIWidgetPtr parent = getParent(); parent && value != FloatType::None)
        parent->setProp(PropFloatedChildren, true);
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setClear(ClearType value)
{
    m_css.clear = value;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setJustifyItems(JustifyItemsType value)
{
    m_css.justifyItems = value;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setPlacement(int placement)
{
    m_css.placement = placement;
    scheduleHtmlUpdate(PendingHtmlPlacement);
}

void UIWidget::setOverflow(OverflowType overflow)
{
    if (overflow == m_css.overflow)
        return;
    m_css.overflow = overflow;
    // A scrolled box gets its scroll bar beside it, hung on its right edge;
    // leaving scroll keeps the bar.
    const UIWidgetPtr parent = getParent();
    if (overflow != OverflowType::Scroll || !parent)
        return;
    UIWidgetPtr scrollBar;
    try {
        scrollBar = g_ui.createWidget("VerticalScrollBar", nullptr);
    } catch (const stdext::exception& e) {
        g_logger.error("unable to give widget '{}' a scroll bar: {}", m_id, e.what());
        return;
    }
    scrollBar->setDisplay(m_css.display);
    scrollBar->setHtmlLayoutEnabled(false);
    parent->insertChild(parent->getChildIndex(static_self_cast()) + 1, scrollBar);
    if (g_lua.isInitialized())
        callLuaField("setVerticalScrollBar", scrollBar);
    scrollBar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    scrollBar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    scrollBar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    if (g_lua.isInitialized()) {
        scrollBar->callLuaField("setStep", 48);
        scrollBar->callLuaField("setPixelsScroll", true);
    }
}

void UIWidget::setMarginTop(int margin)
{
    m_marginTop = margin;
    m_css.marginTopAuto = false;
    itemChanged();
}

void UIWidget::setMarginRight(int margin)
{
    m_marginRight = margin;
    m_css.marginRightAuto = false;
    itemChanged();
}

void UIWidget::setMarginBottom(int margin)
{
    m_marginBottom = margin;
    m_css.marginBottomAuto = false;
    itemChanged();
}

void UIWidget::setMarginLeft(int margin)
{
    m_marginLeft = margin;
    m_css.marginLeftAuto = false;
    itemChanged();
}

void UIWidget::setMarginTopAuto(bool on)
{
    m_css.marginTopAuto = on;
    itemChanged();
}

void UIWidget::setMarginRightAuto(bool on)
{
    m_css.marginRightAuto = on;
    itemChanged();
}

void UIWidget::setMarginBottomAuto(bool on)
{
    m_css.marginBottomAuto = on;
    itemChanged();
}

void UIWidget::setMarginLeftAuto(bool on)
{
    m_css.marginLeftAuto = on;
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
    if (std::exchange(m_css.flexDirection, direction) != direction)
        containerChanged();
}

void UIWidget::setFlexWrap(FlexWrap wrap)
{
    if (std::exchange(m_css.flexWrap, wrap) != wrap)
        containerChanged();
}

void UIWidget::setJustifyContent(JustifyContent value)
{
    if (std::exchange(m_css.justifyContent, value) != value)
        containerChanged();
}

void UIWidget::setAlignItems(AlignItems value)
{
    if (std::exchange(m_css.alignItems, value) != value)
        containerChanged();
}

void UIWidget::setAlignContent(AlignContent value)
{
    if (std::exchange(m_css.alignContent, value) != value)
        containerChanged();
}

void UIWidget::setGap(int rowGap, int columnGap)
{
    setRowGap(rowGap);
    setColumnGap(columnGap);
}

void UIWidget::setRowGap(int gap)
{
    gap = std::max(0, gap);
    if (std::exchange(m_css.rowGap, gap) != gap)
        containerChanged();
}

void UIWidget::setColumnGap(int gap)
{
    gap = std::max(0, gap);
    if (std::exchange(m_css.columnGap, gap) != gap)
        containerChanged();
}

void UIWidget::setAlignSelf(AlignSelf value)
{
    if (std::exchange(m_css.alignSelf, value) != value)
        itemChanged();
}

void UIWidget::setFlexGrow(float grow)
{
    grow = std::isfinite(grow) ? std::max(0.0f, grow) : 0.0f;
    if (std::fabs(grow - m_css.flexGrow) < FlexEpsilon)
        return;
    m_css.flexGrow = grow;
    itemChanged();
}

void UIWidget::setFlexShrink(float shrink)
{
    shrink = std::isfinite(shrink) ? std::max(0.0f, shrink) : 0.0f;
    if (std::fabs(shrink - m_css.flexShrink) < FlexEpsilon)
        return;
    m_css.flexShrink = shrink;
    itemChanged();
}

void UIWidget::setFlexBasis(const FlexBasis& basis)
{
    if (basis.unit == m_css.flexBasis.unit && std::fabs(basis.value - m_css.flexBasis.value) < FlexEpsilon)
        return;
    m_css.flexBasis = basis;
    itemChanged();
}

void UIWidget::setOrder(int order)
{
    if (std::exchange(m_css.order, order) != order)
        itemChanged();
}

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

void UIWidget::applyFlexShorthand(std::string_view value)
{
    std::vector<std::string> pieces;
    for (const std::string& piece : stdext::split(value, " "))
        if (std::string trimmedPiece = stdext::trimmed(piece); !trimmedPiece.empty())
            pieces.push_back(std::move(trimmedPiece));
    if (pieces.empty())
        return;

    float grow = 1;
    float shrink = 1;
    FlexBasis basis{BasisUnit::Px, 0};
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
    setFlexGrow(grow);
    setFlexShrink(shrink);
    setFlexBasis(basis);
}

FlexStyle UIWidget::getFlexStyle() const
{
    FlexStyle style;
    style.display = m_css.display;
    style.position = m_css.position;
    style.direction = m_css.flexDirection;
    style.wrap = m_css.flexWrap;
    style.justifyContent = m_css.justifyContent;
    style.alignItems = m_css.alignItems;
    style.alignContent = m_css.alignContent;
    style.rowGap = m_css.rowGap;
    style.columnGap = m_css.columnGap;
    style.order = m_css.order;
    style.flexGrow = m_css.flexGrow;
    style.flexShrink = m_css.flexShrink;
    style.flexBasis = m_css.flexBasis;
    style.alignSelf = m_css.alignSelf;
    style.width = m_css.width;
    style.height = m_css.height;
    style.minWidth = m_minSize.width();
    style.maxWidth = m_maxSize.width();
    style.minHeight = m_minSize.height();
    style.maxHeight = m_maxSize.height();
    style.marginTopAuto = m_css.marginTopAuto;
    style.marginRightAuto = m_css.marginRightAuto;
    style.marginBottomAuto = m_css.marginBottomAuto;
    style.marginLeftAuto = m_css.marginLeftAuto;
    return style;
}

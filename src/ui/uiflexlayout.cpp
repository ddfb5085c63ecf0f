/*
 * Lays out the children of a flex container and fits the container to them. UIFlexLayout::layOut
 * refuses re-entry, too deep nesting and repeated nested work, then runs one FlexLayoutPass. The
 * pass copies widget data into FlexItem records, groups them by index into FlexLine records,
 * calculates there in doubles and writes pixel rectangles back near the end. Measuring a child
 * runs that child's own layout, so passes nest; they share the depth counter and the queue of
 * descendants to invalidate. Later phases read members that earlier ones fill, so the order in
 * run() is fixed.
 */
#include "ui/uiflexlayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/logger.h"
#include "dom/htmlnode.h"
#include "ui/uiflexitems.h"
#include "ui/uihtmlbox.h"
#include "ui/uihtmlupdates.h"
#include "ui/uiwidget.h"

namespace
{
    // Stands for a missing maximum, so that std::min against it leaves the other operand unchanged
    // and clamps need no special case.
    constexpr double Unbounded = DBL_MAX;

    // A definite size of an item, or a negative value.
    double resolveDefinite(const CssSize& size, double inner)
    {
        if (size.unit == SizeUnit::Px)
            return size.value;
        // A percentage of an inner size that is not known yet gives 0, which still counts as
        // definite: measureItem then does not fall back to the measured extent. 25 percent of 400
        // gives 100.
        if (size.unit == SizeUnit::Percent)
            return inner > 0 ? size.value * inner / 100.0 : 0;
        return -1;
    }

    // A limit of 0 or less means none. Both results go into clamps of the form min(max(minimum,
    // size), maximum), where the maximum comes last and so wins: with a minimum of 80 and a
    // maximum of 50 the result is 50.
    double lowerLimit(int limit) { return std::max(0, limit); }
    double upperLimit(int limit) { return limit <= 0 ? Unbounded : limit; }

    // Runs the layout of one child with its size unit temporarily fit-content,
    // so the child measures its content.
    void measureAsFitContent(UIWidget& child, CssSize& size)
    {
        // Only the unit is saved and put back; whatever the child's layout writes into the other
        // fields of the size stays. `size` has to be a live size of `child`, or the change of unit
        // would not reach the layout.
        const SizeUnit unit = size.unit;
        htmlbox::markDirty(size);
        size.unit = SizeUnit::FitContent;
        child.updateHtmlLayout();
        size.unit = unit;
    }

    // Takes the largest outer cross size, margins included. Items of 30 without margins and of 20
    // with margins of 8 and 8 give a line of 36. It has to run again whenever crossFinal changes.
    void computeLineCross(FlexLine& line, const std::vector<FlexItem>& items)
    {
        line.crossSize = 0;
        for (uint32_t index : line.items) {
            const FlexItem& item = items[index];
            line.crossSize = std::max(line.crossSize, item.crossFinal + item.marginCrossStart + item.marginCrossEnd);
        }
    }

    // Gaps lie between lines, not around them: three lines of 20 with a gap of 5 give 70. The size
    // test also keeps size() - 1 from wrapping round for an empty list.
    double sumCross(const std::vector<FlexLine>& lines, double gap)
    {
        double total = 0;
        for (const FlexLine& line : lines)
            total += line.crossSize;
        if (lines.size() > 1)
            total += gap * static_cast<double>(lines.size() - 1);
        return total;
    }

    // Adds up the current mainSize and margins, so the result before the flexible lengths are
    // resolved differs from the one after; resolveMainSizes relies on calling it at both points.
    double sumMain(const FlexLine& line, const std::vector<FlexItem>& items, double gap)
    {
        double total = 0;
        for (uint32_t index : line.items)
            total += items[index].outerMain();
        if (line.items.size() > 1)
            total += gap * static_cast<double>(line.items.size() - 1);
        return total;
    }

    // The order of these values matters, because spaceMode casts the CSS enums to them by number.
    // A value added or moved here needs the same change in those enums.
    enum class SpaceMode : uint8_t
    {
        Start,
        End,
        Center,
        Between,
        Around,
        Evenly,
    };

    // `leading` is the distance from the start of the line to the first box. `spacing` already
    // contains the gap, since the free space handed to spreadSpace has the gaps taken out.
    struct Spread
    {
        double leading;
        double spacing;
    };

    // The offset of the first of n boxes and the step between them that
    // hand out `freeSpace`; an overflow (negative) is only shifted.
    Spread spreadSpace(SpaceMode mode, double freeSpace, double n, double gap)
    {
        // End and Center use the unclamped value: an overflow of -40 makes them begin at -40 and
        // -20, so the boxes stick out at the start or on both sides. The distributing modes treat
        // an overflow as no free space.
        const double positive = std::max(0.0, freeSpace);
        switch (mode) {
        case SpaceMode::End:
            return {freeSpace, gap};
        case SpaceMode::Center:
            return {freeSpace * 0.5, gap};
        case SpaceMode::Between:
            // Three boxes with 60 free and a gap of 10 step by 60 / 2 + 10 = 40. A single box has
            // nothing to share and must not reach the division by n - 1.
            return {0, n >= 2 ? positive / (n - 1) + gap : gap};
        case SpaceMode::Around:
            if (n > 0) {
                const double step = positive / n + gap;
                return {step * 0.5, step};
            }
            return {0, gap};
        case SpaceMode::Evenly: {
            const double step = positive / (n + 1) + gap;
            return {step, step};
        }
        default:
            return {0, gap};
        }
    }

    // The justify-content values are numbered as the modes are; the
    // align-content ones one higher, after stretch.
    SpaceMode spaceMode(JustifyContent value)
    {
        return static_cast<SpaceMode>(value);
    }

    SpaceMode spaceMode(AlignContent value)
    {
        // Stretch has no mode of its own: alignCrossAxis enlarges the lines itself and does not
        // ask spreadSpace in that case.
        return value == AlignContent::Stretch ? SpaceMode::Start : static_cast<SpaceMode>(static_cast<int>(value) - 1);
    }
}

namespace
{
    // The width the ancestors offer a block-level container: the smallest
    // inner width up to the first ancestor of a definite width. Computed
    // once a pass: `cache` is -1 before.
    double availableInlineSize(const UIWidget& container, double& cache)
    {
        // A result of 0 is a valid cached answer too, so the test is for a negative value and not
        // for a positive one.
        if (cache >= 0)
            return cache;
        double result = 0;
        for (UIWidgetPtr ancestor = container.getParent(); ancestor; ancestor = ancestor->getParent()) {
            const int paddings = ancestor->getPaddingLeft() + ancestor->getPaddingRight();
            const int inner = std::max(0, ancestor->getWidth() - paddings);
            // An ancestor without inner width, for instance one that has no size yet, says nothing
            // about the space on offer. It is passed over before its unit is looked at, so the
            // walk continues above it even if its width is definite.
            if (inner == 0)
                continue;
            // The first usable width is taken as it is and later ones can only narrow it: 800,
            // then 600, then 700 give 600.
            result = result <= 0 ? inner : std::min<double>(result, inner);
            // A pixel or percentage width does not depend on the content, so ancestors further up
            // cannot narrow the space any more.
            const SizeUnit unit = ancestor->getCssWidth().unit;
            if (unit == SizeUnit::Px || unit == SizeUnit::Percent)
                break;
        }
        cache = result;
        return result;
    }
}

// Folds the inputs of a layout into one number that layOut compares with those of earlier runs.
// Equal numbers are taken as equal inputs, without comparing the values themselves. Because the
// current rectangles go in as well, a number matches only while the results of that earlier run
// still stand. A property that the pass newly reads has to be mixed in here, or a nested container
// may skip a layout it needs.
uint64_t UIFlexLayout::inputSignature(const UIWidget& container) const
{
    uint64_t hash = 1469598103934665603ULL;
    // The multiplication after each step makes the result depend on the order of the values, so
    // equal values in swapped places give a different number.
    const auto mix = [&hash](int64_t value) {
        hash ^= static_cast<uint64_t>(value);
        hash *= 1099511628211ULL;
    };
    const auto mixSize = [&mix](const CssSize& size) {
        mix(static_cast<int>(size.unit));
        mix(size.value);
        mix(size.computed);
        mix(size.dirty);
    };
    const auto mixBox = [&](const UIWidget& w) {
        const Rect& rect = w.getRect();
        const CssBox& css = w.getCssBox();
        mix(rect.left());
        mix(rect.top());
        mix(rect.width());
        mix(rect.height());
        mixSize(css.width);
        mixSize(css.height);
        for (const int value : {w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft(),
                                w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(), w.getMarginLeft(),
                                w.getMinWidth(), w.getMinHeight(), w.getMaxWidth(), w.getMaxHeight(),
                                w.getBorderTopWidth(), w.getBorderRightWidth(), w.getBorderBottomWidth(),
                                w.getBorderLeftWidth()})
            mix(value);
        for (const bool flag : {css.marginTopAuto, css.marginRightAuto, css.marginBottomAuto, css.marginLeftAuto})
            mix(flag);
        for (const int value : {static_cast<int>(css.display), static_cast<int>(css.position),
                                static_cast<int>(css.flexDirection), static_cast<int>(css.flexWrap),
                                static_cast<int>(css.justifyContent), static_cast<int>(css.alignItems),
                                static_cast<int>(css.alignContent), static_cast<int>(css.alignSelf),
                                static_cast<int>(css.flexBasis.unit), css.rowGap, css.columnGap, css.order})
            mix(value);
        // Converting to an integer would drop the fractions, so these are scaled first: a grow
        // factor of 0.25 goes in as 256. Differences much smaller than 1/1024 go unnoticed.
        for (const float value : {css.flexGrow, css.flexShrink, css.flexBasis.value})
            mix(static_cast<int64_t>(std::llround(value * 1024.0)));
    };
    // When the generation moves on, the signatures kept from before it no longer match and the
    // nested containers are laid out again.
    mix(htmlLayoutGeneration());
    mixBox(container);
    // The width offered by the ancestors can change while the container's own box stays the same.
    // The cache starts empty here, so the walk is made anew for every signature.
    double cache = -1;
    mix(static_cast<int64_t>(availableInlineSize(container, cache)));
    // measureContainer decides by the parent's display and direction whether the container's
    // extents are already set from outside, so both are inputs.
    if (const UIWidgetPtr parent = container.getParent()) {
        mix(static_cast<int>(parent->getDisplay()));
        mix(static_cast<int>(parent->getCssBox().flexDirection));
    }
    for (const UIWidgetPtr& child : container.getChildren()) {
        // The address stands for the child's identity, so that adding, removing or reordering
        // children shows even when their boxes are equal.
        mix(reinterpret_cast<intptr_t>(child.get()));
        mixBox(*child);
    }
    return hash;
}

// One flex layout of a container, in its phases: the container's sizes,
// the items, the lines, the container's cross size, the flexible lengths
// and main-axis positions, the cross sizes at the final main sizes, the
// cross-axis alignment, then the rectangles and the container's own size.
class FlexLayoutPass
{
public:
    // An object serves for a single run(): items and lines are appended to and never cleared.
    explicit FlexLayoutPass(UIWidget& container);
    void run();

private:
    void measureContainer();
    void collectItems();
    FlexItem measureItem(UIWidget& child);
    void measureAtStretchedWidth(UIWidget& child, int crossBorders);
    void takeMargins(FlexItem& item, const UIWidget& child) const;
    void breakLines();
    void sizeContainerCross();
    void resolveMainSizes();
    void measureCrossAtFinalWidths();
    void alignCrossAxis();
    void setRectangles();
    void fitContainer();
    void layOutMovedItems();
    void layOutAbsoluteChildren();

    // The main and cross views of a widget for a row or a column container.
    struct Axes
    {
        // True when the main axis is horizontal. The functions below turn this one flag into the
        // matching widget getters, so the phases can be written once for both directions.
        bool row;

        // Extents are without borders, while the sizes in FlexItem include them. Hence measureItem
        // adds the borders to a measured extent and setRectangles takes them off again.
        int mainExtent(const UIWidget& w) const { return row ? w.getWidth() : w.getHeight(); }
        int crossExtent(const UIWidget& w) const { return row ? w.getHeight() : w.getWidth(); }
        int mainBorders(const UIWidget& w) const
        {
            return row ? w.getBorderLeftWidth() + w.getBorderRightWidth() : w.getBorderTopWidth() + w.getBorderBottomWidth();
        }
        int crossBorders(const UIWidget& w) const
        {
            return row ? w.getBorderTopWidth() + w.getBorderBottomWidth() : w.getBorderLeftWidth() + w.getBorderRightWidth();
        }
        int mainPaddingStart(const UIWidget& w) const { return row ? w.getPaddingLeft() : w.getPaddingTop(); }
        int mainPaddingEnd(const UIWidget& w) const { return row ? w.getPaddingRight() : w.getPaddingBottom(); }
        int crossPaddingStart(const UIWidget& w) const { return row ? w.getPaddingTop() : w.getPaddingLeft(); }
        int crossPaddingEnd(const UIWidget& w) const { return row ? w.getPaddingBottom() : w.getPaddingRight(); }
        int minMain(const UIWidget& w) const { return row ? w.getMinWidth() : w.getMinHeight(); }
        int maxMain(const UIWidget& w) const { return row ? w.getMaxWidth() : w.getMaxHeight(); }
        int minCross(const UIWidget& w) const { return row ? w.getMinHeight() : w.getMinWidth(); }
        int maxCross(const UIWidget& w) const { return row ? w.getMaxHeight() : w.getMaxWidth(); }
        // These two return the widget's live size and not a copy, which is what lets
        // measureAsFitContent change the unit for the time of one layout.
        CssSize& mainCss(UIWidget& w) const { return row ? w.cssWidth() : w.cssHeight(); }
        CssSize& crossCss(UIWidget& w) const { return row ? w.cssHeight() : w.cssWidth(); }
        // Sets the extent on one axis, the rectangle's top left kept.
        bool setMainExtent(UIWidget& w, int extent) const { return row ? w.setWidth(extent) : w.setHeight(extent); }
        bool setCrossExtent(UIWidget& w, int extent) const { return row ? w.setHeight(extent) : w.setWidth(extent); }
    };

    UIWidget& m_box;
    // Members are initialised in the order of declaration, and the axes, flags and gaps below are
    // computed from this style and from each other. Moving one above its source would read an
    // uninitialised value.
    const FlexStyle m_style;
    const UIWidgetPtr m_parent;
    const Axes m_axes;
    const bool m_row;
    const bool m_reverse;
    const bool m_wraps;
    const double m_mainGap;
    const double m_crossGap;
    bool m_nested{false};
    // Both hold the extent at the start of the pass minus 1; their readers add the 1 back.
    int m_curMain{0};
    int m_curCross{0};
    int m_mainPaddings{0};
    int m_crossPaddings{0};
    int m_ownMinMain{0};
    int m_ownMaxMain{0};
    // The container's own limits less its paddings. They bound the length of a line where the main
    // size is automatic.
    double m_minInner{0};
    double m_maxInner{Unbounded};
    // Automatic means that the content decides the container's size on that axis, so fitContainer
    // may resize it there. With the flag off, the items have to fit the size the container has.
    bool m_mainAuto{false};
    bool m_crossAuto{false};
    double m_innerMain{0};
    // The cross space the lines share. For an automatic cross size, sizeContainerCross replaces
    // the measured value with the total of the lines.
    double m_innerCross{0};
    double m_usedMainAll{0};
    double m_totalCross{0};
    // Kept in child order and not resized after collectItems: the lines refer to the items by
    // index, and resolveMainSizes holds references into this vector.
    std::vector<FlexItem> m_items;
    std::vector<FlexLine> m_lines;
};

// The two gaps change roles with the direction: the column gap separates the items of a row but
// the lines of a column container.
FlexLayoutPass::FlexLayoutPass(UIWidget& container) :
    m_box(container),
    m_style(container.getFlexStyle()),
    m_parent(container.getParent()),
    m_axes{!cssbox::isColumnDirection(m_style.direction)},
    m_row(m_axes.row),
    m_reverse(m_style.direction == FlexDirection::RowReverse || m_style.direction == FlexDirection::ColumnReverse),
    m_wraps(m_style.wrap != FlexWrap::NoWrap),
    m_mainGap(m_row ? m_style.columnGap : m_style.rowGap),
    m_crossGap(m_row ? m_style.rowGap : m_style.columnGap)
{
}

void FlexLayoutPass::run()
{
    measureContainer();
    collectItems();
    // Without items there are no lines to align, and the container keeps its size even where that
    // is automatic.
    if (m_items.empty()) {
        layOutAbsoluteChildren();
        return;
    }
    breakLines();
    sizeContainerCross();
    resolveMainSizes();
    // In a row the height of an item can depend on the width that growing or shrinking gave it, so
    // the cross sizes from collectItems may be out of date. A column has its widths before its
    // heights are measured.
    if (m_row)
        measureCrossAtFinalWidths();
    // A single line fills a container of fixed cross size, so that alignment works against the
    // container and not against the tallest item: with items up to 40 high in an inner height of
    // 100, the line becomes 100. It has to follow the measuring above, which computes the line
    // sizes anew.
    if (!m_crossAuto && m_lines.size() == 1)
        m_lines[0].crossSize = std::max(0.0, m_innerCross);
    alignCrossAxis();
    setRectangles();
    fitContainer();
    layOutMovedItems();
    layOutAbsoluteChildren();
}

// The container's extents, paddings and limits, and the inner sizes its
// items share.
void FlexLayoutPass::measureContainer()
{
    UIWidget& box = m_box;
    const Axes& axes = m_axes;
    // Nested means that the container is itself an item of a flex parent, which will set its
    // rectangle. An absolute container is not.
    m_nested = m_parent && box.getCssBox().position != PositionType::Absolute && m_parent->isFlexContainer();
    const bool parentIsColumn = m_parent && cssbox::isColumnDirection(m_parent->getCssBox().flexDirection);

    m_curMain = axes.mainExtent(box) - 1;
    m_curCross = axes.crossExtent(box) - 1;
    m_mainPaddings = axes.mainPaddingStart(box) + axes.mainPaddingEnd(box);
    m_crossPaddings = axes.crossPaddingStart(box) + axes.crossPaddingEnd(box);
    m_ownMinMain = axes.minMain(box);
    m_ownMaxMain = axes.maxMain(box);
    // The limits count the paddings in, the inner ones do not: a minimum of 100 with paddings of
    // 30 leaves 70. Paddings larger than the limit leave 0.
    m_minInner = m_ownMinMain < 1 ? 0 : std::max(0, m_ownMinMain - m_mainPaddings);
    m_maxInner = m_ownMaxMain < 1 ? Unbounded : std::max(0, m_ownMaxMain - m_mainPaddings);

    const CssSize& ownMainCss = axes.mainCss(box);
    // An automatic height of a column follows its content, while an automatic width of a row does
    // so only for inline-flex; a block-level row fills its surroundings instead.
    m_mainAuto = ownMainCss.unit == SizeUnit::FitContent ||
                 (ownMainCss.unit == SizeUnit::Auto && (!m_row || m_style.display == DisplayType::InlineFlex));
    // The last comparison holds when parent and container run along the same axis. An extent
    // already there then comes from the parent's flexing, and fitting it to the content would undo
    // that result.
    if (m_nested && m_curMain + 1 > 0 && !m_row == parentIsColumn)
        m_mainAuto = false;
    m_innerCross = std::max(0, m_curCross + 1 - m_crossPaddings);
    m_innerMain = std::max(0, m_curMain + 1 - m_mainPaddings);

    bool widthStyleAuto = true;
    // A layout may have changed the unit of the width for a while, so the declared style is asked.
    // A widget without a node counts as having an automatic width.
    if (box.getHtmlNode()) {
        const std::string width = box.getHtmlNode()->getStyle("width");
        widthStyleAuto = width.empty() || width == "auto";
    }
    double availableCache = -1;
    const auto availableWidth = [&] {
        // Negative margins count as 0 and do not widen the result. An offer of 600 with margins of
        // 10 and 10 and paddings of 20 and 20 leaves 540.
        double available = availableInlineSize(box, availableCache);
        available = std::max(0.0, available - std::max(0, box.getMarginRight()) - std::max(0, box.getMarginLeft()));
        return std::max(0.0, available - box.getPaddingLeft() - box.getPaddingRight());
    };
    // A block-level row container fills the width its ancestors offer.
    if (m_row && m_style.display == DisplayType::Flex && !m_nested && widthStyleAuto) {
        if (const double available = availableWidth(); available > 0)
            m_innerMain = available;
        // Switched off even when no ancestor offers a width: the measured inner width then stays
        // in use, and the content still does not decide.
        m_mainAuto = false;
    }
    // breakLines does not wrap at an inner width of 0, so a wrapping row without a width of its
    // own borrows the one its ancestors offer.
    if (m_row && m_wraps && m_innerMain <= 0)
        if (const double available = availableWidth(); available > 0)
            m_innerMain = available;
}

void FlexLayoutPass::collectItems()
{
    m_items.reserve(m_box.getChildren().size());
    for (const UIWidgetPtr& child : m_box.getChildren()) {
        if (!child || child->getDisplay() == DisplayType::None || child->getPositionType() == PositionType::Absolute)
            continue;
        // The child's own layout comes first, because measureItem reads the extents it leaves
        // behind.
        child->updateHtmlLayout();
        m_items.push_back(measureItem(*child));
    }
}

// An item's sizes, limits and margins before the flexible lengths.
FlexItem FlexLayoutPass::measureItem(UIWidget& child)
{
    const Axes& axes = m_axes;
    const bool row = m_row;
    const FlexStyle childStyle = child.getFlexStyle();
    FlexItem item;
    item.widget = &child;
    item.order = childStyle.order;
    // Negative factors count as 0, which means that the item does not grow or shrink.
    item.grow = std::max(0.0f, childStyle.flexGrow);
    item.shrink = std::max(0.0f, childStyle.flexShrink);
    item.basis = childStyle.flexBasis;
    item.alignSelf = childStyle.alignSelf;
    const int crossBorders = axes.crossBorders(child);
    const AlignSelf align = item.alignSelf == AlignSelf::Auto ? toAlignSelf(m_style.alignItems) : item.alignSelf;

    // The final width of such an item is known already, so its height is measured at that width;
    // content that wraps would have another height at any other. A wrapping column has no line
    // widths yet, so its items are measured at fit-content below.
    if (!row && !m_wraps && m_innerCross > 0 && child.cssWidth().isAutoLike() && align == AlignSelf::Stretch)
        measureAtStretchedWidth(child, crossBorders);
    if (!row && m_wraps && child.cssWidth().isAutoLike())
        measureAsFitContent(child, child.cssWidth());
    // This follows the width measurements above because the height of a column item depends on its
    // width. A pixel or percentage basis needs no content size, so the extra layout is saved.
    if ((item.basis.unit == BasisUnit::Auto || item.basis.unit == BasisUnit::Content) &&
        axes.mainCss(child).isAutoLike())
        measureAsFitContent(child, axes.mainCss(child));

    // A definite size is taken as it is, while a measured extent still lacks its borders: a
    // measured width of 90 with borders of 5 on both sides gives 100.
    item.contentMain = resolveDefinite(axes.mainCss(child), m_innerMain);
    if (item.contentMain < 0)
        item.contentMain = axes.mainExtent(child) + axes.mainBorders(child);
    item.crossSize = resolveDefinite(axes.crossCss(child), m_innerCross);
    if (item.crossSize < 0)
        item.crossSize = axes.crossExtent(child) + crossBorders;
    // A pixel or percentage basis replaces the item's own main size; otherwise that size, definite
    // or measured, is the start. A basis of 25 percent in an inner size of 400 gives 100, and 0
    // while the inner size is unknown.
    switch (item.basis.unit) {
    case BasisUnit::Px:
        item.basisSize = item.basis.value;
        break;
    case BasisUnit::Percent:
        item.basisSize = m_innerMain > 0 ? item.basis.value * m_innerMain / 100.0 : 0;
        break;
    default:
        item.basisSize = item.contentMain;
        break;
    }
    item.minMain = lowerLimit(axes.minMain(child));
    item.maxMain = upperLimit(axes.maxMain(child));
    // The starting size is within the limits, and breakLines decides with it: a basis of 30 with a
    // minimum of 50 takes up 50 in its line.
    item.mainSize = std::min(std::max(item.minMain, item.basisSize), item.maxMain);
    item.crossAuto = axes.crossCss(child).isAutoLike();
    // A definite unit alone does not settle it. If the node declares no size on the cross axis, or
    // auto, the item still counts as automatic and can be stretched and measured again.
    if (!item.crossAuto && child.getHtmlNode()) {
        const std::string declared = child.getHtmlNode()->getStyle(row ? "height" : "width");
        item.crossAuto = declared.empty() || declared == "auto";
    }
    item.minCross = lowerLimit(axes.minCross(child));
    item.maxCross = upperLimit(axes.maxCross(child));
    item.crossFinal = std::min(std::max(item.minCross, item.crossSize), item.maxCross);
    takeMargins(item, child);
    return item;
}

// The item's margins on the main and cross axes, in the main axis's order.
void FlexLayoutPass::takeMargins(FlexItem& item, const UIWidget& child) const
{
    const CssBox& css = child.getCssBox();
    item.marginMainStart = m_row ? child.getMarginLeft() : child.getMarginTop();
    item.marginMainEnd = m_row ? child.getMarginRight() : child.getMarginBottom();
    item.marginCrossStart = m_row ? child.getMarginTop() : child.getMarginLeft();
    item.marginCrossEnd = m_row ? child.getMarginBottom() : child.getMarginRight();
    item.autoMarginMainStart = m_row ? css.marginLeftAuto : css.marginTopAuto;
    item.autoMarginMainEnd = m_row ? css.marginRightAuto : css.marginBottomAuto;
    // Main start is the side where the flow begins, which is the right or the bottom edge in a
    // reversed direction. Margins of 4 left and 10 right become start 10 and end 4 in a reversed
    // row. The cross margins stay as they are.
    if (m_reverse) {
        std::swap(item.marginMainStart, item.marginMainEnd);
        std::swap(item.autoMarginMainStart, item.autoMarginMainEnd);
    }
}

// A stretched item of a column measures its height at the final width.
void FlexLayoutPass::measureAtStretchedWidth(UIWidget& child, int crossBorders)
{
    // An inner width of 300 less margins of 10 and 10 gives 280, and borders of 2 and 2 leave 276
    // for the widget's rectangle.
    const int stretched =
        htmlbox::toPixels(std::max(0.0, m_innerCross - child.getMarginLeft() - child.getMarginRight()));
    const int width = std::max(0, stretched - crossBorders);
    child.setRect(Rect(child.getX(), child.getY(), width, child.getHeight()));
    // While the child is laid out, its width is a clean pixel size, so the stretched width holds
    // instead of an automatic one. The saved size goes back afterwards, since the style has not
    // changed.
    const CssSize saved = child.cssWidth();
    child.cssWidth() = {SizeUnit::Px, width, width, saved.generation, false};
    // The height found so far belongs to the old width. It and the automatic sizes of the
    // descendants have to be invalidated before the layout below, or that layout could reuse them.
    if (child.cssHeight().isAutoLike())
        htmlbox::markDirty(child.cssHeight());
    queueDescendantInvalidation(child.static_self_cast());
    flushDescendantInvalidation();
    child.updateHtmlLayout();
    child.cssWidth() = saved;
}

// Absolute children are sized and placed against the finished container.
void FlexLayoutPass::layOutAbsoluteChildren()
{
    for (const UIWidgetPtr& child : m_box.getChildren())
        if (child && child->getCssBox().position == PositionType::Absolute)
            child->updateHtmlLayout();
}

// The items in their order, broken into lines where the container wraps.
void FlexLayoutPass::breakLines()
{
    std::vector<uint32_t> sorted(m_items.size());
    for (uint32_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    // Indices are sorted and not the items, which keep their places. The sort is stable, so equal
    // orders stay in child order: orders 1, 0, 1, 0 give the indices 1, 3, 0, 2.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](uint32_t a, uint32_t b) { return m_items[a].order < m_items[b].order; });

    FlexLine current;
    double sum = 0;
    for (uint32_t index : sorted) {
        const double outer = m_items[index].outerMain();
        // An empty line accepts an item of any size, so one wider than the container gets a line
        // to itself and no empty line arises. With an inner size of 0 everything stays in one
        // line.
        if (m_wraps && !current.items.empty() && m_innerMain > 0) {
            sum += m_mainGap;
            // Half a pixel of excess is tolerated, so that fractions do not force a break. In 300
            // with a gap of 10, two items of 145 make exactly 300 and share a line; two of 146
            // make 302 and do not.
            if (sum + outer - 0.5 > m_innerMain) {
                m_lines.push_back(std::move(current));
                // The vector has been moved from, so the line is reset before it is filled again.
                current = {};
                sum = 0;
            }
        }
        current.items.push_back(index);
        sum += outer;
    }
    if (!current.items.empty())
        m_lines.push_back(std::move(current));
    // For a row this is a first estimate, which sizeContainerCross needs;
    // measureCrossAtFinalWidths replaces it.
    for (FlexLine& line : m_lines)
        computeLineCross(line, m_items);
}

void FlexLayoutPass::sizeContainerCross()
{
    const CssSize& ownCrossCss = m_axes.crossCss(m_box);
    m_crossAuto = ownCrossCss.unit == SizeUnit::FitContent ||
                  (ownCrossCss.unit == SizeUnit::Auto && (m_row || m_style.display == DisplayType::InlineFlex));
    // A nested container that already has a cross extent keeps it, because fitting it to the
    // content would undo a stretch by its parent.
    if (m_nested && m_curCross + 1 >= 1)
        m_crossAuto = false;
    if (!m_crossAuto)
        return;
    const int ownMinCross = m_axes.minCross(m_box);
    const int ownMaxCross = m_axes.maxCross(m_box);
    // The maximum is applied after the minimum and wins. Lines of 120 in total, with paddings of
    // 20, a minimum of 100 and a maximum of 90, give max(120, 80) and then min(120, 70), so 70.
    m_innerCross = sumCross(m_lines, m_crossGap);
    if (ownMinCross > 0)
        m_innerCross = std::max(m_innerCross, static_cast<double>(std::max(0, ownMinCross - m_crossPaddings)));
    if (ownMaxCross > 0)
        m_innerCross = std::min(m_innerCross, static_cast<double>(std::max(0, ownMaxCross - m_crossPaddings)));
    m_innerCross = std::max(0.0, m_innerCross);
}

// Main sizes and positions, line by line.
void FlexLayoutPass::resolveMainSizes()
{
    for (FlexLine& line : m_lines) {
        // The entries refer to m_items, so sizes changed through this list are seen by sumMain and
        // by the later phases.
        FlexLineItems lineItems;
        lineItems.reserve(line.items.size());
        for (uint32_t index : line.items)
            lineItems.emplace_back(m_items[index]);
        double lineMain = m_innerMain;
        // When the content decides the main size, an item is first raised to its content size: a
        // basis of 0 with content of 80 starts at 80, within the item's limits. The line is then
        // as long as its items, within the container's limits.
        if (m_mainAuto) {
            for (FlexItem& item : lineItems)
                if (item.contentMain > item.mainSize)
                    item.mainSize = std::min(std::max(item.minMain, item.contentMain), item.maxMain);
            lineMain = std::min(m_maxInner, std::max(m_minInner, sumMain(line, m_items, m_mainGap)));
        }
        // Positive space lets items grow and negative space makes them shrink. Items of 100 and
        // 100 with a gap of 20 in a line of 300 leave 80.
        double freeSpace = lineMain - sumMain(line, m_items, m_mainGap);
        int autoMargins = 0;
        for (const FlexItem& item : lineItems)
            autoMargins += (item.autoMarginMainStart ? 1 : 0) + (item.autoMarginMainEnd ? 1 : 0);
        resolveFlexibleLengths(lineItems, autoMargins, freeSpace);

        // Measured again, because the flexible lengths change the items and their limits can leave
        // some space over. Only this rest is left for justify-content.
        line.usedMain = sumMain(line, m_items, m_mainGap);
        freeSpace = lineMain - line.usedMain;
        const auto [leading, spacing] =
            spreadSpace(spaceMode(m_style.justifyContent), freeSpace, static_cast<double>(lineItems.size()), m_mainGap);
        // A reversed line is filled from its far end, but mainPos is the left or top edge in both
        // cases. In a line of 300 with a gap of 10, two items of 50 packed at the start stand at 0
        // and 60, or reversed at 250 and 190.
        double p = m_reverse ? lineMain - leading : leading;
        for (size_t i = 0; i < lineItems.size(); ++i) {
            FlexItem& item = lineItems[i];
            const bool last = i + 1 == lineItems.size();
            if (!m_reverse) {
                item.mainPos = p + item.marginMainStart;
                p = item.mainPos + item.mainSize + item.marginMainEnd + (last ? 0 : spacing);
            } else {
                item.mainPos = p - item.marginMainStart - item.mainSize;
                p = item.mainPos - item.marginMainEnd - (last ? 0 : spacing);
            }
        }
    }

    // The longest line decides how far a container of automatic size reaches; space left over for
    // justify-content does not count.
    m_usedMainAll = m_innerMain;
    if (m_mainAuto) {
        m_usedMainAll = 0;
        for (const FlexLine& line : m_lines)
            m_usedMainAll = std::max(m_usedMainAll, line.usedMain);
    }
}

// Items of a row whose height follows their width are measured again at
// the final width.
void FlexLayoutPass::measureCrossAtFinalWidths()
{
    // Works in three steps: set the changed widths, lay out the contents, read the heights. The
    // descendants of all resized items are thus invalidated in one flush, before the first of them
    // is laid out again.
    std::vector<bool> resized(m_items.size(), false);
    for (size_t i = 0; i < m_items.size(); ++i) {
        FlexItem& item = m_items[i];
        if (!item.crossAuto)
            continue;
        UIWidget& child = *item.widget;
        const int width =
            std::max(0, htmlbox::toPixels(item.mainSize) - child.getBorderRightWidth() - child.getBorderLeftWidth());
        if (width != child.getWidth()) {
            child.setRect(Rect(child.getX(), child.getY(), width, child.getHeight()));
            resized[i] = true;
            queueDescendantInvalidation(child.static_self_cast());
        }
    }
    flushDescendantInvalidation();
    for (size_t i = 0; i < m_items.size(); ++i) {
        FlexItem& item = m_items[i];
        UIWidget& child = *item.widget;
        // An item that kept its width has a valid height from collectItems and is left alone,
        // unless it has no height yet.
        if (!item.crossAuto || !(resized[i] || child.getHeight() < 1))
            continue;
        if (child.isFlexContainer()) {
            // The width has just been set by the flexing, so its dirty flag is off during the
            // nested layout and goes back to its former state afterwards.
            const bool dirty = child.cssWidth().dirty;
            child.cssWidth().dirty = false;
            UIFlexLayout::layOut(child);
            child.cssWidth().dirty = dirty;
        } else {
            // The item's children are laid out and not the item itself, whose width is already
            // decided.
            for (const UIWidgetPtr& grandChild : child.getChildren())
                grandChild->updateHtmlLayout();
        }
    }
    for (FlexItem& item : m_items) {
        if (!item.crossAuto)
            continue;
        const UIWidget& child = *item.widget;
        // The height is read back from the widget for each automatic item, resized or not; the
        // borders are added and the limits applied as in measureItem.
        item.crossSize = child.getHeight() + child.getBorderTopWidth() + child.getBorderBottomWidth();
        item.crossFinal = std::min(std::max(item.minCross, item.crossSize), item.maxCross);
    }
    for (FlexLine& line : m_lines)
        computeLineCross(line, m_items);
}

// Lines along the cross axis, then each item in its line; the container's
// automatic cross size takes their total before stretching.
void FlexLayoutPass::alignCrossAxis()
{
    m_totalCross = sumCross(m_lines, m_crossGap);
    const double freeSpace = m_innerCross - m_totalCross;
    const double n = static_cast<double>(m_lines.size());
    // The lines grow by equal amounts and not in proportion: lines of 30 and 50 in a space of 120
    // share 40 and become 50 and 70. An overflow leaves them as they are.
    if (m_style.alignContent == AlignContent::Stretch && n > 0 && freeSpace > 0)
        for (FlexLine& line : m_lines)
            line.crossSize += freeSpace / n;
    const auto [leading, spacing] = m_style.alignContent == AlignContent::Stretch
                                        ? Spread{0, m_crossGap}
                                        : spreadSpace(spaceMode(m_style.alignContent), freeSpace, n, m_crossGap);

    std::vector<double> linePositions(m_lines.size());
    double p = leading;
    for (size_t k = 0; k < m_lines.size(); ++k) {
        // With wrap-reverse the last line is placed first: of three lines, number 2 gets the first
        // position. Positions are stored under the line's own index, so the loop below needs no
        // reversal.
        const size_t line = m_style.wrap == FlexWrap::WrapReverse ? m_lines.size() - 1 - k : k;
        linePositions[line] = p;
        p += m_lines[line].crossSize + (k + 1 < m_lines.size() ? spacing : 0);
    }

    for (size_t l = 0; l < m_lines.size(); ++l) {
        const double lineCross = m_lines[l].crossSize;
        const double linePos = linePositions[l];
        for (uint32_t index : m_lines[l].items) {
            FlexItem& item = m_items[index];
            const AlignSelf align = item.alignSelf == AlignSelf::Auto ? toAlignSelf(m_style.alignItems) : item.alignSelf;
            const double available = std::max(0.0, lineCross - item.marginCrossStart - item.marginCrossEnd);
            // A stretched item fills its line less the margins, within its limits: in a line of
            // 100 with margins of 10 and 10 it gets 80, or 60 if that is its maximum. An item with
            // a size of its own is not stretched.
            if (align == AlignSelf::Stretch && item.crossAuto)
                item.crossFinal = std::min(std::max(item.minCross, available), item.maxCross);
            else
                item.crossFinal = std::min(available, std::min(std::max(item.minCross, item.crossFinal), item.maxCross));
            switch (align) {
            case AlignSelf::FlexEnd:
                item.crossPos = linePos + lineCross - item.marginCrossEnd - item.crossFinal;
                break;
            case AlignSelf::Center:
                // Centres the outer box, margins included. An item of 40 with a start margin of 10
                // in a line of 100 has a rest of 50, so it stands at 25 + 10 = 35.
                item.crossPos = linePos + (lineCross - item.crossFinal - item.marginCrossStart - item.marginCrossEnd) * 0.5 +
                                item.marginCrossStart;
                break;
            default:
                // Stretched items come here as well: they either fill the line or begin at its
                // start.
                item.crossPos = linePos + item.marginCrossStart;
                break;
            }
        }
    }
}

void FlexLayoutPass::setRectangles()
{
    for (FlexItem& item : m_items) {
        UIWidget& child = *item.widget;
        int width, height, dx, dy;
        if (m_row) {
            // Borders are taken off after the conversion to pixels, and an item smaller than its
            // borders ends up with 0 in the rectangle below.
            width = htmlbox::toPixels(item.mainSize) - child.getBorderLeftWidth() - child.getBorderRightWidth();
            height = htmlbox::toPixels(item.crossFinal) - child.getBorderTopWidth() - child.getBorderBottomWidth();
            dx = htmlbox::toPixels(item.mainPos);
            dy = htmlbox::toPixels(item.crossPos);
        } else {
            width = htmlbox::toPixels(item.crossFinal) - child.getBorderLeftWidth() - child.getBorderRightWidth();
            height = htmlbox::toPixels(item.mainSize) - child.getBorderTopWidth() - child.getBorderBottomWidth();
            dx = htmlbox::toPixels(item.crossPos);
            dy = htmlbox::toPixels(item.mainPos);
        }
        // Item positions count from the container's content box, so its corner and paddings are
        // added to get the coordinates that setRect takes.
        const int x1 = m_box.getX() + m_box.getPaddingLeft() + dx;
        const int y1 = m_box.getY() + m_box.getPaddingTop() + dy;
        // Remembered for layOutMovedItems, which lays out again the contents of the items whose
        // rectangle changed.
        item.rectChanged = child.setRect(Rect(x1, y1, std::max(0, width), std::max(0, height)));
    }
}

// The container follows its content where its size is automatic.
void FlexLayoutPass::fitContainer()
{
    UIWidget& box = m_box;
    const Axes& axes = m_axes;
    bool resized = false;
    // These limits include the paddings, unlike those in m_minInner and m_maxInner. A maximum of 0
    // or less means none, and the maximum wins over a larger minimum.
    const auto clampExtent = [](int size, int minimum, int maximum) {
        if (minimum >= 0 && size < minimum)
            size = minimum;
        if (maximum > 0 && size > maximum)
            size = maximum;
        return size;
    };
    // Paddings of 10 and 10 around a longest line of 200 give 220. The extent is set only when it
    // differs from the one at the start of the pass, so an unchanged size does not disturb the
    // parent.
    if (m_mainAuto) {
        const int size = clampExtent(
            std::max(0, htmlbox::toPixels(axes.mainPaddingStart(box) + m_usedMainAll + axes.mainPaddingEnd(box))),
            m_ownMinMain, m_ownMaxMain);
        if (size != m_curMain + 1)
            resized = axes.setMainExtent(box, size) || resized;
    }
    if (m_crossAuto) {
        const int size = clampExtent(
            std::max(0, htmlbox::toPixels(axes.crossPaddingStart(box) + m_totalCross + axes.crossPaddingEnd(box))),
            axes.minCross(box), axes.maxCross(box));
        if (size != axes.crossExtent(box))
            resized = axes.setCrossExtent(box, size) || resized;
    }
    // The parent's automatic sizes may rest on the old size of this container. The parent is
    // scheduled and not laid out from here, since it may be in the middle of the layout that
    // called this one. An absolute container does not count towards the parent's size.
    if (resized && box.getCssBox().position != PositionType::Absolute && m_parent) {
        if (m_parent->cssWidth().isAutoLike())
            htmlbox::markDirty(m_parent->cssWidth());
        if (m_parent->cssHeight().isAutoLike())
            htmlbox::markDirty(m_parent->cssHeight());
        m_parent->scheduleHtmlUpdate(PendingHtmlLayout);
    }
}

// Items that moved or changed size lay out their own children again.
void FlexLayoutPass::layOutMovedItems()
{
    // The items are collected first, so that one flush invalidates the descendants of them all
    // before any of them is laid out.
    std::vector<UIWidget*> relayout;
    for (const FlexItem& item : m_items)
        if (item.rectChanged && !item.widget->getChildren().empty()) {
            relayout.push_back(item.widget);
            queueDescendantInvalidation(item.widget->static_self_cast());
        }
    flushDescendantInvalidation();
    for (UIWidget* child : relayout) {
        if (child->isFlexContainer()) {
            // Both sizes are fixed to the final rectangle during the nested pass. It then finds
            // neither axis automatic and cannot fit the item to its content, which would undo the
            // result of this pass. The saved sizes go back afterwards.
            const CssSize savedWidth = child->cssWidth();
            const CssSize savedHeight = child->cssHeight();
            const int width = std::max(0, child->getWidth());
            const int height = std::max(0, child->getHeight());
            child->cssWidth() = {SizeUnit::Px, width, width, savedWidth.generation, false};
            child->cssHeight() = {SizeUnit::Px, height, height, savedHeight.generation, false};
            UIFlexLayout::layOut(*child);
            child->cssWidth() = savedWidth;
            child->cssHeight() = savedHeight;
        } else {
            for (const UIWidgetPtr& grandChild : child->getChildren())
                grandChild->updateHtmlLayout();
        }
    }
}

void UIFlexLayout::layOut()
{
    const UIWidgetPtr container = getParentWidget();
    // A child's update during the pass can lead back to this container; the flag turns such a call
    // into nothing instead of a second pass over half-finished items.
    if (!container || m_layingOut)
        return;
    // A layout skipped here leaves the rectangles as they were. The depth counts the layouts
    // running inside one another on this thread.
    if (flexDepth() >= MaxFlexDepth) {
        g_logger.warning("layoutFlex: maximum nesting depth ({}) exceeded, skipping layout", MaxFlexDepth);
        return;
    }
    // Inside another flex layout, a container whose inputs are those one of
    // its last layouts left gives the same result again: the repeated
    // layouts of nested containers would otherwise multiply with every level.
    if (flexDepth() > 0) {
        // An outermost call does not look at the signatures and runs its pass in any case. The
        // return below comes before the flag and the depth are touched, so there is nothing to
        // undo.
        const uint64_t signature = inputSignature(*container);
        for (const uint64_t known : m_signatures)
            if (known == signature)
                return;
    }
    m_layingOut = true;
    ++flexDepth();
    // Undone on every way out, exceptions included; the layout stays while
    // its pass runs, whatever the pass changes.
    struct Exit
    {
        UIFlexLayout& layout;
        // Refers to the widget held by the pointer at the top of the function. That pointer is
        // declared earlier and so is destroyed later, which keeps the reference valid in the
        // destructor.
        UIWidget& container;
        const UILayoutPtr keep;
        ~Exit()
        {
            // Invalidations still queued are carried out before the container counts as finished
            // and the depth goes down.
            flushDescendantInvalidation();
            layout.m_layingOut = false;
            --flexDepth();
            // Only a flex item is laid out again by its parent; a few: with
            // its sizes as they are, measured as fit-content and fixed to
            // its final rectangle.
            const UIWidgetPtr parent = container.getParent();
            if (!parent || !parent->isFlexContainer())
                return;
            auto& known = layout.m_signatures;
            // Rotating the reversed range by one moves the oldest entry to the front, where it is
            // overwritten: A, B, C becomes C, A, B, and the new signature N makes it N, A, B.
            std::rotate(std::rbegin(known), std::rbegin(known) + 1, std::rend(known));
            // Taken after the pass, with the rectangles it left. Sizes that a parent has fixed for
            // the time of the call are still in force here, since it restores them after layOut
            // returns.
            known[0] = layout.inputSignature(container);
        }
    } exit{*this, *container, selfLayout()};

    FlexLayoutPass(*container).run();
}

namespace
{
    UIFlexLayout* flexLayoutOf(const UIWidget& container)
    {
        // The display first: most widgets asked about are no containers.
        if (!container.isFlexContainer())
            return nullptr;
        // A container can be without a layout or have one of another kind. The cast is made only
        // after the layout has confirmed its type; otherwise callers get null and treat the
        // container as having no flex layout.
        const UILayoutPtr& layout = container.getLayout();
        return layout && layout->isUIFlexLayout() ? static_cast<UIFlexLayout*>(layout.get()) : nullptr;
    }
}

void UIFlexLayout::layOut(UIWidget& container)
{
    if (UIFlexLayout* layout = flexLayoutOf(container))
        layout->layOut();
}

bool UIFlexLayout::isLayingOut(const UIWidget& container)
{
    const UIFlexLayout* layout = flexLayoutOf(container);
    return layout && layout->isLayingOut();
}

// Shifts the items along with their container without a new layout. The loop runs over a copy of
// the child list, so a change to the list while rectangles are being set cannot invalidate it.
void UIFlexLayout::moveItems(UIWidget& container, const Point& offset)
{
    // During a pass the item rectangles are set from the container's position anyway, and an extra
    // shift would disturb them.
    if (!container.isFlexContainer() || isLayingOut(container) || offset == Point(0, 0))
        return;
    // Absolute children hang on the container's anchors; a moved item
    // takes its own anchored children, and a nested container its items.
    for (const UIWidgetPtr& child : UIWidgetList(container.getChildren().begin(), container.getChildren().end())) {
        if (!child->isOnHtml() || child->getPositionType() == PositionType::Absolute ||
            child->getDisplay() == DisplayType::None)
            continue;
        // The size stays and only the position changes: an item at 10, 20 moved by 5, -5 ends at
        // 15, 15.
        Rect rect = child->getRect();
        rect.translate(offset.x, offset.y);
        child->setRect(rect);
    }
}

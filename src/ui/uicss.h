#pragma once

#include <cstdint>
#include <string_view>

// The CSS values a widget of an HTML document carries, and the records of
// its sizes, offsets and flex properties.

enum class SizeUnit : uint8_t
{
    Auto = 0,
    FitContent = 1,
    Px = 2,
    Em = 3,
    Percent = 4,
};

enum class DisplayType : uint8_t
{
    None = 0,
    Block = 1,
    Inline = 2,
    InlineBlock = 3,
    Flex = 4,
    InlineFlex = 5,
    Grid = 6,
    InlineGrid = 7,
    Table = 8,
    TableRowGroup = 9,
    TableHeaderGroup = 10,
    TableFooterGroup = 11,
    TableRow = 12,
    TableCell = 13,
    TableColumnGroup = 14,
    TableColumn = 15,
    TableCaption = 16,
    ListItem = 17,
    RunIn = 18,
    Contents = 19,
    Initial = 20,
    Inherit = 21,
};

enum class PositionType : uint8_t
{
    Static = 0,
    Absolute = 1,
    Relative = 2,
};

enum class FloatType : uint8_t
{
    None = 0,
    Left = 1,
    Right = 2,
    InlineStart = 3,
    InlineEnd = 4,
};

enum class ClearType : uint8_t
{
    None = 0,
    Left = 1,
    Right = 2,
    Both = 3,
    InlineStart = 4,
    InlineEnd = 5,
};

enum class JustifyItemsType : uint8_t
{
    Normal = 0,
    Center = 1,
    Start = 2,
    End = 3,
};

enum class OverflowType : uint8_t
{
    Visible = 0,
    Hidden = 1,
    Scroll = 2,
    Auto = 3,
    Clip = 4,
};

enum class FlexDirection : uint8_t
{
    Row = 0,
    RowReverse = 1,
    Column = 2,
    ColumnReverse = 3,
};

enum class FlexWrap : uint8_t
{
    NoWrap = 0,
    Wrap = 1,
    WrapReverse = 2,
};

enum class JustifyContent : uint8_t
{
    FlexStart = 0,
    FlexEnd = 1,
    Center = 2,
    SpaceBetween = 3,
    SpaceAround = 4,
    SpaceEvenly = 5,
};

enum class AlignItems : uint8_t
{
    Stretch = 0,
    FlexStart = 1,
    FlexEnd = 2,
    Center = 3,
    Baseline = 4,
};

enum class AlignContent : uint8_t
{
    Stretch = 0,
    FlexStart = 1,
    FlexEnd = 2,
    Center = 3,
    SpaceBetween = 4,
    SpaceAround = 5,
    SpaceEvenly = 6,
};

enum class AlignSelf : uint8_t
{
    Auto = 0,
    Stretch = 1,
    FlexStart = 2,
    FlexEnd = 3,
    Center = 4,
    Baseline = 5,
};

enum class BasisUnit : uint8_t
{
    Auto = 0,
    Px = 1,
    Percent = 2,
    Content = 3,
};

struct FlexBasis
{
    BasisUnit unit{BasisUnit::Auto};
    float value{0};
    bool operator==(const FlexBasis&) const = default;
};

// A CSS width, height or line height. For Px and Em `value` is the number
// plus the paddings of its axis (HTML widgets) and `computed` the number;
// otherwise `computed` is the last size the layout found (-1 before).
struct CssSize
{
    SizeUnit unit{SizeUnit::Px};
    int32_t value{0};
    int32_t computed{-1};
    int32_t generation{0};
    bool dirty{false};

    bool isAutoLike() const { return unit == SizeUnit::Auto || unit == SizeUnit::FitContent; }
    // Auto, fit-content or a percentage: the layout finds the size.
    bool isLayoutSized() const { return isAutoLike() || unit == SizeUnit::Percent; }
};

// A top, right, bottom or left offset; unit Auto means not set.
struct Inset
{
    SizeUnit unit{SizeUnit::Auto};
    int32_t value{0};

    bool isSet() const { return unit != SizeUnit::Auto; }
};

// The resolved offsets of an absolutely positioned box from its
// containing block's edges, kept apart from the CSS margins.
struct HtmlOffsets
{
    int32_t top{0};
    int32_t right{0};
    int32_t bottom{0};
    int32_t left{0};
    bool operator==(const HtmlOffsets&) const = default;
};

struct FlexStyle
{
    DisplayType display{DisplayType::Inline};
    PositionType position{PositionType::Static};
    FlexDirection direction{FlexDirection::Row};
    FlexWrap wrap{FlexWrap::NoWrap};
    JustifyContent justifyContent{JustifyContent::FlexStart};
    AlignItems alignItems{AlignItems::Stretch};
    AlignContent alignContent{AlignContent::Stretch};
    int32_t rowGap{0};
    int32_t columnGap{0};
    int32_t order{0};
    float flexGrow{0};
    float flexShrink{1};
    FlexBasis flexBasis;
    AlignSelf alignSelf{AlignSelf::Auto};
    CssSize width;
    CssSize height;
    int32_t minWidth{-1};
    int32_t maxWidth{-1};
    int32_t minHeight{-1};
    int32_t maxHeight{-1};
    bool marginTopAuto{false};
    bool marginRightAuto{false};
    bool marginBottomAuto{false};
    bool marginLeftAuto{false};
};

namespace cssbox
{
    // Of a trimmed, lower-cased size text: "auto", "fit-content", a "px",
    // "em" or "%" suffix; anything else is pixels.
    SizeUnit parseSizeUnit(std::string_view text);

    // Block-level boxes that fill their containing width.
    inline bool isBlockDisplay(DisplayType display)
    {
        return display == DisplayType::Block || display == DisplayType::Flex || display == DisplayType::Grid ||
               display == DisplayType::ListItem;
    }
    inline bool isInlineLevel(DisplayType display)
    {
        return display == DisplayType::Inline || display == DisplayType::InlineBlock ||
               display == DisplayType::InlineFlex || display == DisplayType::InlineGrid;
    }
    inline bool isFlexDisplay(DisplayType display)
    {
        return display == DisplayType::Flex || display == DisplayType::InlineFlex;
    }
    // table-row-group ... table-caption.
    inline bool isTablePart(DisplayType display)
    {
        return display >= DisplayType::TableRowGroup && display <= DisplayType::TableCaption;
    }
    inline bool isRowGroup(DisplayType display)
    {
        return display >= DisplayType::TableRowGroup && display <= DisplayType::TableFooterGroup;
    }
    inline bool isColumnDirection(FlexDirection direction)
    {
        return direction == FlexDirection::Column || direction == FlexDirection::ColumnReverse;
    }
}

// The CSS values of one box, as style keys and a document's sheets give
// them: sizes, insets, flex item and container values, display, position,
// floats and the automatic margins.
struct CssBox
{
    CssSize width;
    CssSize height;
    CssSize lineHeight;
    Inset insetTop;
    Inset insetRight;
    Inset insetBottom;
    Inset insetLeft;
    // Where an absolute box stands from its containing block's edges.
    HtmlOffsets offsets;
    FlexBasis flexBasis;
    float flexGrow{0};
    float flexShrink{1};
    int32_t rowGap{0};
    int32_t columnGap{0};
    int32_t order{0};
    int placement{0};
    DisplayType display{DisplayType::Inline};
    // The display a false condition took away.
    DisplayType savedDisplay{DisplayType::Inline};
    PositionType position{PositionType::Static};
    FloatType floating{FloatType::None};
    ClearType clear{ClearType::None};
    JustifyItemsType justifyItems{JustifyItemsType::Normal};
    OverflowType overflow{OverflowType::Visible};
    FlexDirection flexDirection{FlexDirection::Row};
    FlexWrap flexWrap{FlexWrap::NoWrap};
    JustifyContent justifyContent{JustifyContent::FlexStart};
    AlignItems alignItems{AlignItems::Stretch};
    AlignContent alignContent{AlignContent::Stretch};
    AlignSelf alignSelf{AlignSelf::Auto};
    bool marginTopAuto{false};
    bool marginRightAuto{false};
    bool marginBottomAuto{false};
    bool marginLeftAuto{false};
};

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/declarations.h"
#include "ui/uicss.h"

// The working records of one flex layout and the pieces it is made of.

struct FlexItem
{
    UIWidget* widget{nullptr};
    int32_t order{0};
    float grow{0};
    float shrink{1};
    FlexBasis basis;
    AlignSelf alignSelf{AlignSelf::Auto};
    double basisSize{0};
    double mainSize{0};
    double minMain{0};
    double maxMain{0};
    double crossSize{0};
    double minCross{0};
    double maxCross{0};
    double marginMainStart{0};
    double marginMainEnd{0};
    double marginCrossStart{0};
    double marginCrossEnd{0};
    bool autoMarginMainStart{false};
    bool autoMarginMainEnd{false};
    double contentMain{0};
    double mainPos{0};
    double crossPos{0};
    double crossFinal{0};
    bool crossAuto{false};
    bool rectChanged{false};

    double outerMain() const { return marginMainStart + mainSize + marginMainEnd; }
};

struct FlexLine
{
    std::vector<uint32_t> items;
    double crossSize{0};
    double usedMain{0};
};

using FlexLineItems = std::vector<std::reference_wrapper<FlexItem>>;

constexpr int MaxFlexDepth = 32;

// Auto margins take positive free space first; otherwise the items grow or
// shrink. `freeSpace` is what is left afterwards.
void resolveFlexibleLengths(FlexLineItems& items, int autoMargins, double& freeSpace);
void growFlexItems(FlexLineItems& items, double& freeSpace);
void shrinkFlexItems(FlexLineItems& items, double& freeSpace);

AlignSelf toAlignSelf(AlignItems alignItems);

// The calling thread's nesting depth of flex layouts, and its queue of
// widgets whose descendants' automatic sizes must be recomputed.
int& flexDepth();
void queueDescendantInvalidation(const UIWidgetPtr& widget);
void flushDescendantInvalidation();
size_t queuedDescendantInvalidations();

#pragma once

#include <cstdint>

#include "ui/uilayout.h"

// Stacks the visible children one after the other on one axis, each
// stretched across the other axis unless it has a fixed size.
class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    // "spacing", "fit-children".
    void applyStyle(const KZMLNodePtr& styleNode) override;
    // Once a turn, however many children come and go: a box built child
    // by child is placed in linear time.
    void addWidget(const UIWidgetPtr&) override { updateLater(); }
    void removeWidget(const UIWidgetPtr&) override { updateLater(); }
    bool isUIBoxLayout() const override { return true; }

    // Kept in eight signed bits: 200 becomes -56.
    void setSpacing(int8_t spacing) { store(m_spacing, spacing); }
    void setFitChildren(bool fitChildren) { store(m_fitChildren, fitChildren); }
    int8_t getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    // The placement of both box layouts: `vertical` picks the main axis,
    // `reverse` starts at its far end with the last child.
    bool placeChildren(bool vertical, bool reverse);

private:
    bool m_fitChildren{false};
    int8_t m_spacing{0};
};

// Top to bottom, or bottom to top with align-bottom.
class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    // The box keys, then "align-bottom".
    void applyStyle(const KZMLNodePtr& styleNode) override;
    bool isUIVerticalLayout() const override { return true; }

    void setAlignBottom(bool alignBottom) { store(m_alignBottom, alignBottom); }
    bool isAlignBottom() const { return m_alignBottom; }

protected:
    bool internalUpdate() override { return placeChildren(true, m_alignBottom); }

private:
    bool m_alignBottom{false};
};

// Left to right, or right to left with align-right.
class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    // The box keys, then "align-right".
    void applyStyle(const KZMLNodePtr& styleNode) override;
    bool isUIHorizontalLayout() const override { return true; }

    void setAlignRight(bool alignRight) { store(m_alignRight, alignRight); }
    bool isAlignRight() const { return m_alignRight; }

protected:
    bool internalUpdate() override { return placeChildren(false, m_alignRight); }

private:
    bool m_alignRight{false};
};

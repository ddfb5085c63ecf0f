#pragma once

#include <cstdint>

#include "graphics/alignment.h"

// Enumerations of the widget toolkit.
namespace Fw
{
    enum WidgetState : int32_t
    {
        InvalidState = -1,
        DefaultState = 0,
        ActiveState = 1,
        FocusState = 2,
        HoverState = 4,
        PressedState = 8,
        DisabledState = 16,
        CheckedState = 32,
        OnState = 64,
        FirstState = 128,
        MiddleState = 256,
        LastState = 512,
        AlternateState = 1024,
        DraggingState = 2048,
        HiddenState = 4096,
        MobileState = 8192,
    };

    enum FocusReason : uint8_t
    {
        MouseFocusReason = 0,
        KeyboardFocusReason = 1,
        ActiveFocusReason = 2,
        OtherFocusReason = 3,
    };

    enum AnchorEdge : uint8_t
    {
        AnchorNone = 0,
        AnchorTop = 1,
        AnchorBottom = 2,
        AnchorLeft = 3,
        AnchorRight = 4,
        AnchorVerticalCenter = 5,
        AnchorHorizontalCenter = 6,
    };

    // The sides of a widget's borders, in their order.
    enum Side : uint8_t
    {
        SideTop = 0,
        SideRight = 1,
        SideBottom = 2,
        SideLeft = 3,
    };

    // The layers a widget draws, each at its own draw order.
    enum DrawLayer : uint8_t
    {
        BackgroundLayer = 0,
        BorderLayer = 1,
        IconLayer = 2,
        ImageLayer = 3,
        TextLayer = 4,
        DrawLayerCount = 5,
    };

    enum AutoFocusPolicy : uint8_t
    {
        AutoFocusNone = 0,
        AutoFocusFirst = 1,
        AutoFocusLast = 2,
    };
}

// The widget's property bits, one 64-bit word.
enum WidgetProp : uint64_t
{
    PropTextWrap = 1ULL << 0,
    PropTextVerticalAutoResize = 1ULL << 1,
    PropTextHorizontalAutoResize = 1ULL << 2,
    PropTextOnlyUpperCase = 1ULL << 3,
    PropExplicitlyEnabled = 1ULL << 4,
    PropExplicitlyVisible = 1ULL << 5,
    PropFocusable = 1ULL << 6,
    PropFixedSize = 1ULL << 7,
    PropPhantom = 1ULL << 8,
    PropDraggable = 1ULL << 9,
    PropDestroyed = 1ULL << 10,
    PropClipping = 1ULL << 11,
    PropCustomId = 1ULL << 12,
    PropGeometryNotifyPending = 1ULL << 13,
    PropMovePending = 1ULL << 14,
    PropApplyingStyle = 1ULL << 15,
    PropStyleUpdatePending = 1ULL << 16,
    PropFirstOnStyle = 1ULL << 17,
    PropImageBordered = 1ULL << 18,
    PropImageFixedRatio = 1ULL << 19,
    PropImageRepeated = 1ULL << 20,
    PropImageSmooth = 1ULL << 21,
    PropImageAutoResize = 1ULL << 22,
    PropImageIndividualAnimation = 1ULL << 23,
    PropIndexStatesPending = 1ULL << 24,
    PropUpdateDisabledTemporarily = 1ULL << 25,
    PendingHtmlPlacement = 1ULL << 26,
    PendingHtmlLayout = 1ULL << 27,
    // Two children took the same id at some time: a child that gives the
    // id up hands its entry to another holder.
    PropSharedChildIds = 1ULL << 28,
    // Every child of a document waits for its flow placement: a child
    // added now needs only its own (uihtmlupdates.cpp).
    PropChildrenPlacementPending = 1ULL << 29,
    // A child floats, or floated once: the flow looks for floats before a
    // box only then.
    PropFloatedChildren = 1ULL << 30,
};

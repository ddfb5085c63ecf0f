-- Every method of the UIWidget class is there in Lua, family by family,
-- and the class makes widgets.

local families = {
    ['Children and tree'] = {
        'addChild', 'insertChild', 'removeChild', 'removeChildByIndex', 'lowerChild', 'raiseChild',
        'moveChildToIndex', 'reorderChildren', 'lockChild', 'unlockChild', 'lock', 'unlock', 'lower', 'raise',
        'destroy', 'destroyChildren', 'removeChildren', 'hideChildren', 'showChildren', 'setParent',
        'isChildLocked', 'hasChild', 'getChildIndex', 'getRootParent', 'getChildAfter', 'getChildBefore',
        'getChildById', 'getChildByPos', 'getChildByIndex', 'getChildByState', 'getChildByStyleName',
        'getNearestChild', 'recursiveGetChildById', 'recursiveGetChildByPos', 'recursiveGetChildByState',
        'recursiveGetChildren', 'recursiveGetChildrenByPos', 'recursiveGetChildrenByMarginPos',
        'recursiveGetChildrenByState', 'recursiveGetChildrenByStyleName', 'backwardsGetWidgetById',
        'hasChildren', 'getParent', 'getChildren', 'getReverseChildren', 'getFirstChild', 'getLastChild',
        'getChildCount', 'getNextWidget', 'getPrevWidget',
    },
    ['Focus, input and events'] = {
        'focusChild', 'focusNextChild', 'focusPreviousChild', 'focus', 'grabMouse', 'ungrabMouse',
        'grabKeyboard', 'ungrabKeyboard', 'setFocusable', 'setLastFocusReason', 'setAutoFocusPolicy',
        'setAutoRepeatDelay', 'isFocused', 'isHovered', 'isChildHovered', 'isPressed', 'isFocusable',
        'getFocusedChild', 'getHoveredChild', 'getLastFocusReason', 'getAutoFocusPolicy',
        'getAutoRepeatDelay', 'getLastClickPosition', 'setEventListener', 'removeEventListener',
        'hasEventListener',
    },
    ['Styles'] = {
        'mergeStyle', 'applyStyle', 'setStyle', 'setStyleFromNode', 'isFirstOnStyle', 'getStyle',
        'getStyleName',
    },
    ['Anchors and layout'] = {
        'addAnchor', 'removeAnchor', 'fill', 'centerIn', 'breakAnchors', 'updateParentLayout', 'updateLayout',
        'bindRectToParent', 'setLayout', 'getAnchoredLayout', 'getAnchors', 'getAnchorType', 'getLayout',
        'disableUpdateTemporarily', 'hasAnchoredLayout',
    },
    ['Geometry'] = {
        'setRect', 'setVirtualOffset', 'getMarginRect', 'getPaddingRect', 'getChildrenRect', 'resize', 'move',
        'rotate', 'containsMarginPoint', 'containsPaddingPoint', 'containsPoint', 'intersects',
        'intersectsMargin', 'intersectsPadding', 'getVirtualOffset', 'setX', 'setY', 'setWidth', 'setHeight',
        'setSize', 'setMinWidth', 'setMaxWidth', 'setMinHeight', 'setMaxHeight', 'setMinSize', 'setMaxSize',
        'setPosition', 'setOpacity', 'setRotation', 'getX', 'getY', 'getPosition', 'getCenter', 'getWidth',
        'getHeight', 'getSize', 'getRect', 'getMinWidth', 'getMaxWidth', 'getMinHeight', 'getMaxHeight',
        'getMinSize', 'getMaxSize', 'getOpacity', 'getRotation',
    },
    ['Margins and paddings'] = {
        'setMargin', 'setMarginHorizontal', 'setMarginVertical', 'setMarginTop', 'setMarginRight',
        'setMarginBottom', 'setMarginLeft', 'setPadding', 'setPaddingHorizontal', 'setPaddingVertical',
        'setPaddingTop', 'setPaddingRight', 'setPaddingBottom', 'setPaddingLeft', 'getMarginTop',
        'getMarginRight', 'getMarginBottom', 'getMarginLeft', 'getPaddingTop', 'getPaddingRight',
        'getPaddingBottom', 'getPaddingLeft',
    },
    ['CSS position, display and HTML'] = {
        'setDisplay', 'getDisplay', 'setConditionIf', 'isEffectivelyVisible', 'setTop', 'setBottom',
        'setRight', 'setLeft', 'setPlacement', 'isOnHtml', 'append', 'prepend', 'insert', 'html', 'remove',
        'getHtmlId', 'querySelectorAll', 'querySelector',
    },
    ['Identity, flags and states'] = {
        'setId', 'setWidgetId', 'setEnabled', 'setDisabled', 'setVisible', 'setOn', 'setChecked',
        'setPhantom', 'setDraggable', 'setFixedSize', 'setClipping', 'isVisible', 'hide', 'show', 'disable',
        'enable', 'isActive', 'isEnabled', 'isDisabled', 'isFirst', 'isMiddle', 'isLast', 'isAlternate',
        'isChecked', 'isOn', 'isDragging', 'isHidden', 'isExplicitlyEnabled', 'isExplicitlyVisible',
        'isPhantom', 'isDraggable', 'isFixedSize', 'isClipping', 'isDestroyed', 'getId', 'getSource',
    },
    ['Colour and background'] = {
        'setColor', 'setBackgroundColor', 'setBackgroundOffsetX', 'setBackgroundOffsetY',
        'setBackgroundOffset', 'setBackgroundWidth', 'setBackgroundHeight', 'setBackgroundSize',
        'setBackgroundRect', 'getColor', 'getBackgroundColor', 'getBackgroundOffsetX', 'getBackgroundOffsetY',
        'getBackgroundOffset', 'getBackgroundWidth', 'getBackgroundHeight', 'getBackgroundSize',
        'getBackgroundRect', 'setBackgroundDrawOrder',
    },
    ['Icon'] = {
        'setIcon', 'setIconColor', 'setIconOffsetX', 'setIconOffsetY', 'setIconOffset', 'setIconWidth',
        'setIconHeight', 'setIconSize', 'setIconRect', 'setIconClip', 'setIconAlign', 'getIconColor',
        'getIconOffsetX', 'getIconOffsetY', 'getIconOffset', 'getIconWidth', 'getIconHeight', 'getIconSize',
        'getIconRect', 'getIconClip', 'getIconAlign', 'setIconDrawOrder',
    },
    ['Border'] = {
        'setBorderWidth', 'setBorderWidthTop', 'setBorderWidthRight', 'setBorderWidthBottom',
        'setBorderWidthLeft', 'setBorderColor', 'setBorderColorTop', 'setBorderColorRight',
        'setBorderColorBottom', 'setBorderColorLeft', 'getBorderTopColor', 'getBorderRightColor',
        'getBorderBottomColor', 'getBorderLeftColor', 'getBorderTopWidth', 'getBorderRightWidth',
        'getBorderBottomWidth', 'getBorderLeftWidth', 'setBorderDrawOrder',
    },
    ['Image'] = {
        'getImageSource', 'setImageSource', 'setImageClip', 'setImageOffsetX', 'setImageOffsetY',
        'setImageOffset', 'setImageWidth', 'setImageHeight', 'setImageSize', 'setImageRect', 'setImageColor',
        'setImageFixedRatio', 'setImageRepeated', 'setImageSmooth', 'setImageAutoResize', 'setImageBorderTop',
        'setImageBorderRight', 'setImageBorderBottom', 'setImageBorderLeft', 'setImageBorder', 'getImageClip',
        'getImageOffsetX', 'getImageOffsetY', 'getImageOffset', 'getImageWidth', 'getImageHeight',
        'getImageSize', 'getImageRect', 'getImageColor', 'isImageFixedRatio', 'isImageSmooth',
        'isImageAutoResize', 'getImageBorderTop', 'getImageBorderRight', 'getImageBorderBottom',
        'getImageBorderLeft', 'getImageTextureWidth', 'getImageTextureHeight', 'setImageDrawOrder',
    },
    ['Text and font'] = {
        'isTextWrap', 'resizeToText', 'clearText', 'setText', 'setColoredText', 'setTextAlign',
        'setTextOffset', 'setTextWrap', 'setTextAutoResize', 'setTextVerticalAutoResize',
        'setTextHorizontalAutoResize', 'setFont', 'setFontScale', 'setTTFFont', 'setStroke', 'getText',
        'getDrawText', 'getTextAlign', 'getTextOffset', 'getFont', 'getTextSize', 'setTextDrawOrder',
        'getTextByPos', 'setTextOverflowLength', 'setTextOverflowCharacter',
    },
    ['Shader'] = {
        'setShader', 'hasShader',
    },
}

test('every method name of UIWidget answers with a function', function()
    local missing = {}
    local count = 0
    for family, names in pairs(families) do
        for _, name in ipairs(names) do
            count = count + 1
            if type(UIWidget[name]) ~= 'function' then missing[#missing + 1] = family .. ': ' .. name end
        end
    end
    table.sort(missing)
    assertEq(missing, {})
    assertEq(count, 345)
end)

test('create makes a new widget without a parent each time', function()
    local a, b = UIWidget.create(), UIWidget.create()
    assertTrue(a ~= b)
    assertNil(a:getParent())
    assertEq(a:getRect(), { x = 0, y = 0, width = 0, height = 0 })
end)

test('the accessors read and write what they name', function()
    local widget = UIWidget.create()
    widget:setRect({ x = 0, y = 0, width = 10, height = 10 })
    assertEq(widget:getCenter(), { x = 4, y = 4 })
    assertEq(widget:getMinSize(), { width = -1, height = -1 })
    assertEq(widget:hasChildren(), false)
    assertNil(widget:getFirstChild())
    assertEq(widget:getReverseChildren(), {})
    local a, b = UIWidget.create(), UIWidget.create()
    widget:addChild(a)
    widget:addChild(b)
    assertEq(widget:getReverseChildren(), { b, a })
    assertEq({ a:isFirst(), a:isLast(), b:isLast() }, { true, false, true })

    widget:setPadding(3)
    widget:setPaddingHorizontal(5)
    assertEq({ widget:getPaddingTop(), widget:getPaddingRight(), widget:getPaddingBottom(), widget:getPaddingLeft() },
             { 3, 5, 3, 5 })
    widget:setPaddingVertical(1)
    assertEq({ widget:getPaddingTop(), widget:getPaddingBottom() }, { 1, 1 })

    widget:disable()
    assertEq(widget:isDisabled(), true)
    widget:setDisabled(false)
    assertEq(widget:isDisabled(), false)
    widget:setWidgetId('named')
    assertEq(widget:getId(), 'named')
end)

test('a false condition hides the widget and a true one gives its display back', function()
    local widget = UIWidget.create()
    widget:setDisplay(4)
    widget:setConditionIf(true)
    assertEq(widget:getDisplay(), 4)
    widget:setConditionIf(false)
    assertEq(widget:getDisplay(), 0)
    assertEq(widget:isExplicitlyVisible(), false)
    assertEq(widget:isEffectivelyVisible(), false)
    widget:setConditionIf(true)
    assertEq(widget:getDisplay(), 4)
    assertEq(widget:isEffectivelyVisible(), true)
    -- Hidden but displayed as a block still counts as visible.
    widget:setDisplay(1)
    widget:hide()
    assertEq(widget:isEffectivelyVisible(), true)
end)

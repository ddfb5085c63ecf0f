#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/stats.h"
#include "core/timer.h"
#include "graphics/declarations.h"
#include "graphics/textcolors.h"
#include "graphics/textwrapoptions.h"
#include "kzml/declarations.h"
#include "lua/luaobject.h"
#include "platform/inputevent.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"
#include "ui/uicss.h"
#include "ui/uiconstants.h"
#include "ui/uitextevent.h"
#include "ui/uiwidgetchildren.h"
#include "ui/uiwidgetpart.h"

enum class UIStyleParser : uint8_t;
class AtlasRegion;
class CoordsBuffer;
class PainterShaderProgram;
class BitmapFont;
class CoordsBuffer;
class HtmlNode;

// The base of every element of the user interface: a node of the widget tree
// under the UI manager's root. A widget owns its children and knows its
// parent weakly; destroy() detaches it and empties its subtree, the object
// itself lives on while anyone holds it. Logic thread only.
class UIWidget : public LuaObject
{
public:
    UIWidget();
    ~UIWidget() override;

    // Lifetime and the tree (uiwidgettree.cpp).
    void addChild(const UIWidgetPtr& child);
    void insertChild(int index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    void removeChildByIndex(int index);
    void removeChildren();
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void reorderChildren(const UIWidgetList& children);
    void raise();
    void lower();
    void raiseChild(const UIWidgetPtr& child);
    void lowerChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    bool isChildLocked(const UIWidgetPtr& child) const;
    void setParent(const UIWidgetPtr& parent);
    void destroy();
    void destroyChildren();
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback);
    void removeOnDestroyCallback(const std::string& name);
    void focus();
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate = false);

    // Lookups (uiwidgetlookup.cpp).
    bool hasChild(const UIWidgetPtr& child) const;
    int getChildIndex(const UIWidgetPtr& child = nullptr) const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relative) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relative) const;
    UIWidgetPtr getChildById(const std::string& id) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    UIWidgetPtr getChildByPos(const Point& point) const;
    UIWidgetPtr getChildByState(int state) const;
    UIWidgetPtr getNearestChild(const Point& point) const;
    UIWidgetPtr getNextWidget() const;
    UIWidgetPtr getPrevWidget() const;
    UIWidgetPtr backwardsGetWidgetById(const std::string& id);
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& point, bool wantsPhantom) const;
    UIWidgetPtr recursiveGetChildByState(int state, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildren() const;
    UIWidgetList recursiveGetChildrenByPos(const Point& point) const;
    // As recursiveGetChildrenByPos, testing the margin rectangles.
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& point) const;
    UIWidgetList recursiveGetChildrenByState(int state) const;

    // Styles (uiwidgetstyle.cpp). A style's "$state" blocks apply while
    // their states hold; "!key" entries are Lua expressions.
    // The registered style of that name, copied; an unknown name logs and
    // changes nothing.
    void setStyle(const std::string& styleName);
    void setStyleFromNode(const KZMLNodePtr& node);
    void mergeStyle(const KZMLNodePtr& node);
    void applyStyle(const KZMLNodePtr& styleNode);
    void updateStyle();
    const KZMLNodePtr& getStyle() const { return m_style; }
    std::string getStyleName() const;
    bool hasStyleName(const std::string& styleName) const;
    // The topmost child with that style name; all descendants with it,
    // each before its own (uiwidgetstylelookup.cpp).
    UIWidgetPtr getChildByStyleName(const std::string& styleName) const;
    UIWidgetList recursiveGetChildrenByStyleName(const std::string& styleName) const;

    void setChecked(bool checked);
    void setOn(bool on);
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    // Both repaint.
    void setColor(const Color& color);
    void setBackgroundColor(const Color& color);
    // Clamped to 0..1.
    void setOpacity(float opacity);
    void setDraggable(bool draggable) { setProp(PropDraggable, draggable, true); }
    bool isDraggable() const { return hasProp(PropDraggable); }
    void setRotation(float degrees) { m_rotation = degrees; repaint(); }
    float getRotation() const { return m_rotation; }
    // The registered shader of that name; an empty name removes it.
    virtual void setShader(const std::string& name);
    virtual bool hasShader() const { return m_shader != nullptr; }
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }

    // The setters of the drawn members repaint.
    // The background rectangle is relative to the widget; a null one is
    // the whole widget.
    void setBackgroundOffsetX(int x) { m_backgroundRect.setLeft(x); repaint(); }
    void setBackgroundOffsetY(int y) { m_backgroundRect.setTop(y); repaint(); }
    void setBackgroundOffset(const Point& offset) { m_backgroundRect.moveTo(offset); repaint(); }
    void setBackgroundWidth(int width) { m_backgroundRect.setWidth(width); repaint(); }
    void setBackgroundHeight(int height) { m_backgroundRect.setHeight(height); repaint(); }
    void setBackgroundSize(const Size& size) { m_backgroundRect.resize(size); repaint(); }
    void setBackgroundRect(const Rect& rect) { m_backgroundRect = rect; repaint(); }
    const Rect& getBackgroundRect() const { return m_backgroundRect; }

    // The icon loads on the next dispatcher turn; an empty path removes it.
    void setIcon(const std::string& path);
    const TexturePtr& getIcon() const { return m_iconPart.get().texture; }
    const std::string& getIconPath() const { return m_iconPart.get().path; }
    void setIconColor(const Color& color) { m_iconPart.edit().color = color; repaint(); }
    void setIconOffsetX(int x) { m_iconPart.edit().offset.x = x; repaint(); }
    void setIconOffsetY(int y) { m_iconPart.edit().offset.y = y; repaint(); }
    void setIconOffset(const Point& offset) { m_iconPart.edit().offset = offset; repaint(); }
    void setIconWidth(int width) { m_iconPart.edit().rect.setWidth(width); repaint(); }
    void setIconHeight(int height) { m_iconPart.edit().rect.setHeight(height); repaint(); }
    void setIconSize(const Size& size) { m_iconPart.edit().rect.resize(size); repaint(); }
    void setIconRect(const Rect& rect) { m_iconPart.edit().rect = rect; repaint(); }
    void setIconClip(const Rect& rect) { m_iconPart.edit().clip = rect; repaint(); }
    void setIconAlign(Fw::AlignmentFlag align) { m_iconPart.edit().align = align; repaint(); }
    const Color& getIconColor() const { return m_iconPart.get().color; }
    const Point& getIconOffset() const { return m_iconPart.get().offset; }
    const Rect& getIconRect() const { return m_iconPart.get().rect; }
    const Rect& getIconClip() const { return m_iconPart.get().clip; }
    Fw::AlignmentFlag getIconAlign() const { return m_iconPart.get().align; }

    // Four sides, top, right, bottom, left; all four update the layout.
    void setBorderWidth(int width);
    void setBorderColor(const Color& color);
    void setBorderWidthTop(int width) { m_borderPart.edit().width[Fw::SideTop] = width; repaint(); }
    void setBorderWidthRight(int width) { m_borderPart.edit().width[Fw::SideRight] = width; repaint(); }
    void setBorderWidthBottom(int width) { m_borderPart.edit().width[Fw::SideBottom] = width; repaint(); }
    void setBorderWidthLeft(int width) { m_borderPart.edit().width[Fw::SideLeft] = width; repaint(); }
    void setBorderColorTop(const Color& color) { m_borderPart.edit().color[Fw::SideTop] = color; repaint(); }
    void setBorderColorRight(const Color& color) { m_borderPart.edit().color[Fw::SideRight] = color; repaint(); }
    void setBorderColorBottom(const Color& color) { m_borderPart.edit().color[Fw::SideBottom] = color; repaint(); }
    void setBorderColorLeft(const Color& color) { m_borderPart.edit().color[Fw::SideLeft] = color; repaint(); }
    int getBorderWidth(Fw::Side side) const { return m_borderPart.get().width[side]; }
    const Color& getBorderColor(Fw::Side side) const { return m_borderPart.get().color[side]; }

    // Layers draw in their order, 0 to 4; larger values give 4.
    void setDrawOrder(Fw::DrawLayer layer, int order);
    uint8_t getDrawOrder(Fw::DrawLayer layer) const { return m_drawOrders[layer]; }
    const Color& getColor() const { return m_color; }
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    float getOpacity() const { return m_opacity; }

    // Text (uiwidgettext*.cpp): one text, plain or with colour runs, cut
    // to a length, wrapped, upper-cased, aligned, scaled and drawn in a
    // bitmap or TrueType font; parts of it may be text events. Texts are
    // UTF-8 bytes; lengths and positions count bytes.
    void setText(const std::string& text, bool noLuaEvent = false);
    // "{text, colour}" groups colour their text; the rest has the widget colour.
    void setColoredText(const std::string& text, bool noLuaEvent = false);
    void clearText() { setText(""); }
    void setTextOnlyUpperCase(bool upperCase);
    void setTextAlign(int align);
    void setTextOffset(const Point& offset);
    void setTextWrap(bool wrap);
    void setTextAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextOverflowLength(uint16_t length);
    void setTextOverflowCharacter(const std::string& character);
    void setTextDrawOrder(int order) { setDrawOrder(Fw::TextLayer, order); }
    void setTextWrapOptions(const TextWrapOptions& options) { m_textWrapOptions = options; }
    // Unknown names give the default font (logged).
    void setFont(const std::string& fontName);
    void setFontScale(float scale);
    // Rasterised once at that size and outline, then shared by name.
    void setTTFFont(const std::string& file, int size, int strokeWidth = 0, const Color& strokeColor = Color::black);
    void setStroke(int width, const Color& color);
    // The widget's rectangle from its text, paddings and offset.
    bool resizeToText();
    // The text of the text-event area at the point, or empty.
    std::string getTextByPos(const Point& point) const;
    // Lays the drawn text out again, resizes to it when asked, repaints.
    virtual void updateText();
    virtual bool isTextEdit() const { return false; }
    // Queues the text into the current draw pool, in the widget colour.
    void drawText(const Rect& screenRect);
    // The screen areas of the text events from the glyph rectangles.
    void updateTextEventAreas(const std::vector<Rect>& glyphRects);
    // Places every glyph of the drawn text on the screen, aligned in the
    // padding area, for the text-event areas.
    void layoutTextGlyphs();
    // Whitespace runs to one space, trimmed (HTML "white-space").
    void collapseWhiteSpace(bool keepLineBreaks);
    // A widget built from HTML (uiwidgettexthtml.cpp): its node's
    // "white-space" on the text and the wrap bits, the text's own size.
    void applyWhiteSpace();
    void updateHtmlTextSize();
    const Size& getHtmlTextSize() const { return m_htmlTextSize; }
    // The text with its text-event tags taken out, the events recorded.
    void parseTextEvents();
    std::string extractTextEvents(const std::string& piece, size_t base);
    // The text side of setEventListener and removeEventListener.
    void onTextEventListenerChange(int bits, bool on);

    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_drawText; }
    int getTextAlign() const { return m_textAlign; }
    const Point& getTextOffset() const { return m_textOffset; }
    bool isTextWrap() const { return hasProp(PropTextWrap); }
    std::string getFont() const;
    const std::shared_ptr<BitmapFont>& getBitmapFont() const { return m_font; }
    float getFontScale() const { return m_fontScale; }
    const Size& getTextSize() const { return m_textSize; }
    uint16_t getTextOverflowLength() const { return m_textOverflowLength; }
    const std::string& getTextOverflowCharacter() const { return m_textOverflowCharacter; }
    // A text node's widget wraps with its parent's options.
    const TextWrapOptions& getTextWrapOptions() const;
    TextWrapOptions& textWrapOptions() { return m_textWrapOptions; }
    const TextColors& getTextColors() const { return m_textColors; }
    const TextColors& getDrawTextColors() const { return m_drawTextColors; }
    const std::vector<TextEvent>& getTextEvents() const { return m_textEventPart.get().events; }
    const std::vector<std::pair<Rect, std::string>>& getTextEventAreas() const { return m_textEventPart.get().areas; }
    const std::vector<Rect>& getGlyphRects() const { return m_textEventPart.get().glyphRects; }
    int getStrokeWidth() const { return m_trueTypePart.get().strokeWidth; }
    const Color& getStrokeColor() const { return m_trueTypePart.get().strokeColor; }
    // The first key of the text style parser: the TrueType keys of the
    // node as one font ("font" is then ignored for that node).
    void parseTrueTypeFontStyle(const KZMLNodePtr& styleNode);
    bool styleGaveTrueTypeFont() const { return m_trueTypePart.get().styleGave; }

    // Properties and states (uiwidget.cpp).
    bool hasProp(uint64_t bits) const { return (m_props & bits) != 0; }
    void setProp(uint64_t bits, bool on, bool notify = false);
    bool hasState(int state) const;
    bool setState(Fw::WidgetState state, bool on);
    // Recomputes the state; hover and pressed of an HTML document's widget
    // take `value`, as the UI manager tracks them for its whole chain.
    void updateState(Fw::WidgetState state, bool value = false);
    void updateStates();
    void updateChildrenIndexStates();
    int getStates() const { return static_cast<int>(m_states); }

    void setId(const std::string& id);
    const std::string& getId() const { return m_id; }
    const std::string& getSource() const { return m_source; }
    void setSource(std::string source) { m_source = std::move(source); }

    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setFocusable(bool focusable);
    void setPhantom(bool phantom) { setProp(PropPhantom, phantom, true); }
    void setClipping(bool clipping) { setProp(PropClipping, clipping, true); }
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }

    bool isDestroyed() const { return hasProp(PropDestroyed); }
    bool isExplicitlyEnabled() const { return hasProp(PropExplicitlyEnabled); }
    bool isExplicitlyVisible() const { return hasProp(PropExplicitlyVisible); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isFocusable() const { return hasProp(PropFocusable); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isPhantom() const { return hasProp(PropPhantom); }
    bool isClipping() const { return hasProp(PropClipping); }
    bool isFirstOnStyle() const { return hasProp(PropFirstOnStyle); }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }

    UIWidgetPtr getParent() const { return m_parent.lock(); }
    // The parent for a look up the chain that runs no handler: no count is
    // taken, so it holds only until code that may let the parent go runs.
    const UIWidget* peekParent() const { return m_parent.expired() ? nullptr : m_parentPeek; }
    const std::deque<UIWidgetPtr>& getChildren() const { return m_children.list(); }
    UIWidgetList getChildrenList() const { return {m_children.begin(), m_children.end()}; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    const UIWidgetPtr& getFocusedChild() const { return m_focusedChild; }

    // Geometry (uiwidgetgeometry.cpp). setRect applies the size limits and
    // notifies once per dispatcher turn; move notifies through it.
    bool setRect(const Rect& rect);
    void move(int x, int y);
    void setX(int x) { move(x, getY()); }
    void setY(int y) { move(getX(), y); }
    void setPosition(const Point& position) { move(position.x, position.y); }
    bool resize(int width, int height);
    bool setSize(const Size& size) { return resize(size.width(), size.height()); }
    bool setWidth(int width);
    bool setHeight(int height);
    void setMinWidth(int width);
    void setMaxWidth(int width);
    void setMinHeight(int height);
    void setMaxHeight(int height);
    void setMinSize(const Size& size);
    void setMaxSize(const Size& size);
    void bindRectToParent();
    // Each also clears the side's automatic flag (uiwidgetcss.cpp).
    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setPaddingTop(int padding) { m_paddingTop = padding; updateLayout(); }
    void setPaddingRight(int padding) { m_paddingRight = padding; updateLayout(); }
    void setPaddingBottom(int padding) { m_paddingBottom = padding; updateLayout(); }
    void setPaddingLeft(int padding) { m_paddingLeft = padding; updateLayout(); }
    // All four sides, or the two of one axis (uiwidgetspacing.cpp).
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);

    const Rect& getRect() const { return m_rect; }
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    int getMinWidth() const { return m_minSize.width(); }
    int getMinHeight() const { return m_minSize.height(); }
    int getMaxWidth() const { return m_maxSize.width(); }
    int getMaxHeight() const { return m_maxSize.height(); }
    // The rectangle grown by the margins.
    Rect getMarginRect() const;
    // The rectangle less the paddings: the area of the children.
    Rect getPaddingRect() const;
    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }
    int getMarginTop() const { return m_marginTop; }
    int getMarginRight() const { return m_marginRight; }
    int getMarginBottom() const { return m_marginBottom; }
    int getMarginLeft() const { return m_marginLeft; }
    int getPaddingTop() const { return m_paddingTop; }
    int getPaddingRight() const { return m_paddingRight; }
    int getPaddingBottom() const { return m_paddingBottom; }
    int getPaddingLeft() const { return m_paddingLeft; }

    // Input (uiwidgetinput.cpp). The key walks go down the focus chain,
    // deepest first; the collections list the widgets under a point, the
    // innermost first.
    bool dispatchKeyText(const std::string& keyText);
    bool dispatchKeyDown(Fw::Key keyCode, int keyboardModifiers);
    bool dispatchKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool dispatchKeyUp(Fw::Key keyCode, int keyboardModifiers);
    bool collectWidgetsUnderPoint(const Point& point, std::deque<UIWidgetPtr>& widgets, bool checkOwnRect);
    void collectMoveTargets(const Point& point, std::deque<UIWidgetPtr>& widgets);
    void recursiveFocus(Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate = false);
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void showChildren() { setChildrenVisible(true); }
    void hideChildren() { setChildrenVisible(false); }
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    // The child that has the id of the UI manager's hovered widget.
    UIWidgetPtr getHoveredChild() const;
    bool isChildHovered() const { return getHoveredChild() != nullptr; }
    bool isHovered(bool includeChildren = false) const
    {
        return hasState(Fw::HoverState) || (includeChildren && isChildHovered());
    }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    void setAutoRepeatDelay(int delay) { m_autoRepeatDelay = static_cast<uint16_t>(delay); }
    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }
    // Text-event listeners: 1 text clicks, 2 text hover.
    void setEventListener(int bits);
    void removeEventListener(int bits);
    bool hasEventListener(int bits) const { return (m_eventListeners & bits) != 0; }

    // Input events the UI manager delivers; each calls the Lua field of its
    // name, and those with a result say whether the event was handled.
    virtual void onHoverChange(bool hovered);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(Fw::Key keyCode, int keyboardModifiers);
    virtual bool onKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(Fw::Key keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);
    virtual void onTextHoverChange(const std::string& text, bool hovered);
    // Layout and anchors (uiwidgetlayout.cpp). The first child gives a
    // widget an anchor layout of its display's kind (flex, table or plain);
    // anchors live in the parent's anchor layout.
    void setLayout(const UILayoutPtr& layout);
    const UILayoutPtr& getLayout() const { return m_layout; }
    // The own layout at once, the parent's on the next turn.
    void updateLayout();
    void updateParentLayout();
    // No placement until the current batch of events has run; then one.
    void disableUpdateTemporarily();
    void setFixedSize(bool fixedSize);
    bool isFixedSize() const { return hasProp(PropFixedSize); }
    // Layouts subtract it from the places they compute (scrolling).
    void setVirtualOffset(const Point& offset);
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    // The union of the visible children's margin rectangles, at least as
    // large as the padding rectangle.
    Rect getChildrenRect() const;
    // Edges included.
    bool intersects(const Rect& rect) const { return m_rect.intersects(rect); }
    bool intersectsMargin(const Rect& rect) const { return getMarginRect().intersects(rect); }
    bool intersectsPadding(const Rect& rect) const { return getPaddingRect().intersects(rect); }
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void fill(const std::string& hookedWidgetId);
    void centerIn(const std::string& hookedWidgetId);
    void breakAnchors();
    // Empties this widget's anchors; the parent's layout keeps its entry.
    void resetAnchors();
    std::vector<Fw::AnchorEdge> getAnchors() const;
    Fw::AnchorEdge getAnchorType(Fw::AnchorEdge anchoredEdge) const;
    UIAnchorLayoutPtr getAnchoredLayout() const;
    bool hasAnchoredLayout() const { return getAnchoredLayout() != nullptr; }
    bool isAnchored() const;
    // After each placement of the children.
    virtual void onLayoutUpdate();

    bool isStatsMarked() const { return m_statsMarked; }
    void setStatsMarked(bool marked) { m_statsMarked = marked; }


    // CSS box, flex and HTML layout (uiwidgetcss*.cpp, uihtml*.cpp,
    // uiflex*.cpp, uitablelayout.cpp). Only widgets linked to an HTML node
    // are laid out and scheduled; the others just keep the values.
    void setHtmlNode(std::shared_ptr<HtmlNode> node);
    const std::shared_ptr<HtmlNode>& getHtmlNode() const { return m_htmlNode; }
    bool isOnHtml() const { return m_htmlNode != nullptr; }
    const std::string& getHtmlId() const { return m_htmlId; }
    // "html_" and a process-wide number; the widget id becomes the node's
    // "id" attribute unless another element of the document has it.
    void assignHtmlId();

    // HTML documents (uiwidgethtml.cpp; g_html builds the fragments). Queries
    // work only on widgets built from HTML; the others find nothing.
    void setHtmlDocumentId(uint32_t id) { m_htmlDocumentId = id; }
    uint32_t getHtmlDocumentId() const { return m_htmlDocumentId; }
    UIWidgetPtr querySelector(const std::string& selectors);
    UIWidgetList querySelectorAll(const std::string& selectors);
    // Destroys every widget querySelectorAll finds; their number.
    int remove(const std::string& selectors);
    int32_t getInsertIndex() const { return m_insertIndex; }
    // Where the next created child goes (from 1; -1 for none).
    void setInsertIndex(int32_t index) { m_insertIndex = index; }
    // Places a newly created child at the pending insert position (from 1;
    // 0 is the end), or at the end without one, and clears the position.
    void addCreatedChild(const UIWidgetPtr& child);
    // With a false condition the widget takes display none, keeping the
    // display it had; a true one gives that display back.
    void setConditionIf(bool condition);
    bool isEffectivelyVisible() const { return isVisible() || css().display != DisplayType::None; }
    // An edge offset ("top", "right", "bottom", "left") in pixels.
    void setEdgeOffset(std::string_view edge, int pixels);

    void setCssSize(bool isWidth, SizeUnit unit, int number);
    void applyCssSize(bool isWidth, std::string_view text);
    void setLineHeight(std::string_view text);
    void setInset(std::string_view name, std::string_view text);
    // The whole record, for the layouts that read many of its values.
    const CssBox& getCssBox() const { return css(); }
    // The CSS values as they are; changing them makes the widget's own.
    const CssBox& css() const { return m_css.get(); }
    CssBox& editCss() { return m_css.edit(); }
    const CssSize& getCssWidth() const { return css().width; }
    const CssSize& getCssHeight() const { return css().height; }
    const CssSize& getCssLineHeight() const { return css().lineHeight; }
    CssSize& cssWidth() { return editCss().width; }
    CssSize& cssHeight() { return editCss().height; }
    const Inset& getInsetTop() const { return css().insetTop; }
    const Inset& getInsetRight() const { return css().insetRight; }
    const Inset& getInsetBottom() const { return css().insetBottom; }
    const Inset& getInsetLeft() const { return css().insetLeft; }
    // Where an absolute box stands from its containing block's edges.
    const HtmlOffsets& getHtmlOffsets() const { return css().offsets; }

    void setDisplay(DisplayType display);
    DisplayType getDisplay() const { return css().display; }
    void setPositionType(PositionType position);
    PositionType getPositionType() const { return css().position; }
    void setFloat(FloatType value);
    FloatType getFloat() const { return css().floating; }
    void setClear(ClearType value);
    ClearType getClear() const { return css().clear; }
    void setJustifyItems(JustifyItemsType value);
    JustifyItemsType getJustifyItems() const { return css().justifyItems; }
    void setPlacement(int placement);
    int getPlacement() const { return css().placement; }
    void setOverflow(OverflowType overflow);
    OverflowType getOverflow() const { return css().overflow; }
    void setMarginTopAuto(bool on);
    void setMarginRightAuto(bool on);
    void setMarginBottomAuto(bool on);
    void setMarginLeftAuto(bool on);
    bool isMarginTopAuto() const { return css().marginTopAuto; }
    bool isMarginRightAuto() const { return css().marginRightAuto; }
    bool isMarginBottomAuto() const { return css().marginBottomAuto; }
    bool isMarginLeftAuto() const { return css().marginLeftAuto; }
    int getBorderTopWidth() const { return m_borderPart.get().width[Fw::SideTop]; }
    int getBorderRightWidth() const { return m_borderPart.get().width[Fw::SideRight]; }
    int getBorderBottomWidth() const { return m_borderPart.get().width[Fw::SideBottom]; }
    int getBorderLeftWidth() const { return m_borderPart.get().width[Fw::SideLeft]; }
    void setHtmlLayoutEnabled(bool enabled) { m_htmlLayoutEnabled = enabled; }
    bool isHtmlLayoutEnabled() const { return m_htmlLayoutEnabled; }
    bool isFlexContainer() const { return cssbox::isFlexDisplay(css().display); }

    void setFlexDirection(FlexDirection direction);
    void setFlexWrap(FlexWrap wrap);
    void setJustifyContent(JustifyContent value);
    void setAlignItems(AlignItems value);
    void setAlignContent(AlignContent value);
    void setAlignSelf(AlignSelf value);
    void setGap(int rowGap, int columnGap);
    void setRowGap(int gap);
    void setColumnGap(int gap);
    void setFlexGrow(float grow);
    void setFlexShrink(float shrink);
    void setFlexBasis(const FlexBasis& basis);
    void setOrder(int order);
    // The CSS "flex" shorthand: grow, shrink and basis from one text.
    void applyFlexShorthand(std::string_view value);
    static FlexBasis parseFlexBasis(std::string_view text);
    FlexStyle getFlexStyle() const;

    // The deferred HTML update queue (uihtmlupdates.cpp): `bit` is
    // PendingHtmlLayout or PendingHtmlPlacement.
    void scheduleHtmlUpdate(uint64_t bit);
    void refreshHtmlAutoSize(bool siblings);
    // The children sized or placed from this box's inside (auto and
    // percentage sizes, text, absolute boxes) lay out again: its size
    // changed outside their layout.
    void scheduleContainedLayout();
    // A fixed CSS size counts the paddings of its axis: paddings changed
    // after the size key size the box again, and what its inside sizes
    // lays out again (`horizontal` and `vertical` are the sums before).
    void refitCssSizesToPaddings(int horizontal, int vertical);

    // Box sizing (uihtmlboxsizing.cpp) and the layouts it runs.
    void updateHtmlLayout();
    void updateHtmlPlacement();
    void measureHtmlContent(int& width, int& height);
    bool applyContainingSize(int availableWidth, int availableHeight);
    UIWidgetPtr getContainingBlock() const;

    UIWidgetPtr static_self_cast() { return std::static_pointer_cast<UIWidget>(shared_from_this()); }

    // Drawing (uiwidgetdraw.cpp, uiwidgetimage.cpp): records the widget and
    // its children into the calling thread's current draw pool; only the
    // user interface pool (FOREGROUND) takes widgets.
    virtual void draw(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void drawSelf(DrawPoolType drawPane);
    virtual void drawChildren(const Rect& visibleRect, DrawPoolType drawPane);
    // The user interface pool hands its next recording over.
    void repaint();

    // The image (uiwidgetimage.cpp). Its coordinates are built once per
    // destination rectangle; the setters that change them invalidate them.
    // A Base64 source is image data and leaves the stored source as it is.
    void setImageSource(const std::string& source, bool base64 = false);
    void setImageClip(const Rect& clip);
    void setImageRect(const Rect& rect);
    void setImageColor(const Color& color);
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& offset);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageBorderTop(int border) { setImageBorderSide(Fw::SideTop, border); }
    void setImageBorderRight(int border) { setImageBorderSide(Fw::SideRight, border); }
    void setImageBorderBottom(int border) { setImageBorderSide(Fw::SideBottom, border); }
    void setImageBorderLeft(int border) { setImageBorderSide(Fw::SideLeft, border); }
    void setImageBorder(int border);
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    // Takes effect at the next setImageSource.
    void setImageSmooth(bool smooth) { setProp(PropImageSmooth, smooth); }
    void setImageAutoResize(bool autoResize) { setProp(PropImageAutoResize, autoResize); }
    void setImageIndividualAnimation(bool individual) { setProp(PropImageIndividualAnimation, individual); }

    const std::string& getImageSource() const;
    const TexturePtr& getImageTexture() const;
    const Rect& getImageClip() const;
    const Rect& getImageRect() const;
    const Color& getImageColor() const;
    int getImageBorder(Fw::Side side) const;
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;
    bool isImageFixedRatio() const { return hasProp(PropImageFixedRatio); }
    bool isImageRepeated() const { return hasProp(PropImageRepeated); }
    bool isImageSmooth() const { return hasProp(PropImageSmooth); }
    bool isImageAutoResize() const { return hasProp(PropImageAutoResize); }
    bool isImageIndividualAnimation() const { return hasProp(PropImageIndividualAnimation); }
    bool isImageBordered() const { return hasProp(PropImageBordered); }


protected:
    // Events; each also calls the Lua field of its name.
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                    Fw::FocusReason reason);
    virtual void onVisibilityChange(bool visible);
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode);
    // Text events; each also calls the Lua field of its name.
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);
    // A subclass's own style keys.
    virtual void parseCustomStyle(const KZMLNodePtr& styleNode) {}
    // The key parsers of onStyleApply, in its order: each runs the keys its
    // files registered (ui/uistylekeys.h); the base one first sets the
    // Lua fields of "@" and "&" keys.
    void parseBaseStyle(const KZMLNodePtr& styleNode);
    void parseImageStyle(const KZMLNodePtr& styleNode);
    void parseTextStyle(const KZMLNodePtr& styleNode);
    // A subclass that starts with another font than the widget default
    // (text editors start with the default font); no event, no layout.
    void setInitialFont(std::shared_ptr<BitmapFont> font) { m_font = std::move(font); }

    void internalDestroy();
    UIWidgetList collectChildrenByPos(const Point& point, bool margins) const;
    // Whether drawing and hit tests cut the children to this widget: its
    // clipping flag, or an HTML box's scroll or clip overflow.
    bool clipsChildren() const
    {
        return isClipping() || (isOnHtml() && (css().overflow == OverflowType::Scroll || css().overflow == OverflowType::Clip));
    }

    // Generated images (the QR-code widget): a texture made rather than
    // loaded becomes the image, with no source; null clears the image.
    void setImageTexture(const TexturePtr& texture);
    // Takes the image's size where the widget has none, or always with
    // image-auto-resize.
    void fitToImage();

    // The widget's layers, each on the widget's rectangle (uiwidgetdraw.cpp).
    void drawBackground(const Rect& screenCoords);
    void drawBorder(const Rect& screenCoords);
    void drawIcon(const Rect& screenCoords);
    void drawImage(const Rect& screenCoords);

private:
    void scheduleParentFlexLayout();
    // The anchor layout of the display's kind: flex, table or plain.
    UIAnchorLayoutPtr makeAnchorLayout();
    // A widget whose display asks for another kind of anchor layout gets
    // it, with its children's anchors.
    void matchLayoutToDisplay();

    void parseStyleKeys(UIStyleParser parser, const KZMLNodePtr& styleNode);
    void parseLuaFieldStyle(const KZMLNodePtr& styleNode);
    // Box sizing against the reference box (parent or positioned ancestor).
    void sizeFromReference(UIWidget& reference);
    // Applies a measured extent, puts the size's unit back and records it.
    void settleMeasuredSize(bool isWidth, SizeUnit unit, int extent);
    // A text across its parent's width, or its own in a fit-content
    // parent; true when it wrapped to another height.
    bool layOutInheritedText(const UIWidget& parent);
    void containerChanged();
    void itemChanged();
    // Sizes an absolute box and solves its offsets in the containing block.
    void placeAbsolutely(UIWidget& block);

    void initText();
    // The colour runs of the widget colour take the new one (setColor).
    void recolorTextRuns(const Color& color);
    // The HTML layout after a text or font change; nothing off HTML.
    void onHtmlTextChange();
    void clearTextRuns();
    void setTextProp(uint64_t bit, bool on);
    void underlineArea(const Rect& area);

    void linkParent(const UIWidgetPtr& parent);
    void unlinkParent();
    void renumberChildren(size_t from, size_t to);
    // The child becomes the one its id names; one that gives the id up
    // (leaving, or renamed) hands the entry to a sibling of that id.
    void rememberChildId(const UIWidgetPtr& child);
    void forgetChildId(const UIWidgetPtr& child, const std::string& id);
    // Children that keep the ids they were made with have ids of their own,
    // so the map of ids is made from the list when a lookup or an id given
    // by name first needs it.
    void mapChildIds() const;
    // The child's place; logs "cannot find child" for a stranger and gives
    // UIWidgetChildren::NotFound.
    size_t findChild(const UIWidgetPtr& child);
    // The parent's operation on this widget, when there is a parent.
    void askParent(void (UIWidget::*operation)(const UIWidgetPtr&));
    void clearParentLuaField(const UIWidgetPtr& child);
    // Gives the widget its anchor layout on the first child.
    void addToLayout(const UIWidgetPtr& child);
    void enableOnlyLockHolder();
    void focusAlong(const UIWidgetList& order, Fw::FocusReason reason, bool rotate);

    std::string m_id;
    std::weak_ptr<UIWidget> m_parent;
    // What m_parent points to, for peekParent; set and cleared with it.
    UIWidget* m_parentPeek{nullptr};
    UIWidgetChildren m_children;
    std::string m_source;
    int16_t m_childIndex{-1};
    Rect m_rect;
    UIWidgetPart<UIWidgetList> m_lockedChildren;
    UIWidgetPtr m_focusedChild;
    mutable std::unique_ptr<std::unordered_map<std::string, UIWidgetPtr>> m_childrenById;
    std::unique_ptr<std::unordered_map<std::string, std::function<void()>>> m_destroyCallbacks;
    Fw::FocusReason m_lastFocusReason{Fw::ActiveFocusReason};
    Fw::AutoFocusPolicy m_autoFocusPolicy{Fw::AutoFocusLast};
    KZMLNodePtr m_style;
    KZMLNodePtr m_stateStyle;
    Color m_color{Color::white};
    Color m_backgroundColor{Color::alpha};
    float m_opacity{1.0f};
    float m_rotation{0.0f};
    std::shared_ptr<PainterShaderProgram> m_shader;
    Rect m_backgroundRect;
    // The icon and the border, made by their first setters.
    struct IconPart
    {
        TexturePtr texture;
        std::string path;
        Color color{Color::white};
        Point offset;
        Rect rect;
        Rect clip;
        Fw::AlignmentFlag align{Fw::AlignNone};
    };
    UIWidgetPart<IconPart> m_iconPart;
    struct BorderPart
    {
        int32_t width[4]{};
        Color color[4]{Color::black, Color::black, Color::black, Color::black};
    };
    UIWidgetPart<BorderPart> m_borderPart;
    uint8_t m_drawOrders[Fw::DrawLayerCount]{};
    uint64_t m_props{0};
    uint32_t m_states{0};
    Size m_minSize{-1, -1};
    Size m_maxSize{-1, -1};
    // Where the widget was before a binding to its parent moved it; null
    // when nothing but its own rectangle counts. The next binding starts
    // from it, so a parent that shrinks and grows again gives it back.
    Rect m_unboundRect;
    int m_marginTop{0};
    int m_marginRight{0};
    int m_marginBottom{0};
    int m_marginLeft{0};
    int m_paddingTop{0};
    int m_paddingRight{0};
    int m_paddingBottom{0};
    int m_paddingLeft{0};
    bool m_statsMarked{false};
    StatsWidgetLink m_statsLink;

    // Input (uiwidgetinput.cpp).
    template<typename... Args>
    bool dispatchKey(bool (UIWidget::*walk)(Args...), bool (UIWidget::*handler)(Args...), Args... args);
    bool ownKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks);
    void setChildrenVisible(bool visible);
    // updateState with the widget's parent at hand (peekParent: it is only
    // read before any handler runs); true when the state, or a child's, may
    // have changed.
    bool updateState(Fw::WidgetState state, bool value, const UIWidget* parent);
    // The states of `wanted` whose rules hold now, read from flags alone
    // (no handler runs); checked and on have no rule.
    uint32_t ruledStates(uint32_t wanted, bool value, const UIWidget* parent) const;
    Timer m_clickTimer;
    Point m_lastClickPosition;
    uint16_t m_autoRepeatDelay{500};
    uint8_t m_eventListeners{0};

    // The image.
    void setImageBorderSide(Fw::Side side, int border);
    // The next drawImage builds the image coordinates anew.
    void invalidateImageCoords();
    void updateImageCoords(const TexturePtr& texture, const Rect& screenCoords);

    struct ImageState;
    UIWidgetPart<ImageState> m_image;
    // Layout and anchors.
    UILayoutPtr m_layout;
    Point m_virtualOffset{0, 0};

    // Text.
    std::string m_text;
    std::string m_drawText;
    int m_textAlign{Fw::AlignCenter};
    Point m_textOffset;
    std::string m_textOverflowCharacter{"..."};
    uint16_t m_textOverflowLength{0};
    std::shared_ptr<BitmapFont> m_font;
    float m_fontScale{1.0f};
    Size m_textSize{-1, -1};
    Size m_htmlTextSize{-1, -1};
    Rect m_textCachedScreenCoords;
    const void* m_textCachedAtlasRegion{nullptr};
    TextWrapOptions m_textWrapOptions;
    std::vector<Point> m_glyphPositions;
    TextColors m_textColors;
    TextColors m_drawTextColors;
    Color m_textRunBaseColor{Color::white};
    std::shared_ptr<CoordsBuffer> m_textCoordsBuffer;
    std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>> m_colorCoordsBuffer;
    // The text events with their areas, glyph rectangles and underline;
    // the TrueType font with its stroke. Made by their first setters.
    struct TextEventPart
    {
        std::vector<TextEvent> events;
        std::vector<std::pair<Rect, std::string>> areas;
        std::vector<Rect> glyphRects;
        std::shared_ptr<CoordsBuffer> underline;
    };
    UIWidgetPart<TextEventPart> m_textEventPart;
    struct TrueTypePart
    {
        int strokeWidth{0};
        Color strokeColor{Color::black};
        std::string file;
        std::string baseName;
        int size{0};
        bool styleGave{false};
    };
    UIWidgetPart<TrueTypePart> m_trueTypePart;

    // CSS box and HTML layout.
    std::shared_ptr<HtmlNode> m_htmlNode;
    std::string m_htmlId;
    uint32_t m_htmlDocumentId{0};
    // Where the next created child goes, from 1; -1 at the end.
    int32_t m_insertIndex{-1};
    // The box's CSS values, one record (ui/uicss.h), made by the first
    // change: most widgets are no HTML boxes and keep the defaults.
    UIWidgetPart<CssBox> m_css;
    bool m_htmlLayoutEnabled{true};
};

/*
 * Applies style nodes to a widget and keeps the result in step with its states. The setters run
 * applyStyle on the node, store it in m_style and call updateStyle, which gathers the state blocks
 * that hold now and applies them as a second style. applyStyle evaluates expressions, runs the C++
 * parsers through onStyleApply and then calls the Lua hook. The parsers look each key up in a
 * registry of handlers. PropApplyingStyle marks the time in between, when updateStyle may have to
 * wait.
 */
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmlnode.h"
#include "kzml/luakzmlcasts.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/exception.h"
#include "stdext/string.h"
#include "ui/uimanager.h"
#include "ui/uistylekeys.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace
{
    // The children in order, by index: a callback that adds children to the
    // node never leaves the walk on a moved list. `visit` gets a shared copy
    // of each child `wanted` accepts, as its work may outlive the list's slot.
    template<typename Wanted, typename Visit>
    void forEachChild(const KZMLNodePtr& node, Wanted&& wanted, Visit&& visit)
    {
        // The size is read anew each round, so children appended by a visit are visited too.
        for (size_t i = 0; i < node->rawChildren().size(); ++i) {
            if (!wanted(*node->rawChildren()[i]))
                continue;
            const KZMLNodePtr child = node->rawChildren()[i];
            visit(child);
        }
    }

    // Two characters are the least, so the field name after the prefix is never empty.
    bool isLuaFieldTag(const std::string& tag) { return tag.size() >= 2 && (tag[0] == '@' || tag[0] == '&'); }
} // namespace

std::string UIWidget::getStyleName() const
{
    return m_style ? std::string(m_style->tag()) : std::string();
}

void UIWidget::setStyle(const std::string& styleName)
{
    const KZMLNodePtr style = g_ui.getStyle(styleName);
    if (!style) {
        g_logger.traceError("unable to retrieve style '{}': not a defined style", styleName);
        return;
    }
    // Applied before it is stored: while its keys are read the widget still
    // reports the style it had.
    const KZMLNodePtr copy = style->clone();
    // A clone is used because applyStyle rewrites expression entries in place and mergeStyle later
    // changes the stored node. Either would alter the definition that other widgets take from
    // g_ui.
    applyStyle(copy);
    m_style = copy;
    updateStyle();
}

// Stores the given node itself, not a copy: evaluated expressions and later merges show up in the
// caller's node.
void UIWidget::setStyleFromNode(const KZMLNodePtr& node)
{
    applyStyle(node);
    m_style = node;
    updateStyle();
}

void UIWidget::mergeStyle(const KZMLNodePtr& node)
{
    applyStyle(node);
    // Without a style there is nothing to merge into: the node becomes it.
    if (!m_style) {
        m_style = node;
    } else {
        // Copied before the merge and put back after it, so the widget goes on reporting its own
        // style name and source whatever node was merged in.
        const std::string tag(m_style->tag());
        const std::string source = m_style->source();
        m_style->merge(node);
        m_style->setTag(tag);
        m_style->setSource(source);
    }
    updateStyle();
}

void UIWidget::applyStyle(const KZMLNodePtr& styleNode)
{
    // An empty node leaves before anything is touched, so it does not use up the first-style bit.
    if (isDestroyed() || !styleNode || styleNode->size() == 0)
        return;

    setProp(PropApplyingStyle, true);
    try {
        // Entries whose tag starts with an exclamation mark hold Lua expressions. One tagged
        // "!width" with the value "2 * 8" becomes "width" with "16" before the parsers look for
        // it, and since the node itself is changed, the expression is not evaluated again the next
        // time.
        const auto isExpression = [](const KZMLNode& entry) { return entry.tag().starts_with('!'); };
        forEachChild(styleNode, isExpression, [](const KZMLNodePtr& entry) {
            const std::string chunkName = fmt::format("@{}: [{}]", entry->source(), entry->tag());
            g_lua.evaluateExpression(fmt::format("tostring({})", entry->value()), chunkName);
            entry->setTag(entry->tag().substr(1));
            entry->setValue(g_lua.popString());
        });

        onStyleApply(std::string(styleNode->tag()), styleNode);
        if (g_lua.isInitialized())
            callLuaField("onStyleApply", styleNode->tag(), styleNode);

        // Automatic focus waits for the first style, as that may decide whether the widget is
        // focusable, visible and enabled. Under AutoFocusLast each new child takes the focus;
        // under AutoFocusFirst only one that finds no focused sibling does.
        if (hasProp(PropFirstOnStyle)) {
            const UIWidgetPtr parent = getParent();
            if (parent && isFocusable() && isExplicitlyVisible() && isExplicitlyEnabled()) {
                const Fw::AutoFocusPolicy policy = parent->getAutoFocusPolicy();
                if (policy == Fw::AutoFocusLast || (policy == Fw::AutoFocusFirst && !parent->getFocusedChild()))
                    focus();
            }
            setProp(PropFirstOnStyle, false);
        }
    } catch (const stdext::exception& e) {
        g_logger.traceError("failed to apply style to widget '{}': {}", m_id, e.what());
    }
    // Reached after a logged style error too. Were the bit left set, updateStyle would take the
    // style as still being applied and put its work off again.
    setProp(PropApplyingStyle, false);
}

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;

    // An update asked for while a style is being applied is posted for later, as the style is not
    // complete yet. The pending bit is cleared before the retry, so that a retry which comes too
    // early can post again.
    if (hasProp(PropApplyingStyle) && !hasProp(PropStyleUpdatePending)) {
        setProp(PropStyleUpdatePending, true);
        g_dispatcher.deferEvent([self = static_self_cast()] {
            self->setProp(PropStyleUpdatePending, false);
            self->updateStyle();
        });
        return;
    }
    if (!m_style)
        return;

    // Starts with the plain values of all keys the last states set, then lays the blocks that hold
    // now over them. If a hover block changed a colour, leaving the hover state applies the plain
    // colour again. A key without a plain value has nothing to fall back to, so a style should
    // give one for each key its states change.
    const KZMLNodePtr newStateStyle = KZMLNode::create();
    // Keys the last states set fall back to the plain style's value.
    if (m_stateStyle)
        for (const KZMLNodePtr& entry : m_stateStyle->rawChildren())
            if (const KZMLNodePtr plain = m_style->get(entry->tag()))
                newStateStyle->addChild(plain->clone());

    for (const KZMLNodePtr& block : m_style->rawChildren()) {
        if (block->tag().empty() || block->tag()[0] != '$')
            continue;
        bool holds = true;
        // Every word is tested; runs of blanks make no words.
        std::string_view words = std::string_view(block->tag()).substr(1);
        while (!words.empty()) {
            // Both clamps handle the last word. For "hover !on" the first round finds the blank at
            // 5 and removes 6 characters; in the second none is found, so end becomes 3 and only 3
            // are removed. Going past the end of a string_view would be undefined.
            const size_t end = std::min(words.find(' '), words.size());
            std::string_view word = words.substr(0, end);
            words.remove_prefix(std::min(end + 1, words.size()));
            if (word.empty())
                continue;
            // A word with an exclamation mark asks for the state to be absent: "$hover !disabled"
            // holds for a hovered widget that is not disabled.
            const bool negated = word[0] == '!';
            if (negated)
                word.remove_prefix(1);
            const bool has = hasState(Fw::translateState(word));
            holds = holds && (has != negated);
        }
        if (holds)
            newStateStyle->merge(block);
    }

    applyStyle(newStateStyle);
    // Kept so that the next call knows which keys to take back.
    m_stateStyle = newStateStyle;
}

void UIWidget::onStyleApply(const std::string&, const KZMLNodePtr& styleNode)
{
    if (isDestroyed())
        return;
    // The id is set ahead of all other keys, wherever it stands in the node, so the parsers
    // already work under the new one. The first id that is not null counts.
    for (const KZMLNodePtr& entry : styleNode->rawChildren()) {
        if (entry->tag() == "id" && !entry->isNull()) {
            setId(std::string(entry->value()));
            break;
        }
    }
    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    parseCustomStyle(styleNode);
    repaint();
}

void UIWidget::parseBaseStyle(const KZMLNodePtr& styleNode)
{
    // Lua fields go first, so a handler the style brings is in place when the keys below start to
    // change the widget.
    parseLuaFieldStyle(styleNode);
    parseStyleKeys(UIStyleParser::Base, styleNode);
}

void UIWidget::parseTextStyle(const KZMLNodePtr& styleNode)
{
    // The TrueType keys make one font, before the keys in their order.
    parseTrueTypeFontStyle(styleNode);
    parseStyleKeys(UIStyleParser::Text, styleNode);
}

void UIWidget::parseStyleKeys(UIStyleParser parser, const KZMLNodePtr& styleNode)
{
    const UIStyleKeys& keys = uiStyleKeys().keys(parser);
    UIStyleKeyHandler handler = nullptr;
    // The test also leaves the found handler in the local for the visit. This works because
    // forEachChild visits a node straight after accepting it, before it tests another.
    const auto isKey = [&](const KZMLNode& node) { return (handler = keys.find(node.tag())) != nullptr; };
    forEachChild(styleNode, isKey, [&](const KZMLNodePtr& node) { handler(*this, node); });
}

void UIWidget::parseLuaFieldStyle(const KZMLNodePtr& styleNode)
{
    const auto isLuaField = [](const KZMLNode& node) { return isLuaFieldTag(std::string(node.tag())); };
    forEachChild(styleNode, isLuaField, [this](const KZMLNodePtr& node) {
        const std::string_view tag = node->tag();
        const std::string field(tag.substr(1));
        const std::string chunkName = fmt::format("@{}: [{}]", node->source(), tag);
        // An at sign loads the value as a function; an ampersand evaluates it, so "&count" with "2
        // + 3" sets the field count to 5. Either way the result is left on the Lua stack for
        // luaSetField, which is why the early return stands before anything is pushed.
        if (tag[0] == '@') {
            // Handlers come from the first style only.
            if (!hasProp(PropFirstOnStyle))
                return;
            g_lua.loadFunction(node->value(), chunkName);
        } else {
            const std::string value = stdext::trimmed(node->value());
            // Colour texts stay texts.
            if (value.starts_with('#'))
                g_lua.pushString(value);
            else
                g_lua.evaluateExpression(value, chunkName);
        }
        luaSetField(field);
        if (field.starts_with("on"))
            markLuaEvent(field);
    });
}

void UIWidget::setChecked(bool checked)
{
    // The callback depends on setState returning true. setOn ignores that result and calls no Lua
    // field of its own.
    if (setState(Fw::CheckedState, checked) && g_lua.isInitialized())
        callLuaField("onCheckChange", checked);
}

void UIWidget::setOn(bool on)
{
    setState(Fw::OnState, on);
}

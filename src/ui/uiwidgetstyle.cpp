#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/exception.h"
#include "stdext/string.h"
#include "ui/uiluaarguments.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}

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
        const std::string tag = m_style->tag();
        const std::string source = m_style->source();
        m_style->merge(node);
        m_style->setTag(tag);
        m_style->setSource(source);
    }
    updateStyle();
}

void UIWidget::applyStyle(const KZMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode || styleNode->size() == 0)
        return;

    setProp(PropApplyingStyle, true);
    try {
        for (const KZMLNodePtr& entry : styleNode->children()) {
            if (entry->tag().empty() || entry->tag()[0] != '!')
                continue;
            const std::string chunkName = fmt::format("@{}: [{}]", entry->source(), entry->tag());
            g_lua.evaluateExpression(fmt::format("tostring({})", entry->value()), chunkName);
            entry->setTag(entry->tag().substr(1));
            entry->setValue(g_lua.popString());
        }

        onStyleApply(styleNode->tag(), styleNode);
        if (g_lua.isInitialized())
            callLuaField("onStyleApply", styleNode->tag(), StyleNodeArgument{styleNode});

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
    setProp(PropApplyingStyle, false);
}

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;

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

    const KZMLNodePtr newStateStyle = KZMLNode::create();
    // Keys the last states set fall back to the plain style's value.
    if (m_stateStyle)
        for (const KZMLNodePtr& entry : m_stateStyle->children())
            if (const KZMLNodePtr plain = m_style->get(entry->tag()))
                newStateStyle->addChild(plain->clone());

    for (const KZMLNodePtr& block : m_style->children()) {
        if (block->tag().empty() || block->tag()[0] != '$')
            continue;
        bool holds = true;
        for (const std::string& word : stdext::split(std::string_view(block->tag()).substr(1), " ")) {
            if (word.empty())
                continue;
            const bool negated = word[0] == '!';
            const bool has = hasState(Fw::translateState(negated ? std::string_view(word).substr(1) : word));
            holds = holds && (has != negated);
        }
        if (holds)
            newStateStyle->merge(block);
    }

    applyStyle(newStateStyle);
    m_stateStyle = newStateStyle;
}

void UIWidget::onStyleApply(const std::string&, const KZMLNodePtr& styleNode)
{
    if (isDestroyed())
        return;
    for (const KZMLNodePtr& entry : styleNode->children()) {
        if (entry->tag() == "id" && !entry->isNull()) {
            setId(entry->value());
            break;
        }
    }
    parseBaseStyle(styleNode);
    parseCustomStyle(styleNode);
}

void UIWidget::parseBaseStyle(const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "color")
            m_color = node->value<Color>();
        else if (tag == "background" || tag == "background-color")
            m_backgroundColor = node->value<Color>();
        else if (tag == "opacity")
            m_opacity = node->value<float>();
        else if (tag == "enabled")
            setEnabled(node->value<bool>());
        else if (tag == "visible")
            setVisible(node->value<bool>());
        else if (tag == "visibility")
            setVisible(node->value() == "visible");
        else if (tag == "checked")
            setChecked(node->value<bool>());
        else if (tag == "on")
            setOn(node->value<bool>());
        else if (tag == "focusable")
            setFocusable(node->value<bool>());
        else if (tag == "auto-focus")
            setAutoFocusPolicy(Fw::translateAutoFocusPolicy(node->value()));
        else if (tag == "phantom")
            setPhantom(node->value<bool>());
        else if (tag == "pointer-events")
            setPhantom(node->value() == "none");
        else if (tag == "clipping")
            setClipping(node->value<bool>());
        else if (tag == "draggable")
            setProp(PropDraggable, node->value<bool>(), true);
    }
}

void UIWidget::setChecked(bool checked)
{
    if (setState(Fw::CheckedState, checked) && g_lua.isInitialized())
        callLuaField("onCheckChange", checked);
}

void UIWidget::setOn(bool on)
{
    setState(Fw::OnState, on);
}

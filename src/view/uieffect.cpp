/*
 * Reads an effect's id, visibility and virtual flag from a style's child nodes, one setter per
 * tag, then passes the whole style to the base widget.
 */
#include "view/uieffect.h"

#include "kzml/kzmlnode.h"

void UIEffect::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            setEffectVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

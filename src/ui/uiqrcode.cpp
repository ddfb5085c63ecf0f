/*
 * Turns a code text into a QR image, uploads it as the widget's texture and fits the widget to it.
 */
#include "ui/uiqrcode.h"

#include <memory>

#include "graphics/image.h"
#include "graphics/texture.h"
#include "kzml/kzmlnode.h"

void UIQrCode::setCode(const std::string& code, int border)
{
    const ImagePtr image = code.empty() ? nullptr : Image::fromQrCode(code, border);
    if (!image) {
        // Nothing to show (fromQrCode has logged a code it cannot encode).
        setImageTexture(nullptr);
        // Forgetting the code keeps a later setCodeBorder() from trying a rejected one again.
        m_code.clear();
        return;
    }
    m_code = code;
    setImageTexture(std::make_shared<Texture>(image, false, false));
    fitToImage();
}

void UIQrCode::setCodeBorder(int border)
{
    m_codeBorder = border;
    setCode(m_code, border);
}

void UIQrCode::parseCustomStyle(const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        // The two keys may come in either order, because "code-border" rebuilds the symbol.
        if (node->tag() == "code")
            setCode(std::string(node->value()), m_codeBorder);
        else if (node->tag() == "code-border")
            setCodeBorder(node->value<int>());
    }
}

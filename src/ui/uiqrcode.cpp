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
        m_code.clear();
        return;
    }
    m_code = code;
    const auto texture = std::make_shared<Texture>(image, false, false);
    setImageTexture(texture);

    const Rect& rect = getRect();
    if (rect.isValid() && !isImageAutoResize())
        return;
    Size size = getSize();
    if (size.width() <= 0 || isImageAutoResize())
        size.setWidth(texture->getWidth());
    if (size.height() <= 0 || isImageAutoResize())
        size.setHeight(texture->getHeight());
    setRect(Rect(rect.topLeft(), size));
}

void UIQrCode::setCodeBorder(int border)
{
    m_codeBorder = border;
    setCode(m_code, border);
}

void UIQrCode::parseCustomStyle(const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "code")
            setCode(node->value(), m_codeBorder);
        else if (node->tag() == "code-border")
            setCodeBorder(node->value<int>());
    }
}

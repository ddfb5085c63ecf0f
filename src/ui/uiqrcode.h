#pragma once

#include <string>

#include "ui/uiwidget.h"

// A widget whose image is its code text as a QR symbol, one texel a
// module with a quiet border around; without a size of its own (or with
// image auto-resize) it takes the symbol's size.
class UIQrCode : public UIWidget
{
public:
    // Shows the code with the border (which is not stored); an empty code,
    // or one too long for a symbol, shows none.
    void setCode(const std::string& code, int border);
    // Stores the border and shows the code again with it.
    void setCodeBorder(int border);

    const std::string& getCode() const { return m_code; }
    int getCodeBorder() const { return m_codeBorder; }

protected:
    void parseCustomStyle(const KZMLNodePtr& styleNode) override;

private:
    std::string m_code;
    int m_codeBorder{1};
};

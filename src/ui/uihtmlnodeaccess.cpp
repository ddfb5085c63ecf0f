/*
 * Routes questions about HTML nodes through one replaceable access. Before an installation, or
 * after null is installed, a neutral one answers: no node is a text, strings are empty, lookups
 * find nothing and declared styles are dropped.
 */
#include "ui/uihtmlnodeaccess.h"

namespace
{
    class NeutralAccess final : public HtmlNodeAccess
    {
    public:
        bool isTextNode(const HtmlNode&) const override { return false; }
        std::string getStyle(const HtmlNode&, const std::string&) const override { return {}; }
        std::string getAttr(const HtmlNode&, std::string_view) const override { return {}; }
        const HtmlNode* getElementById(HtmlNode&, const std::string&) const override { return nullptr; }
        std::string textContent(const HtmlNode&) const override { return {}; }
        void setDeclaredStyle(HtmlNode&, const std::string&, const std::string&) const override {}
    };

    const NeutralAccess s_neutral;
    const HtmlNodeAccess* s_access = &s_neutral;
}

const HtmlNodeAccess& htmlNodeAccess()
{
    return *s_access;
}

void installHtmlNodeAccess(const HtmlNodeAccess* access)
{
    // The object is not owned here and must outlive its installation.
    s_access = access ? access : &s_neutral;
}

/*
 * Keeps the one process-wide access to HTML documents behind a pointer that starts at an empty
 * implementation, so callers need no null check.
 */
#include "ui/uihtmldocumentaccess.h"

namespace
{
    class EmptyAccess final : public HtmlDocumentAccess
    {
    public:
        UIWidgetPtr createWidgetFromHTML(const std::string&, const UIWidgetPtr&, uint32_t) const override
        {
            return nullptr;
        }
        UIWidgetPtr querySelector(HtmlNode&, const std::string&) const override { return nullptr; }
        UIWidgetList querySelectorAll(HtmlNode&, const std::string&) const override { return {}; }
    };

    const EmptyAccess s_empty;
    const HtmlDocumentAccess* s_access = &s_empty;
}

const HtmlDocumentAccess& htmlDocumentAccess()
{
    return *s_access;
}

void installHtmlDocumentAccess(const HtmlDocumentAccess* access)
{
    // Only the pointer is kept, so an installed access must live until another replaces it.
    s_access = access ? access : &s_empty;
}

/*
 * Serves the UI layer's requests for fragments and queries by passing them to g_html and to the
 * node tree. Nodes come in as plain references and results go back as widgets, so the caller
 * handles no node pointers. One stateless object, handed over by installHtmlDocuments, answers
 * every request.
 */
#include "html/htmldocumentaccess.h"

#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "ui/uihtmldocumentaccess.h"
#include "ui/uiwidget.h"

namespace
{
    class DocumentAccess final : public HtmlDocumentAccess
    {
    public:
        UIWidgetPtr createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent,
                                         uint32_t documentId) const override
        {
            return g_html.createWidgetFromHTML(html, parent, documentId);
        }
        UIWidgetPtr querySelector(HtmlNode& node, const std::string& selectors) const override
        {
            const HtmlNodePtr found = node.shared_from_this()->querySelector(selectors);
            return found ? found->getWidget() : nullptr;
        }
        UIWidgetList querySelectorAll(HtmlNode& node, const std::string& selectors) const override
        {
            UIWidgetList widgets;
            // Matches without a widget are dropped, so this list may be shorter than the node
            // query's own result.
            for (const HtmlNodePtr& found : node.shared_from_this()->querySelectorAll(selectors))
                if (found->getWidget())
                    widgets.push_back(found->getWidget());
            return widgets;
        }
    };

    const DocumentAccess s_documentAccess;
}

void installHtmlDocuments()
{
    installHtmlDocumentAccess(&s_documentAccess);
}

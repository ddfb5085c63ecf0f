/*
 * Lets the widget layout read and change HTML nodes by forwarding each call to the node it is
 * given. One object without state serves all calls. Installing it also installs the document
 * access, so a single call sets up both.
 */
#include "html/htmllayoutaccess.h"

#include "html/htmldocumentaccess.h"
#include "html/htmlnode.h"
#include "ui/uihtmlnodeaccess.h"

namespace
{
    class NodeAccess final : public HtmlNodeAccess
    {
    public:
        bool isTextNode(const HtmlNode& node) const override { return node.getType() == HtmlNodeType::Text; }
        std::string getStyle(const HtmlNode& node, const std::string& property) const override
        {
            return node.getStyle(property);
        }
        std::string getAttr(const HtmlNode& node, std::string_view name) const override { return node.getAttr(name); }
        const HtmlNode* getElementById(HtmlNode& node, const std::string& id) const override
        {
            return node.getElementById(id).get();
        }
        std::string textContent(const HtmlNode& node) const override { return node.textContent(); }
        void setDeclaredStyle(HtmlNode& node, const std::string& property, const std::string& value) const override
        {
            // The empty source marks the value as the node's own; the write replaces even an entry
            // that was important.
            node.getStyles()["styles"][property] = StyleEntry{value, {}, false};
        }
    };

    const NodeAccess s_nodeAccess;
}

void installHtmlLayoutAccess()
{
    installHtmlNodeAccess(&s_nodeAccess);
    installHtmlDocuments();
}

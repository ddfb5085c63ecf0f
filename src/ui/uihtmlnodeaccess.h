#pragma once

#include <string>
#include <string_view>

class HtmlNode;

// What the widget layout reads and writes of a widget's HTML node. The node
// type lives in a higher layer, which installs its access at start-up;
// until then every node reads as an element without styles or attributes.
class HtmlNodeAccess
{
public:
    virtual ~HtmlNodeAccess() = default;
    virtual bool isTextNode(const HtmlNode& node) const = 0;
    // The computed value of a CSS property; empty when it has none.
    virtual std::string getStyle(const HtmlNode& node, const std::string& property) const = 0;
    virtual std::string getAttr(const HtmlNode& node, std::string_view name) const = 0;
    // The element of the node's document that carries the id, or null.
    virtual const HtmlNode* getElementById(HtmlNode& node, const std::string& id) const = 0;
    // The text of the node and all below it.
    virtual std::string textContent(const HtmlNode& node) const = 0;
    // Records a declared size ("width", "height") in the node's "styles" table.
    virtual void setDeclaredStyle(HtmlNode& node, const std::string& property, const std::string& value) const = 0;
};

// The installed access, never null.
const HtmlNodeAccess& htmlNodeAccess();
// Null puts the neutral access back.
void installHtmlNodeAccess(const HtmlNodeAccess* access);

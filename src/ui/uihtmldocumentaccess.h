#pragma once

#include <cstdint>
#include <string>

#include "ui/declarations.h"

class HtmlNode;

// What widgets ask of the HTML documents they belong to: fragments built
// under them and queries of their nodes. The documents live in a higher
// layer, which installs its access at start-up; until then nothing is built
// and nothing is found.
class HtmlDocumentAccess
{
public:
    virtual ~HtmlDocumentAccess() = default;
    // The widget of the fragment's last top-level node, or null.
    virtual UIWidgetPtr createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent,
                                             uint32_t documentId) const = 0;
    virtual UIWidgetPtr querySelector(HtmlNode& node, const std::string& selectors) const = 0;
    virtual UIWidgetList querySelectorAll(HtmlNode& node, const std::string& selectors) const = 0;
};

// The installed access, never null.
const HtmlDocumentAccess& htmlDocumentAccess();
// Null puts the empty access back.
void installHtmlDocumentAccess(const HtmlDocumentAccess* access);

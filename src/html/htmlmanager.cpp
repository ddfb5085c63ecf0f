#include "html/htmlmanager.h"

#include "core/global.h"

namespace
{
    Global<HtmlManager> s_html;
}

constinit HtmlManager& g_html = s_html.object;

// No document type exists yet; the table is always empty.
void HtmlManager::destroyAll()
{
    m_documents.clear();
}

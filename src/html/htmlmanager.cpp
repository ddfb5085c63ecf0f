#include "html/htmlmanager.h"

HtmlManager g_html;

// No document type exists yet; the table is always empty.
void HtmlManager::destroyAll()
{
    m_documents.clear();
}

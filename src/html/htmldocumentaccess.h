#pragma once

// Lets widgets of documents build fragments and run queries through g_html.
void installHtmlDocuments();

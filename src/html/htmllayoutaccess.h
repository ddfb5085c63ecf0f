#pragma once

// Lets the widget layout read and write the HTML nodes of its widgets.
void installHtmlLayoutAccess();

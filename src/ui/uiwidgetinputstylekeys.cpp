#include <string>

#include "kzml/kzmlnode.h"
#include "stdext/string.h"
#include "ui/uistylekeyregistrations.h"
#include "ui/uistylekeys.h"
#include "ui/uitextevent.h"
#include "ui/uiwidget.h"

namespace
{
    // The text-event listeners a style can switch on.
    int listenerBit(const std::string& word)
    {
        if (word == "text-click")
            return Fw::EventTextClick;
        if (word == "text-hover")
            return Fw::EventTextHover;
        return 0;
    }
}

void uistylekeys::registerInputStyleKeys(UIStyleKeyRegistry& registry)
{
    // Switches listeners on, never off; unknown words are ignored.
    registry.add(UIStyleParser::Base, "events", [](UIWidget& widget, const KZMLNodePtr& node) {
        for (const std::string& word : stdext::split(node->value(), " "))
            if (const int bit = listenerBit(word))
                widget.setEventListener(bit);
    });
}

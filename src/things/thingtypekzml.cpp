// Settings of a thing list applied over a loaded type.
#include "things/thingtype.h"

#include "kzml/kzml.h"

void ThingType::unserializeKzml(const KZMLNodePtr& node)
{
    for (const KZMLNodePtr& setting : node->children()) {
        const std::string_view tag = setting->tag();
        if (tag == "opacity")
            setOpacity(setting->value<float>());
        else if (tag == "image")
            m_image = setting->value<std::string>();
        else if (tag == "full-ground")
            // The setting reads inverted: true clears the flag.
            setFlagBit(31, !setting->value<bool>());
    }
}

#pragma once

#include <cstdint>

// Maps an attribute code as a definition file of that client version
// stores it to the one attribute numbering of ThingAttr.
int remapDatAttribute(int code, uint16_t clientVersion);

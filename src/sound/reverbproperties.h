#pragma once

#include <AL/efx-presets.h>

// A set of reverb properties in the layout of OpenAL Soft's presets: 26
// floats and the decay HF limit.
struct ReverbProperties : EFXEAXREVERBPROPERTIES
{};

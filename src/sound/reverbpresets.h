#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReverbProperties;

namespace sound {

// The named reverb presets: the EAX-reverb property sets that OpenAL Soft
// publishes, by the names scripts use (matched exactly, with case). None
// for an unknown name.
const ReverbProperties* findReverbPreset(std::string_view name);
// Every name, in the table's order.
std::vector<std::string> reverbPresetNames();

} // namespace sound

#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` (searched in PATH when it has no "/") with argv[0] = program
// and the given arguments, without a shell. A background thread reaps the
// child so that no zombie is left behind. False, with errno telling why,
// when the program could not be started.
bool spawnDetached(const std::string& program, const std::vector<std::string>& args);

} // namespace platform

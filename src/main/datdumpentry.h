#pragma once

#include <optional>
#include <string>
#include <vector>

// In editor builds (FRAMEWORK_EDITOR), the definition-file dump runs in
// place of the client when its options are given: the exit status of the
// dump (0, or 1 after an error written to standard error). Nothing when
// the options are absent or the build has no editor tools.
std::optional<int> runDatDumpIfAsked(std::vector<std::string>& args);

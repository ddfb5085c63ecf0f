#pragma once

#include <string>
#include <vector>

// "--help", "-h" or "/?" as a whole element, the program path included.
bool isHelpRequested(const std::vector<std::string>& args);
std::string usageText(const std::string& programPath);
// What a work directory is and the folders that were searched for one.
std::string workDirHint(const std::vector<std::string>& candidates);

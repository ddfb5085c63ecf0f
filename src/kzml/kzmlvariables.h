#pragma once

#include <string>
#include <unordered_map>

namespace kzml {

struct NodeTable;

// Defines the "&name" variables of every record for its subtree and
// replaces "$name" references; the root's own definitions also become the
// document's globals. Visits only the records the parser marked. Problems
// are logged, never thrown.
void resolveVariables(NodeTable& table, std::unordered_map<std::string, std::string>& globals);

} // namespace kzml

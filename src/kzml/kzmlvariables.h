#pragma once

#include "kzml/declarations.h"

namespace kzml {

// Defines the "&name" variables of every node for its subtree and replaces
// "$name" references; the document's own definitions also become its
// globals. Problems are logged, never thrown.
void resolveVariables(const KZMLDocumentPtr& doc);

} // namespace kzml

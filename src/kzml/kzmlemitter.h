#pragma once

#include <string>

#include "kzml/declarations.h"

// Writes a node tree back as markup, two blanks a level.
class KZMLEmitter
{
public:
    // The node's own line when depth >= 0, then its subtree one level deeper;
    // no line feed at the end.
    static std::string emitNode(const KZMLNode& node, int depth = 0);

private:
    static void emitInto(std::string& out, const KZMLNode& node, int depth);
};

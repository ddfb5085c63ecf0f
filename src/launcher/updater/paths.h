#pragma once

// Paths of the game folder: the safe mapping of a manifest path into it and
// the comparison of two paths. Linux file names are case-sensitive, so two
// paths are the same only when they are equal byte for byte once made
// absolute and clean.

#include <string>
#include <string_view>

#include "launcher/updater/error.h"

namespace vask {

// The lexically shortest form of a path: repeated "/" and "." pieces
// removed, ".." pieces taken back with the piece before them.
std::string cleanPath(std::string_view path);
// `path` made absolute against the working folder, or empty when that fails.
std::string absolutePath(std::string_view path);

// `dir` joined with the manifest path `p` when `p` is a plain relative path
// that stays inside `dir`; else the error "caminho inválido no manifesto: %q".
Error SafeJoin(const std::string& dir, const std::string& p, std::string& full);
bool samePath(const std::string& a, const std::string& b);

} // namespace vask

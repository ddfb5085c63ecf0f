#pragma once

#include <filesystem>
#include <string>

// Font files written by the tests themselves.
namespace fontfixtures {

// Glyph cells of 8 × 10 pixels, 16 to a row, from byte 32: the glyph of
// byte b is opaque white in its cell's first cellsWidth(b) columns; the
// cell of 'Z' is empty. "cells.kzfont" describes it with y-offset 1 and a
// spacing of 1 1, "fixed.kzfont" (name "fixed") with every glyph 4 wide, the
// space 2, no spacing.
constexpr int CellWidth = 8;
constexpr int CellHeight = 10;
int cellsWidth(int byte);
void writeFonts(const std::filesystem::path& dir);

// The system's DejaVu Sans (package fonts-dejavu-core).
const std::filesystem::path& dejaVuDirectory();

} // namespace fontfixtures

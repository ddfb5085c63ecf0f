#pragma once

#include <cstddef>
#include <cstdint>

// The five PNG row filters over a step of whole bytes per pixel (at least
// 1). A missing prior row (the first row) is a row of zeros.
namespace pngfilters {

enum : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Restores `length` bytes into `out` from the filtered bytes; unknown
// filter types leave the row as it is.
void unfilterRow(uint8_t type, const uint8_t* filtered, uint8_t* out, const uint8_t* prior, size_t length,
                 size_t step);

// Filters `length` bytes of `row` into `out`.
void filterRow(uint8_t type, const uint8_t* row, const uint8_t* prior, uint8_t* out, size_t length, size_t step);

} // namespace pngfilters

/*
 * Applies and undoes the PNG row filters, which replace each byte by its difference from a
 * prediction made of its left, upper and upper-left neighbours. filterRow predicts from the
 * original row, unfilterRow from the bytes it has already restored, and both use the same Paeth
 * choice, so one reverses the other. Differences wrap at 256: 3 - 10 is stored as 249, and 249 +
 * 10 gives 3 again.
 */
#include "graphics/pngfilters.h"

#include <cstdlib>
#include <cstring>

namespace pngfilters {

namespace {

inline uint8_t paeth(int left, int up, int upLeft)
{
    // These are the distances from left + up - upLeft to each neighbour. For left 10, up 20 and
    // upLeft 12 they are 8, 2 and 6, so up is chosen. The tie order of left, up, upLeft is part of
    // the format.
    const int toLeft = std::abs(up - upLeft);
    const int toUp = std::abs(left - upLeft);
    const int toUpLeft = std::abs(left + up - 2 * upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// A fixed step lets the compiler keep the left bytes in registers.
template <size_t Step>
void unfilter(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length, size_t step)
{
    // Step 0 stands for any width without its own instance and takes the run-time value.
    const size_t s = Step ? Step : step;
    // The first pixel has no left neighbour and is handled apart; a row shorter than one pixel
    // ends there.
    const size_t head = s < length ? s : length;
    switch (type) {
    case Sub:
        // Later bytes build on restored ones, so the loop must run from left to right.
        std::memcpy(out, in, head);
        for (size_t i = s; i < length; ++i)
            out[i] = static_cast<uint8_t>(in[i] + out[i - s]);
        return;
    case Up:
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        return;
    case Average:
        for (size_t i = 0; i < head; ++i)
            out[i] = static_cast<uint8_t>(in[i] + (prior[i] >> 1));
        // The sum is made in int, so 200 + 100 halves to 150 without wrapping first.
        for (size_t i = s; i < length; ++i)
            out[i] = static_cast<uint8_t>(in[i] + ((out[i - s] + prior[i]) >> 1));
        return;
    case Paeth:
        // With left and upper-left both zero, Paeth always predicts the byte above.
        for (size_t i = 0; i < head; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        for (size_t i = s; i < length; ++i)
            out[i] = static_cast<uint8_t>(in[i] + paeth(out[i - s], prior[i], prior[i - s]));
        return;
    default:
        std::memcpy(out, in, length);
        return;
    }
}

} // namespace

void unfilterRow(uint8_t type, const uint8_t* filtered, uint8_t* out, const uint8_t* prior, size_t length,
                 size_t step)
{
    switch (step) {
    case 1:
        return unfilter<1>(type, filtered, out, prior, length, step);
    case 2:
        return unfilter<2>(type, filtered, out, prior, length, step);
    case 3:
        return unfilter<3>(type, filtered, out, prior, length, step);
    case 4:
        return unfilter<4>(type, filtered, out, prior, length, step);
    case 6:
        return unfilter<6>(type, filtered, out, prior, length, step);
    case 8:
        return unfilter<8>(type, filtered, out, prior, length, step);
    default:
        return unfilter<0>(type, filtered, out, prior, length, step);
    }
}

void filterRow(uint8_t type, const uint8_t* row, const uint8_t* prior, uint8_t* out, size_t length, size_t step)
{
    for (size_t i = 0; i < length; ++i) {
        // Reads the unfiltered row, so out must not overlap it.
        const int left = i >= step ? row[i - step] : 0;
        const int up = prior ? prior[i] : 0;
        const int upLeft = prior && i >= step ? prior[i - step] : 0;
        int predicted = 0;
        switch (type) {
        case Sub:
            predicted = left;
            break;
        case Up:
            predicted = up;
            break;
        case Average:
            predicted = (left + up) >> 1;
            break;
        case Paeth:
            predicted = paeth(left, up, upLeft);
            break;
        default:
            break;
        }
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

} // namespace pngfilters

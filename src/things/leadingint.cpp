/*
 * Wraps std::stoi and replaces the text of its exceptions; characters after the number are
 * ignored, so "1098abc" gives 1098.
 */
#include "things/leadingint.h"

#include <stdexcept>

int leadingInt(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

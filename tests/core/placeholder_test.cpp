#include <gtest/gtest.h>

// Keeps the test executable buildable until the folder's first tests land.
TEST(CorePlaceholder, Builds) { SUCCEED(); }

#include "stdext/exception.h"

// Anchors the vtables of the exception family in one translation unit.

#include "kzml/kzmltable.h"

#include "kzml/kzmlarena.h"

namespace kzml {

NodeTable::NodeTable() : arena(new NodeArena) {}

NodeTable::~NodeTable()
{
    // The nodes made from the records hold the arena too.
    arena->release();
}

} // namespace kzml

#pragma once

#include <memory>
#include <vector>

class AttachableObject;
class AttachedEffect;
class Thing;
class Item;
class Container;
class Tile;

using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using ThingPtr = std::shared_ptr<Thing>;
using ItemPtr = std::shared_ptr<Item>;
using ContainerPtr = std::shared_ptr<Container>;
using TilePtr = std::shared_ptr<Tile>;

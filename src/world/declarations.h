/*
 * Names the world's classes and their shared pointers without defining them, so that headers can
 * refer to each other's classes without an include cycle. A pointer alias may be declared, stored
 * and passed while its class is incomplete; creating the object or calling its members needs the
 * class's own header. Map is the one class here without an alias.
 */
#pragma once

#include <memory>
#include <vector>

class AttachableObject;
class AttachedEffect;
class Thing;
class Item;
class Container;
class Tile;
class Creature;
class Player;
class Monster;
class Npc;
class LocalPlayer;
class Effect;
class Missile;
class Paperdoll;
class Map;
class StaticText;
class AnimatedText;

using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using ThingPtr = std::shared_ptr<Thing>;
using ItemPtr = std::shared_ptr<Item>;
using ContainerPtr = std::shared_ptr<Container>;
using TilePtr = std::shared_ptr<Tile>;
using CreaturePtr = std::shared_ptr<Creature>;
using PlayerPtr = std::shared_ptr<Player>;
using MonsterPtr = std::shared_ptr<Monster>;
using NpcPtr = std::shared_ptr<Npc>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using EffectPtr = std::shared_ptr<Effect>;
using MissilePtr = std::shared_ptr<Missile>;
using PaperdollPtr = std::shared_ptr<Paperdoll>;
using StaticTextPtr = std::shared_ptr<StaticText>;
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;

using CreatureList = std::vector<CreaturePtr>;

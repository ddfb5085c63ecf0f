#pragma once

#include <cstddef>
#include <cstdint>

namespace Kvn {
// A skill the server reports, 0 to SkillCount - 1.
enum Skill : uint8_t
{
};
constexpr size_t SkillCount = 17;

// A slot of the player's inventory, 0 to InventorySlotCount - 1.
enum InventorySlot : uint8_t
{
};
constexpr size_t InventorySlotCount = 16;

// A kind of balance the server reports; kinds 0 and 1 together are the
// player's money.
enum ResourceTypes_t : uint8_t
{
};
} // namespace Kvn

// Light-update packets, applied to a loaded column on the game thread.
#pragma once

#include <cstdint>
#include <span>

#include "base/error.h"
#include "world/world.h"

// Reads chunk x and z (VarInts) and the light data into that column, copying it first
// while a mesh job holds it; a column that is not loaded ignores the body. On success
// the column alone is queued for meshing; on an error the arrays replaced before it stay.
Result<void> world_apply_light_update(World& world, std::span<const uint8_t> body);

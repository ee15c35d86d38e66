// Which faces of a section open space joins: the visibility thread walks from section
// to section only through faces joined this way (bit 6i + j, face order -X, +X, -Y,
// +Y, -Z, +Z).
#pragma once

#include <array>
#include <cstdint>

#include "render/chunk_geometry.h"
#include "render/mesh_scratch.h"

// Over the 4096 interior cells as the mesher left them in the scratch (its rows of
// opaque cubes, made with the render classes); a cell is open unless it is an opaque
// cube. The fill walks runs of open cells along x rather than single cells.
SectionConnectivity section_connectivity_fill(const MeshScratch& scratch);

// The same over 4096 classes indexed (y << 8) | (z << 4) | x.
SectionConnectivity section_connectivity_of(const std::array<uint8_t, 4096>& classes);

// One mesh job into one ChunkMesh: every section of the column that needs it is
// meshed (empty sections and opaque ones walled in on all six sides are skipped), its
// connectivity flood-filled, and its lists appended to the column's word lists.
//
// The job's side columns are the world's west, east, north and south: -X, +X, -Z and
// +Z; its diagonals north_west (-X -Z), north_east (+X -Z), south_west (-X +Z) and
// south_east (+X +Z).
#pragma once

#include "gamedata/block_state_table.h"
#include "render/chunk_geometry.h"
#include "render/mesh_scratch.h"
#include "world/world.h"

// With the smooth lighting the job carries.
ChunkMesh mesh_column(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table);

// The same with the smooth-lighting switch given.
ChunkMesh mesh_column_with(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table,
                           bool smooth_light);

// Only the sections first..end-1 (indices into the column) meshed, the others still
// read as their neighbours; what a single section costs can be measured this way.
ChunkMesh mesh_column_sections(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table,
                               bool smooth_light, size_t first, size_t end);

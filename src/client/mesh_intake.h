// Taking finished chunk meshes into the world renderer once per frame, bounded by
// time, so a burst of meshes after a join or a teleport spreads over several frames
// instead of stalling one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

struct ChunkMesh;
class ChunkMeshSink;

inline constexpr uint64_t kMeshUploadBudgetNanos = 2'000'000;

// One finished mesh without waiting, or nothing when none is ready.
using MeshResultSource = std::function<std::optional<ChunkMesh>()>;

// Uploads meshes until the source is empty or more than the budget has passed since
// the start; the budget is looked at only after an upload, so a frame that finds a
// mesh always uploads one. Returns how many were uploaded.
uint32_t mesh_intake_step(const MeshResultSource& source, ChunkMeshSink& sink,
                          const std::function<uint64_t()>& now_nanos);

/*
 * Passes finished chunk meshes to the sink one at a time until none is ready or the time budget is
 * spent.
 */
#include "client/mesh_intake.h"
#include "render/chunk_mesh_sink.h"

#include <utility>

uint32_t mesh_intake_step(const MeshResultSource& source, ChunkMeshSink& sink,
                          const std::function<uint64_t()>& now_nanos) {
    if (!source) return 0;
    const uint64_t start = now_nanos();
    uint32_t uploaded = 0;
    while (std::optional<ChunkMesh> mesh = source()) {
        const int32_t x = mesh->chunk_x;
        const int32_t z = mesh->chunk_z;
        sink.upload_chunk(x, z, std::move(*mesh));
        ++uploaded;
        const uint64_t now = now_nanos();
        // The first test keeps the unsigned difference from wrapping when the clock reads earlier
        // than start.
        if (now > start && now - start > kMeshUploadBudgetNanos) break;
    }
    return uploaded;
}

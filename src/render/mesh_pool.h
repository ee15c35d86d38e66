// The mesh worker pool: N threads that take MeshJobs from the world's job channel
// (one shared receiver behind one mutex, held only while waiting for and taking a
// job), mesh the column and send the ChunkMesh back on an unbounded result channel.
//
// The world keeps the job sender (World::mesh_jobs); the result receiver lives in a
// MeshResults record that the game keeps beside the world, since the world layer
// cannot know the mesh type of the render layer. Dropping the world closes the job
// channel: idle workers end; a worker still meshing ends when its result cannot be
// sent, that is once the MeshResults is gone too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "base/channel.h"
#include "gamedata/block_state_table.h"
#include "render/chunk_geometry.h"
#include "render/mesh_scratch.h"
#include "world/world.h"

// The job receiver all workers share.
struct MeshJobQueue {
    std::mutex mutex;
    ChannelReceiver<MeshJob> receiver;
};

// How many workers still run, for whoever must know they have ended.
struct MeshWorkerCount {
    std::mutex mutex;
    std::condition_variable changed;
    size_t running = 0;
};

struct MeshResults {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    MeshResults() noexcept;
    MeshResults(MeshResults&&) noexcept;
    MeshResults& operator=(MeshResults&&) noexcept;
    ~MeshResults();

    ChannelReceiver<ChunkMesh> receiver;
    std::shared_ptr<MeshWorkerCount> workers;
};

struct MeshPool {
    ChannelSender<MeshJob> jobs;  // for world_new
    MeshResults results;
};

// Starts max(threads, 1) workers, each with its own scratch, sharing the table.
MeshPool mesh_pool_start(size_t threads, std::shared_ptr<const BlockStateTable> table);

// The body of one worker thread.
void mesh_worker_main(std::shared_ptr<MeshJobQueue> jobs, ChannelSender<ChunkMesh> results,
                      std::shared_ptr<const BlockStateTable> table);

// The next finished mesh the world still waits for, without blocking; stale results
// (a newer job was sent) and those of unloaded columns are dropped on the way.
std::optional<ChunkMesh> mesh_results_drain(const World& world, MeshResults& results);

// Waits until every worker has ended (after the world and its job sender are gone).
void mesh_workers_wait_ended(const MeshResults& results);

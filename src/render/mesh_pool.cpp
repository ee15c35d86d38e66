/*
 * Runs the mesh workers and hands back what they finish. mesh_pool_start links two channels with
 * detached threads; each loops in mesh_worker_main from job to mesh until a channel closes, then
 * worker_thread lowers the shared count that mesh_workers_wait_ended watches.
 */
#include "render/mesh_pool.h"

#include <algorithm>
#include <thread>

#include "render/mesh_column.h"

namespace {

void worker_thread(std::shared_ptr<MeshJobQueue> jobs, ChannelSender<ChunkMesh> results,
                   std::shared_ptr<const BlockStateTable> table, std::shared_ptr<MeshWorkerCount> count) {
    // The handles are moved in, so this worker has let go of the queue and the table before the
    // count falls.
    mesh_worker_main(std::move(jobs), std::move(results), std::move(table));
    {
        std::lock_guard lock(count->mutex);
        --count->running;
    }
    count->changed.notify_all();
}

}  // namespace

void mesh_worker_main(std::shared_ptr<MeshJobQueue> jobs, ChannelSender<ChunkMesh> results,
                      std::shared_ptr<const BlockStateTable> table) {
    const std::unique_ptr<MeshScratch> scratch = mesh_scratch_new();
    while (true) {
        std::optional<MeshJob> job;
        {
            std::lock_guard lock(jobs->mutex);
            job = jobs->receiver.receive();
        }
        // No job means the channel has closed, which ends the worker.
        if (!job) return;
        ChunkMesh mesh = mesh_column(*job, *scratch, *table);
        job.reset();  // the columns go back to the world before the result does
        if (!results.send(std::move(mesh))) return;
    }
}

MeshResults::MeshResults() noexcept = default;
MeshResults::MeshResults(MeshResults&&) noexcept = default;
MeshResults& MeshResults::operator=(MeshResults&&) noexcept = default;
MeshResults::~MeshResults() = default;

MeshPool mesh_pool_start(size_t threads, std::shared_ptr<const BlockStateTable> table) {
    auto [job_sender, job_receiver] = channel_new<MeshJob>();
    auto [result_sender, result_receiver] = channel_new<ChunkMesh>();
    auto queue = std::make_shared<MeshJobQueue>();
    queue->receiver = std::move(job_receiver);
    auto count = std::make_shared<MeshWorkerCount>();
    const size_t workers = std::max<size_t>(threads, 1);
    // Set before the first thread starts: a worker ending early would otherwise take the unsigned
    // count below 0.
    count->running = workers;
    for (size_t i = 0; i < workers; ++i)
        std::thread(worker_thread, queue, result_sender, table, count).detach();
    MeshPool pool;
    pool.jobs = std::move(job_sender);
    pool.results.receiver = std::move(result_receiver);
    pool.results.workers = std::move(count);
    return pool;
}

std::optional<ChunkMesh> mesh_results_drain(const World& world, MeshResults& results) {
    while (true) {
        std::optional<ChunkMesh> mesh = results.receiver.poll();
        if (!mesh) return std::nullopt;
        // A result counts only if its column is still listed with the same generation: with 5
        // listed, a mesh of generation 4 is dropped and the next one polled.
        const auto found = world.mesh_generations.find(ChunkPos{mesh->chunk_x, mesh->chunk_z});
        if (found != world.mesh_generations.end() && found->second == mesh->generation) return mesh;
    }
}

void mesh_workers_wait_ended(const MeshResults& results) {
    // A record without a pool has nothing to wait for.
    if (!results.workers) return;
    std::unique_lock lock(results.workers->mutex);
    // The condition is checked under the lock, so a worker that ended before this call is not
    // missed.
    results.workers->changed.wait(lock, [&] { return results.workers->running == 0; });
}

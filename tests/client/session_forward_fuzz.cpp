// The game handler over random sequences of session events, with the game thread's
// side applying every message to a world as it arrives: whatever the order of
// dimensions, chunks, light, block changes and unloads, nothing crashes, failed chunks
// are counted, and the game channel may close at any point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "support/fuzz_agree.h"
#include "client/session_forward.h"
#include "world/light_update.h"
#include "world/world.h"

namespace {

// A cursor over the fuzz bytes. Every read shortens `rest`, so the main loop, which reads at least
// one byte per round, comes to an end.
struct ForwardInput {
    std::span<const uint8_t> rest;

    // Zero once the input is used up, so an event cut off halfway still gets all its fields.
    uint8_t byte() {
        if (rest.empty()) return 0;
        const uint8_t b = rest[0];
        rest = rest.subspan(1);
        return b;
    }
    // The byte taken as signed, -128..127: 0xfc gives -4.
    int32_t small() { return static_cast<int8_t>(byte()); }
    std::vector<uint8_t> bytes() {
        const size_t n = std::min<size_t>(byte() * 16u + byte(), rest.size());
        std::vector<uint8_t> out(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
        rest = rest.subspan(n);
        return out;
    }
};

// The game thread's part. The chunk is moved out of its message; kinds without a branch here are
// dropped.
void apply(World& world, GameMessage message) {
    if (auto* loaded = message.get<GameMessage::ChunkLoaded>()) {
        world_insert_chunk(world, std::move(loaded->chunk));
    } else if (auto* unloaded = message.get<GameMessage::ChunkUnloaded>()) {
        world_remove_chunk(world, unloaded->chunk_x, unloaded->chunk_z);
    } else if (auto* changed = message.get<GameMessage::BlocksChanged>()) {
        world_set_blocks(world, changed->changes);
    } else if (auto* light = message.get<GameMessage::LightUpdate>()) {
        (void)world_apply_light_update(world, light->body);
    } else if (auto* joined = message.get<GameMessage::WorldJoined>()) {
        // Cleared before the dimension changes, so chunks of the old height are not kept under the
        // new one.
        world_clear(world);
        world.dimension = joined->dimension;
    }
}

}  // namespace

int session_forward_fuzz_one_input(const uint8_t* data, size_t size) {
    auto [sender, receiver] = channel_new<GameMessage>();
    // Starts without a dimension and without failures; what it dumps of an unreadable chunk goes
    // to /dev/null.
    GameEventHandler handler{sender, std::nullopt, 0, "/dev/null", {}, {}};
    auto [jobs, job_receiver] = channel_new<MeshJob>();
    World world = world_new(std::make_shared<BlockStateTable>(block_table_fallback()), jobs);
    ForwardInput in{std::span(data, size)};
    // Upper bound for the handler's failure count, checked at the end.
    uint32_t chunk_events = 0;
    while (!in.rest.empty()) {
        switch (in.byte() % 12) {
            case 0: game_on_session_event(handler, SessionEvent::LoggedIn{Uuid{}, "Steve"}); break;
            case 1: {
                // Bytes 0x01, 0xfc, 0x18 give a known type from -4 * 16 = -64, 24 * 16 = 384 high.
                // A height of 0 is possible too.
                const bool known = in.byte() & 1;
                const int32_t min_y = in.small() * 16;
                const int32_t height = in.byte() * 16;
                game_on_session_event(handler, SessionEvent::Dimension{in.small(), DimensionType{known, min_y, height}, 0, {}});
                break;
            }
            case 2:
            case 3:
                ++chunk_events;
                game_on_session_event(handler, SessionEvent::ChunkData{in.bytes()});
                break;
            case 4: game_on_session_event(handler, SessionEvent::LightData{in.bytes()}); break;
            case 5: {
                std::vector<BlockChange> changes;
                for (uint8_t n = in.byte() % 8; n > 0; --n)
                    changes.push_back({in.small(), in.small() * 4, in.small(), in.small() * 1000});
                game_on_session_event(handler, SessionEvent::BlockChanges{std::move(changes)});
                break;
            }
            // Division rounds towards zero: coordinates -8..7, with -15..15 all giving 0.
            case 6: game_on_session_event(handler, SessionEvent::ChunkUnload{in.small() / 16, in.small() / 16}); break;
            case 7: game_on_session_event(handler, SessionEvent::Chat{"hallo"}); break;
            case 8: game_on_session_event(handler, SessionEvent::ChunkBatchDone{in.byte()}); break;
            case 9: game_on_session_event(handler, SessionEvent::Health{1, 2, 3}); break;
            // Messages pile up until this case comes by, so the world gets them in batches of
            // varying length.
            case 10:
                while (auto message = receiver.poll()) apply(world, std::move(*message));
                break;
            default:
                // The events after this go to a handler whose channel is closed.
                if (in.byte() == 0xff) receiver.close();
                break;
        }
    }
    while (auto message = receiver.poll()) apply(world, std::move(*message));
    // No mesher runs here; the jobs are only taken off the queue.
    while (job_receiver.poll()) {
    }
    // One chunk event can fail at most once. With the channel closed fewer may be counted, hence
    // no equality.
    agree(handler.chunk_failures <= chunk_events);
    return 0;
}

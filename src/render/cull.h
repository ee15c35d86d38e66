// Cave culling: which chunk sections the camera can see through open space. A thread
// of its own keeps every uploaded column's section connectivity and answers each
// query of the world pass with a flood fill over a grid of sections around the
// camera. The game thread and the thread share nothing but two channels; a query's
// arrays travel with it and come back in its answer, so they are reused, never shared.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/channel.h"
#include "render/chunk_geometry.h"
#include "render/chunk_key.h"

inline constexpr uint8_t kCullEntryAny = 6;
// Bounds that keep a query's grid small whatever it is sent: the render distance
// option never asks for more than 34 columns of radius, and no dimension is more
// than 4064 blocks (254 sections) tall. A grid past them is answered all-visible.
inline constexpr int32_t kCullMaxRadius = 64;
inline constexpr int64_t kCullMaxCells = int64_t{1} << 22;

// One answer. The grid covers (2 radius + 1)^2 columns around the camera and every
// section height of any known column; cell (x, y, z) lies at
// (x - origin_x) + size_x * ((z - origin_z) + size_z * (y - origin_y)).
struct CullResult {
    std::vector<uint8_t> visited;  // 1 where the flood reached the section
    std::vector<SectionConnectivity> connectivity;
    std::vector<uint8_t> entry_face;  // the face the flood came in through, kCullEntryAny for none
    std::vector<uint8_t> directions;  // bit f: the path to the cell moved along face f
    std::vector<uint32_t> queue;      // reached cells in the order reached
    int32_t origin_x = 0, origin_y = 0, origin_z = 0;
    int32_t size_x = 0, size_y = 0, size_z = 0;
    uint8_t all_visible = 1;  // no usable grid: every section counts as visible
    // The renderer's count of cleared worlds when the query went out, handed back
    // unchanged, so an answer about a world left since is recognised.
    uint64_t clear_number = 0;
};

// One message to the thread. Column changes and queries travel in one channel, so a
// query's answer reflects every change sent before it.
enum class CullKind : uint8_t {
    Add,     // store `connectivity` from `base_section` up as column (x, z), replacing it
    Remove,  // forget column (x, z)
    Clear,   // forget every column
    Query,   // answer in `result` for the camera in section (x, y, z)
};
struct CullMessage {
    CullKind kind = CullKind::Clear;
    int32_t x = 0, z = 0;
    int32_t base_section = 0;                       // Add
    std::vector<SectionConnectivity> connectivity;  // Add: every section, lowest first
    int32_t y = 0, radius = 0;                      // Query
    uint64_t clear_number = 0;                      // Query
    CullResult result;                              // Query: buffers to reuse
};

struct CullColumn {
    int32_t base_section = 0;
    std::vector<SectionConnectivity> connectivity;
};
using CullColumns = std::unordered_map<ChunkKey, CullColumn, ChunkKeyHash>;

// Fills `result` (keeping its arrays' capacity) with the sections visible from the
// camera's section. All-visible, arrays untouched, when no column is known or the
// camera is below every known section.
void cull_query(const CullColumns& columns, int32_t section_x, int32_t section_y, int32_t section_z,
                int32_t radius, CullResult& result);

// Applies one message; a query gives its answer.
std::optional<CullResult> cull_handle(CullColumns& columns, CullMessage message);

// The thread's loop: handles messages in arrival order until every sender is gone or
// nobody reads the answers any more.
void cull_thread_main(ChannelReceiver<CullMessage> messages, ChannelSender<CullResult> results);

/*
 * Finds the sections that can be reached from the camera's section by walking breadth first
 * through connected faces. cull_thread_main owns the column map and passes messages one by one to
 * cull_handle, so a query sees exactly the changes received before it. cull_query lays a box of
 * cells around the camera, copies the columns' connectivity into it and marks the starting cells,
 * from which flood spreads. The result's buffers arrive with the query and leave with the answer,
 * so their memory can be reused.
 */
#include "render/cull.h"

#include <algorithm>
#include <limits>

namespace {

// Faces are numbered -X, +X, -Y, +Y, -Z, +Z, as in flood's switch. A path that leaves through +X
// (1) enters the next cell by its -X face (0).
constexpr uint8_t kOpposite[6] = {1, 0, 3, 2, 5, 4};

// Bits of the faces that would turn a path back along an axis it already moved on.
uint8_t reversing_faces(uint8_t directions) {
    // Swaps the two bits of each axis: a path that has moved +X (0b10) gives 0b01, which bars -X.
    return uint8_t(((directions << 1) & 0b101010) | ((directions >> 1) & 0b010101));
}

// A cell is marked when it is queued, not when it is walked, so flood queues it at most once. The
// first path to arrive fixes its entry face and directions.
void mark(CullResult& r, size_t cell, uint8_t entry, uint8_t directions) {
    r.visited[cell] = 1;
    r.entry_face[cell] = entry;
    r.directions[cell] = directions;
    r.queue.push_back(static_cast<uint32_t>(cell));
}

void flood(CullResult& r) {
    const size_t sx = size_t(r.size_x), sz = size_t(r.size_z), sy = size_t(r.size_y);
    const size_t layer = sx * sz;
    // Nothing is removed from the queue: the index moves on while mark appends, and the walk ends
    // when it catches up.
    for (size_t walked = 0; walked < r.queue.size(); ++walked) {
        const size_t p = r.queue[walked];
        const uint8_t entry = r.entry_face[p];
        const uint8_t directions = r.directions[p];
        // The connectivity holds six exit bits for each entry face, so entry face 1 reads bits 6
        // to 11. The camera's own cell has no entry face and may be left on all sides.
        uint8_t exits = entry == kCullEntryAny ? 0b111111 : uint8_t((r.connectivity[p] >> (6 * entry)) & 0b111111);
        exits &= uint8_t(~reversing_faces(directions));
        if (exits == 0) continue;
        // Undoes the index x + sx * z + layer * y. In a box 5 cells wide and deep, cell 37 is x 2,
        // z 2, y 1.
        const size_t x = p % sx, z = (p / sx) % sz, y = p / layer;
        for (uint8_t f = 0; f < 6; ++f) {
            if ((exits >> f & 1) == 0) continue;
            size_t next = 0;
            switch (f) {
                // Without the edge tests, a step from x = 0 would land at the far end of another
                // row or before the first cell.
                case 0: if (x == 0) continue; next = p - 1; break;
                case 1: if (x + 1 == sx) continue; next = p + 1; break;
                case 2: if (y == 0) continue; next = p - layer; break;
                case 3: if (y + 1 == sy) continue; next = p + layer; break;
                case 4: if (z == 0) continue; next = p - sx; break;
                default: if (z + 1 == sz) continue; next = p + sx; break;
            }
            if (r.visited[next] != 0) continue;
            mark(r, next, kOpposite[f], uint8_t(directions | (1u << f)));
        }
    }
}

}  // namespace

void cull_query(const CullColumns& columns, int32_t section_x, int32_t section_y, int32_t section_z,
                int32_t radius, CullResult& r) {
    // With no columns these values stay crossed, which makes size_y negative and leads to the
    // all_visible answer below.
    int64_t bottom = std::numeric_limits<int32_t>::max();
    int64_t top = std::numeric_limits<int32_t>::min();
    for (const auto& [key, column] : columns) {
        bottom = std::min<int64_t>(bottom, column.base_section);
        top = std::max<int64_t>(top, int64_t{column.base_section} + int64_t(column.connectivity.size()));
    }
    radius = std::clamp(radius, 0, kCullMaxRadius);
    const int64_t size_y = top - bottom;
    const int64_t side = 2 * int64_t{radius} + 1;
    const int64_t origin_x = int64_t{section_x} - radius, origin_z = int64_t{section_z} - radius;
    // Tested in 64 bits, so the narrowing to int32_t further down cannot change a value.
    const bool outside_i32 = origin_x < std::numeric_limits<int32_t>::min() ||
                             origin_z < std::numeric_limits<int32_t>::min() ||
                             int64_t{section_x} + radius > std::numeric_limits<int32_t>::max() ||
                             int64_t{section_z} + radius > std::numeric_limits<int32_t>::max() ||
                             top > std::numeric_limits<int32_t>::max();
    // No columns, a camera below the lowest section or a box out of bounds: the walk is skipped,
    // and the result's other fields keep whatever they held before.
    if (size_y <= 0 || section_y < bottom || outside_i32 || side * side * size_y > kCullMaxCells) {
        r.all_visible = 1;
        return;
    }
    r.all_visible = 0;
    r.origin_x = int32_t(origin_x);
    r.origin_y = int32_t(bottom);
    r.origin_z = int32_t(origin_z);
    r.size_x = r.size_z = int32_t(side);
    r.size_y = int32_t(size_y);
    const size_t cells = size_t(side * side * size_y);
    r.visited.assign(cells, 0);
    // Cells without column data count as fully open, so paths can pass through them.
    r.connectivity.assign(cells, connectivity_all_joined);
    r.entry_face.assign(cells, kCullEntryAny);
    r.directions.assign(cells, 0);
    r.queue.clear();

    const size_t layer = size_t(side * side);
    for (int64_t dz = 0; dz < side && !columns.empty(); ++dz) {
        for (int64_t dx = 0; dx < side; ++dx) {
            const auto found = columns.find({int32_t(origin_x + dx), int32_t(origin_z + dz)});
            if (found == columns.end()) continue;
            const CullColumn& column = found->second;
            // Only the layers the column covers: the rest stay open.
            const int64_t first = std::max<int64_t>(0, int64_t{column.base_section} - bottom);
            const int64_t end = std::min<int64_t>(size_y, int64_t{column.base_section} - bottom +
                                                              int64_t(column.connectivity.size()));
            for (int64_t l = first; l < end; ++l) {
                // Converts a layer of the box to an index in the column: with bottom -4 and a
                // column based at 0, layer 4 is its entry 0.
                const size_t i = size_t(bottom + l - column.base_section);
                r.connectivity[size_t(dx + side * dz) + layer * size_t(l)] = column.connectivity[i];
            }
        }
    }

    // top is one past the highest section, so a camera exactly at top already counts as above.
    if (section_y < top) {
        // The box starts radius sections before the camera, so the camera is at index radius in
        // both x and z.
        const size_t camera = size_t(radius) + size_t(side) * size_t(radius) + layer * size_t(section_y - bottom);
        mark(r, camera, kCullEntryAny, 0);
    } else {
        // Above every column: the whole top layer looks up into open sky, and paths
        // only go down from it.
        const size_t top_layer = layer * size_t(size_y - 1);
        // Entry face 3 is +Y, and the direction bit for -Y keeps these paths from ever turning
        // upwards.
        for (size_t cell = 0; cell < layer; ++cell) mark(r, top_layer + cell, 3, 1u << 2);
    }
    flood(r);
}

std::optional<CullResult> cull_handle(CullColumns& columns, CullMessage message) {
    switch (message.kind) {
        case CullKind::Add:
            // A column sent again replaces both the base and the connectivity of the old one.
            columns.insert_or_assign(ChunkKey{message.x, message.z},
                                     CullColumn{message.base_section, std::move(message.connectivity)});
            return std::nullopt;
        case CullKind::Remove: columns.erase({message.x, message.z}); return std::nullopt;
        case CullKind::Clear: columns.clear(); return std::nullopt;
        case CullKind::Query: break;
    }
    cull_query(columns, message.x, message.y, message.z, message.radius, message.result);
    message.result.clear_number = message.clear_number;
    // A member is not moved implicitly on return; without std::move the buffers would be copied.
    return std::move(message.result);
}

void cull_thread_main(ChannelReceiver<CullMessage> messages, ChannelSender<CullResult> results) {
    CullColumns columns;
    while (std::optional<CullMessage> message = messages.receive()) {
        std::optional<CullResult> answer = cull_handle(columns, std::move(*message));
        // A failed send ends the thread, just as an empty receive does.
        if (answer.has_value() && !results.send(std::move(*answer))) return;
    }
}

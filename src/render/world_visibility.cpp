/*
 * Trades queries and answers with the culling thread and decides when the next query is due. The
 * result buffers circulate: the shown answer becomes the spare when a newer one arrives, and the
 * spare leaves with the next query to be filled again.
 */
#include "render/world_visibility.h"

#include <cmath>
#include <limits>

namespace {

constexpr uint64_t kQueryInterval = 99'000'000;  // nanoseconds

}  // namespace

// Clamps before the cast, because converting an out-of-range double to int32_t is undefined, and
// leaves room for the added 2. A distance of 100 gives ceil(6.25) = 7, so 9.
int32_t cull_radius(float render_distance) {
    const double columns = std::ceil(double(render_distance) / 16.0);
    if (std::isnan(columns)) return 2;
    constexpr double high = double(std::numeric_limits<int32_t>::max()) - 2;
    constexpr double low = double(std::numeric_limits<int32_t>::min());
    if (columns >= high) return std::numeric_limits<int32_t>::max();
    if (columns <= low) return std::numeric_limits<int32_t>::min() + 2;
    return int32_t(columns) + 2;
}

void world_visibility_exchange(WorldRenderer& r, const std::array<int32_t, 3>& camera_section, uint64_t now_nanos) {
    while (std::optional<CullResult> answer = r.cull_results.poll()) {
        // Even an outdated answer ends the outstanding query, so a new one can go out in this same
        // call.
        r.query_pending = false;
        if (answer->clear_number != r.clear_count) {
            // Computed for a world that has been left since: drawing it would hide the
            // new world's sections until the next answer.
            r.spare_visibility = std::move(*answer);
            continue;
        }
        r.spare_visibility = std::move(r.visibility);
        r.visibility = std::move(*answer);
    }
    if (r.query_pending) return;
    const bool moved = !r.last_query.has_value() || *r.last_query != camera_section;
    // The order test comes first because the subtraction is unsigned: an earlier clock reading
    // would wrap to a huge interval.
    const bool changed =
        r.visibility_dirty && now_nanos >= r.last_query_nanos && now_nanos - r.last_query_nanos > kQueryInterval;
    if (!moved && !changed) return;
    CullMessage query;
    query.kind = CullKind::Query;
    if (r.spare_visibility.has_value()) query.result = std::move(*r.spare_visibility);
    r.spare_visibility.reset();
    query.x = camera_section[0];
    query.y = camera_section[1];
    query.z = camera_section[2];
    query.radius = cull_radius(r.render_distance);
    query.clear_number = r.clear_count;
    if (r.cull_sender.send(std::move(query))) r.query_pending = true;
    r.last_query = camera_section;
    r.visibility_dirty = false;
    r.last_query_nanos = now_nanos;
}

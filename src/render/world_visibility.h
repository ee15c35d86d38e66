// The world pass's side of cave culling: it picks up the visibility thread's answers
// without waiting and keeps at most one query out, sent when the camera enters
// another section, or at most every 100 ms while columns change.
#pragma once

#include <array>
#include <cstdint>

#include "render/world_renderer.h"

// Half the side of the query grid, in columns: the render distance in columns,
// rounded up, plus 2 (2 for a distance that is not a number).
int32_t cull_radius(float render_distance);

// Takes every waiting answer (the newest becomes `visibility`, the one before it the
// spare whose buffers the next query carries), then sends a query when one is due.
void world_visibility_exchange(WorldRenderer& renderer, const std::array<int32_t, 3>& camera_section,
                               uint64_t now_nanos);

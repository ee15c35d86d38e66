// The lines between entities, drawn before the entities themselves: a leash from a
// leashed mob to whatever holds it, and a fishing line from a bobber to the rod of the
// player who cast it. Both are flat, untextured strips of the pass's white texel, so
// their vertex colours alone show.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/entity_pass.h"
#include "render/model_render.h"
#include "world/entity_store.h"

// 24 segments, two ribbons, each quad seen from both sides.
inline constexpr size_t kLeashVertices = 576;
// 16 segments of 12 vertices at most (a segment seen edge-on is left out).
inline constexpr size_t kFishingLineMaxVertices = 192;

// Where a leash meets the leashed mob: a share of its width to the side and of its eye
// height up, by kind.
struct LeashAttachment {
    float side = 0.4f;
    float height = 1.0f;
};
LeashAttachment leash_attachment(std::string_view type_name);

// The holder's end of a leash, relative to the holder's position.
Vec3 leash_holder_offset(const Entity& holder);

// Appends every leash and fishing line of the store (removed entities take part in
// neither); a line with an end that is not a finite point is left out.
void entity_lines_render(const EntityStore& store, const EntityRenderContext& context, std::vector<EntityVertex>& out);

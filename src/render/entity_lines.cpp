/*
 * Builds the triangles of leashes and fishing lines from the entity store for one frame.
 * entity_lines_render reads the time once, walks the entities, looks up the one at the other end
 * and passes the pair to leash_render or fishing_line_render. Both work in positions relative to
 * the frame's origin, give up on a pair with an absent or non-finite end, and append to the
 * caller's vertex list. A leash is a straight pair of ribbons of fixed width, lit from both ends;
 * a fishing line is a curved black strip, unlit, turned towards the eye and widened with distance.
 */
#include "render/entity_lines.h"

#include <algorithm>
#include <cmath>

#include "world/float_cast.h"

namespace {

constexpr float kLineRadians = 0.017453292f;
// The centre of the first texel of a layer: layer 0 is all white.
constexpr float kWhiteTexel = 0.001953125f;
constexpr float kLeashWidth = 0.025f;
constexpr uint32_t kFishingLineColour = 0xFF000000u;

bool line_point_finite(const Vec3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

void line_vertex(std::vector<EntityVertex>& out, const Vec3& p, uint32_t colour) {
    out.push_back(EntityVertex{p, kWhiteTexel, kWhiteTexel, 0.0f, colour});
}

bool holder_crouching(const Entity& entity) { return entity_data_get_int(entity, 6) == 5; }

// The light at an origin-relative point, sampled at its world block.
std::array<float, 3> line_light(const EntityRenderContext& context, float x, float y, float z) {
    if (!context.light_at) return {1, 1, 1};
    // The relative value is floored first and the origin added in double, so a large origin does
    // not blur the block. With an origin of 100, 2.7 gives block 102 and -0.3 gives 99.
    const auto world = [&context](float value, size_t axis) {
        return float_to_i32_saturating(double(floor_to_i32_saturating(value)) + double(context.origin[axis]));
    };
    return context.light_at(world(x, 0), world(y, 1), world(z, 2));
}

// Packs the shaded rope colour, first channel in the lowest byte, top byte full. Factor 1 in full
// light gives 127, 102 and 76, so 0xFF4C667F. NaN is replaced before the cast, because clamp lets
// it through and converting it to an integer is undefined.
uint32_t leash_colour(float factor, const std::array<float, 3>& light) {
    static constexpr std::array<float, 3> kRope{0.5f, 0.4f, 0.3f};
    uint32_t packed = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        const float value = factor * kRope[i] * light[i] * 255.0f;
        packed |= uint32_t(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f)) << (8 * i);
    }
    return packed;
}

void leash_render(const EntityStore& store, const EntityRenderContext& context, const Entity& mob,
                  const Entity& holder, EntityTime now, std::vector<EntityVertex>& out) {
    const std::optional<Vec3> mob_at = entity_draw_position(store, mob, context.origin, now);
    const std::optional<Vec3> holder_at = entity_draw_position(store, holder, context.origin, now);
    if (!mob_at || !holder_at) return;
    const Vec3 P = *mob_at;
    // Only the mob's horizontal distance counts; height and the holder's distance do not. A NaN
    // position passes this comparison and is caught by the finite test below.
    if (P[0] * P[0] + P[2] * P[2] > kEntityDrawDistanceSquared) return;
    const float phi = -mob.body_yaw * kLineRadians;
    const LeashAttachment at = leash_attachment(mob.type_name);
    const float eye = entity_eye_height(mob);
    // The side share moves the point along the body's heading: towards +z at yaw 0, towards -x at
    // yaw 90. With a side of 0.4, a mob 0.9 wide gets 0.36 blocks.
    const Vec3 A{P[0] + at.side * mob.width * std::sin(phi), P[1] + at.height * eye,
                 P[2] + at.side * mob.width * std::cos(phi)};
    const Vec3 offset = leash_holder_offset(holder);
    const Vec3 H{(*holder_at)[0] + offset[0], (*holder_at)[1] + offset[1], (*holder_at)[2] + offset[2]};
    if (!line_point_finite(A) || !line_point_finite(H)) return;

    const std::array<float, 3> LA = line_light(context, P[0], P[1] + eye, P[2]);
    const std::array<float, 3> LH = line_light(context, H[0], H[1], H[2]);
    const Vec3 d{H[0] - A[0], H[1] - A[1], H[2] - A[2]};
    // Scales the horizontal part of the leash to the half width. The lower bound avoids dividing
    // by zero when the holder is straight above or below; the ribbons then lose their horizontal
    // width.
    const float k = kLeashWidth / std::max(std::sqrt(d[0] * d[0] + d[2] * d[2]), 0.0001f);
    const float px = d[0] * k, pz = d[2] * k;
    out.reserve(out.size() + kLeashVertices);
    // The two ribbons slope opposite ways across the same 0.05 by 0.05 section, one with edge a on
    // top and one with edge b, so they cross like an X. The parity puts their dark bands out of
    // step.
    for (const auto& [w, parity] : {std::pair{0.05f, 0}, std::pair{0.0f, 1}}) {
        Vec3 prev_a{}, prev_b{};
        uint32_t prev_colour = 0;
        for (int i = 0; i <= 24; ++i) {
            const float t = float(i) / 24.0f;
            const Vec3 Q{A[0] + t * d[0], A[1] + t * d[1], A[2] + t * d[2]};
            const Vec3 a{Q[0] - pz, Q[1] + w, Q[2] + px};
            const Vec3 b{Q[0] + pz, Q[1] + 0.05f - w, Q[2] - px};
            std::array<float, 3> light{};
            for (size_t c = 0; c < 3; ++c) light[c] = LA[c] + (LH[c] - LA[c]) * t;
            const uint32_t colour = leash_colour(i % 2 == parity ? 0.7f : 1.0f, light);
            // The first step only sets the previous edge, so 25 steps give 24 segments of 12
            // vertices, 576 over both ribbons.
            if (i > 0) {
                // Both windings, so the strip shows from either side.
                line_vertex(out, prev_a, prev_colour), line_vertex(out, prev_b, prev_colour), line_vertex(out, a, colour);
                line_vertex(out, prev_b, prev_colour), line_vertex(out, b, colour), line_vertex(out, a, colour);
                line_vertex(out, prev_a, prev_colour), line_vertex(out, a, colour), line_vertex(out, prev_b, prev_colour);
                line_vertex(out, prev_b, prev_colour), line_vertex(out, a, colour), line_vertex(out, b, colour);
            }
            prev_a = a, prev_b = b, prev_colour = colour;
        }
    }
}

// Where the line leaves the rod: near the screen's lower corner on the rod's side in
// first person, else beside the owner's shoulder.
Vec3 fishing_line_start(const EntityStore& store, const EntityRenderContext& context, const Entity& owner,
                        const Vec3& owner_at, float hand) {
    // The player's own body is not drawn here, so the start is fixed to the view. The offsets are
    // set at a depth of 0.05: a tenth of the half-height below the centre and 0.525 of the
    // half-width to the side that `hand` picks.
    if (store.local_player_id && owner.id == *store.local_player_id && !context.show_local_player) {
        const float y = context.camera_yaw * kLineRadians, p = context.camera_pitch * kLineRadians;
        const float q = std::tan(context.fov * kLineRadians * 0.5f);
        const Vec3 F{-std::sin(y) * std::cos(p) * 0.05f, -std::sin(p) * 0.05f, std::cos(y) * std::cos(p) * 0.05f};
        const Vec3 U{-std::sin(y) * std::sin(p), std::cos(p), std::cos(y) * std::sin(p)};
        const Vec3 R{std::cos(y), 0, std::sin(y)};
        const float up = q * 0.05f * 0.1f, side = hand * 0.525f * context.aspect * q * 0.05f;
        // Multiplying the whole offset slides the point along its ray from the eye, so its place
        // on the screen stays and only its depth grows. A field of view of 70 puts it about 0.69
        // blocks ahead.
        const float reach = 960.0f / context.fov;
        Vec3 S{};
        for (size_t i = 0; i < 3; ++i) S[i] = context.eye[i] + (F[i] - U[i] * up - R[i] * side) * reach;
        return S;
    }
    // The offset turns with the body: at yaw 0 it is 0.8 towards +z and 0.35 towards -x for hand
    // 1, or towards +x for hand -1.
    const float beta = owner.body_yaw * kLineRadians, s = std::sin(beta), c = std::cos(beta);
    const float drop = holder_crouching(owner) ? 0.1875f : 0.0f;
    return {owner_at[0] - c * hand * 0.35f - s * 0.8f, owner_at[1] + entity_eye_height(owner) - 0.45f - drop,
            owner_at[2] - s * hand * 0.35f + c * 0.8f};
}

Vec3 line_cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float line_length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void fishing_line_render(const EntityStore& store, const EntityRenderContext& context, const Entity& bobber,
                         const Entity& owner, EntityTime now, std::vector<EntityVertex>& out) {
    const std::optional<Vec3> bobber_at = entity_draw_position(store, bobber, context.origin, now);
    const std::optional<Vec3> owner_at = entity_draw_position(store, owner, context.origin, now);
    if (!bobber_at || !owner_at) return;
    const Vec3 B{(*bobber_at)[0], (*bobber_at)[1] + 0.25f, (*bobber_at)[2]};
    const ItemStack& main_hand = owner.equipment[0];
    // With no name lookup, or another item in the main hand, the rod is taken to be on the other
    // side.
    const bool rod_in_main = !main_hand.empty && context.item_name && context.item_name(main_hand.item_id) == "fishing_rod";
    const Vec3 S = fishing_line_start(store, context, owner, *owner_at, rod_in_main ? 1.0f : -1.0f);
    if (!line_point_finite(S) || !line_point_finite(B)) return;

    std::array<Vec3, 17> points{};
    // Height follows (t² + t) / 2 while x and z run evenly, which bends the line yet meets both
    // ends exactly. For a bobber 4 blocks lower, the midpoint has dropped 1.5 blocks, not 2.
    for (size_t k = 0; k <= 16; ++k) {
        const float t = float(k) / 16.0f;
        points[k] = {S[0] + (B[0] - S[0]) * t, S[1] + (B[1] - S[1]) * (t * t + t) * 0.5f, S[2] + (B[2] - S[2]) * t};
    }
    out.reserve(out.size() + kFishingLineMaxVertices);
    for (size_t k = 1; k <= 16; ++k) {
        const Vec3& a = points[k - 1];
        const Vec3& b = points[k];
        const Vec3 m{(a[0] + b[0]) * 0.5f - context.eye[0], (a[1] + b[1]) * 0.5f - context.eye[1],
                     (a[2] + b[2]) * 0.5f - context.eye[2]};
        // The cross product is perpendicular to both the segment and the line of sight, so the
        // strip is widened across the view. The negated comparison below also skips a NaN length.
        const Vec3 n = line_cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, m);
        const float n_length = line_length(n);
        // A segment seen end-on has no sideways direction to widen it by.
        if (!(n_length >= 1e-6f) || !std::isfinite(n_length)) continue;
        // Half width grows with distance to keep the line visible: 0.012 blocks at 10 blocks away,
        // and never under 0.004, which applies nearer than about 3.3 blocks.
        const float w = std::max(line_length(m) * 0.0012f, 0.004f) / n_length;
        const Vec3 s{n[0] * w, n[1] * w, n[2] * w};
        const Vec3 c0{a[0] - s[0], a[1] - s[1], a[2] - s[2]}, c1{a[0] + s[0], a[1] + s[1], a[2] + s[2]};
        const Vec3 c2{b[0] + s[0], b[1] + s[1], b[2] + s[2]}, c3{b[0] - s[0], b[1] - s[1], b[2] - s[2]};
        for (const Vec3* v : {&c0, &c1, &c2, &c0, &c2, &c3, &c0, &c2, &c1, &c0, &c3, &c2})
            line_vertex(out, *v, kFishingLineColour);
    }
}

}  // namespace

// Matches the type name exactly, without a namespace. A kind not in the table gets the struct's
// defaults, 0.4 of its width and its full eye height.
LeashAttachment leash_attachment(std::string_view type_name) {
    static constexpr std::array<std::pair<std::string_view, LeashAttachment>, 15> kAttachments{{
        {"bee", {0.2f, 0.5f}},          {"fox", {0.4f, 0.55f}},          {"pig", {0.4f, 0.6f}},
        {"wolf", {0.4f, 0.6f}},         {"rabbit", {0.4f, 0.6f}},        {"strider", {0.4f, 0.6f}},
        {"allay", {0.1f, 0.6f}},        {"ocelot", {0.4f, 0.5f}},        {"parrot", {0.4f, 0.5f}},
        {"llama", {0.5f, 0.75f}},       {"trader_llama", {0.5f, 0.75f}}, {"snow_golem", {0.4f, 0.75f}},
        {"iron_golem", {0.4f, 0.875f}}, {"happy_ghast", {0.0f, 0.0f}},   {"copper_golem", {0.0f, 0.75f}},
    }};
    for (const auto& [name, attachment] : kAttachments)
        if (name == type_name) return attachment;
    return LeashAttachment{};
}

// A player's offset turns with the body: at yaw 0 it is (-0.22, 0.8, 0.07) standing and (-0.22,
// 0.5, -0.2) crouching. Other holders have no horizontal offset, so their yaw does not matter.
Vec3 leash_holder_offset(const Entity& holder) {
    if (holder.type_name == "leash_knot") return {0, 0.2f, 0};
    if (holder.type_name != "player") return {0, entity_eye_height(holder) * 0.7f, 0};
    const float psi = -holder.body_yaw * kLineRadians, s = std::sin(psi), c = std::cos(psi);
    if (holder_crouching(holder)) return {-0.2f * s - 0.22f * c, 0.5f, 0.22f * s - 0.2f * c};
    return {0.07f * s - 0.22f * c, 0.8f, 0.22f * s + 0.07f * c};
}

void entity_lines_render(const EntityStore& store, const EntityRenderContext& context, std::vector<EntityVertex>& out) {
    // One time for the whole walk, so both ends of a line are placed at the same moment.
    const EntityTime now = entity_store_now(store);
    for (const auto& [id, entity] : store.entities) {
        if (entity.leash_holder) {
            const auto holder = store.entities.find(*entity.leash_holder);
            if (holder != store.entities.end()) leash_render(store, context, entity, holder->second, now, out);
        }
        // For a bobber, spawn_data is the id of its owner. An owner missing from the store, or one
        // that is not a player, gives no line.
        if (entity.type_name == "fishing_bobber") {
            const auto owner = store.entities.find(entity.spawn_data);
            if (owner != store.entities.end() && owner->second.type_name == "player")
                fishing_line_render(store, context, entity, owner->second, now, out);
        }
    }
}

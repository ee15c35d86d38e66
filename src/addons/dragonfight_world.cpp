/*
 * Turns the fight's state into a flat list of coloured triangle vertices for one frame: crystal
 * beams, glows, shockwave rings, death rays and the respawn column. dragonfight_build_effects
 * makes one camera and hands it to the builders, which append to the same vector, each vertex
 * passing through push_vertex. World positions are first made relative to the camera, so the
 * camera sits at the origin of all this geometry, which the beams rely on to face the viewer. The
 * fight itself is only read here.
 */
#include "addons/dragonfight_world.h"

#include <cmath>

#include "render/java_lcg.h"
#include "render/mat4_ops.h"

namespace {

constexpr float kWorldTwoPi = 6.2831855f;
constexpr int kGlowSegments = 20;
constexpr int kRingSegments = 64;
constexpr int kRayDraws = 8;

const DragonColour kBeamOuter{0.78f, 0.45f, 1.0f};
const DragonColour kWhiteViolet{1.0f, 0.92f, 1.0f};

// Vertex layout: x, y, z, r, g, b, alpha. The pointer is taken after the resize, which may move
// the storage.
void push_vertex(std::vector<float>& out, const DragonVec3& p, DragonColour c, float alpha) {
    const size_t at = out.size();
    out.resize(at + kDragonVertexFloats);
    float* v = out.data() + at;
    v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = c.r, v[4] = c.g, v[5] = c.b, v[6] = alpha;
}

DragonVec3 relative(const Vec3d& p, const Vec3d& camera) {
    return dragonfight_relative_axis({p.x, p.y, p.z}, {camera.x, camera.y, camera.z});
}

DragonVec3 offset(const DragonVec3& p, const DragonVec3& d, float k) {
    return {p[0] + d[0] * k, p[1] + d[1] * k, p[2] + d[2] * k};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The ritual's pulse that widens everything while it builds.
float ritual_pulse(const DragonFight& fight, bool addon_on) {
    // At full ritual the factor swings between 1.2 and 2; without a ritual or the addon it stays
    // 1.
    if (!addon_on || !(fight.ritual > 0)) return 1;
    return 1 + fight.ritual * (0.6f + 0.4f * std::sin((6 * fight.ritual + 4) * fight.clock));
}

void crystal_beams(std::vector<float>& out, const DragonFight& fight, const DragonCamera& camera, bool addon_on) {
    const float g = ritual_pulse(fight, addon_on), t = fight.clock;
    for (const DragonFightBeam& beam : fight.beams) {
        // Adding the beam's x to the phase keeps beams at different x from flickering in step; v
        // runs from 0.7 to 1.
        const float v = 0.85f + 0.15f * std::sin(static_cast<float>(beam.from.x) + 19 * t);
        const DragonVec3 from = relative(beam.from, camera.origin), to = relative(beam.to, camera.origin);
        // The wide halo grows with the pulse, but its alpha gain stops at 1.6; the narrow core
        // widens without getting brighter.
        dragonfight_emit_beam(out, from, to, 0.9f * g, kBeamOuter, 0.3f * v * std::min(g, 1.6f));
        dragonfight_emit_beam(out, from, to, 0.22f * g, kWhiteViolet, 0.6f * v);
        if (!addon_on) continue;
        dragonfight_emit_glow(out, camera, from, 1.6f * g, {0.95f, 0.5f, 1.0f}, 0.3f * v);
        dragonfight_emit_glow(out, camera, to, 2 * g, {0.95f, 0.5f, 1.0f}, 0.25f * v);
    }
}

// Draws six angles, a length and a width in a fixed order, so each ray consumes the same share of
// the stream. The last angle adds up to 90 degrees as f grows, which makes the rays turn during
// the death.
Mat4 ray_rotation(JavaLcg& lcg, float f, float& length_draw, float& width_draw) {
    float u[kRayDraws];
    for (float& draw : u) draw = lcg.next_float();
    Mat4 m = mat4_identity();
    mat4_then(m, mat4_rotation_x(360 * u[0]));
    mat4_then(m, mat4_rotation_y(360 * u[1]));
    mat4_then(m, mat4_rotation_z(360 * u[2]));
    mat4_then(m, mat4_rotation_x(360 * u[3]));
    mat4_then(m, mat4_rotation_y(360 * u[4]));
    mat4_then(m, mat4_rotation_z(360 * u[5] + 90 * f));
    length_draw = u[6];
    width_draw = u[7];
    return m;
}

void death_rays(std::vector<float>& out, const DragonFight& fight, const DragonCamera& camera, bool addon_on) {
    const Vec3d raised{fight.position.x, fight.position.y + 2.5, fight.position.z};
    const DragonVec3 anchor = relative(raised, camera.origin);
    const float f = std::clamp(fight.death_progress / 200.0f, 0.0f, 1.0f);
    // The number of rays grows ever faster: 22 at half progress, 60 at the end.
    const int rays = static_cast<int>(std::floor((f * f + f) / 2 * 60));
    // Stays 0 until 80 % of the animation, then climbs to 1: progress 180 gives 0.5. It stretches
    // and widens the rays and fades their centre.
    const float f1 = f > 0.8f ? std::min((f - 0.8f) / 0.2f, 1.0f) : 0.0f;
    const float centre_alpha = (1 - f1) * (addon_on ? 1.0f : 0.85f);
    // The fixed seed repeats the stream each frame, so a ray keeps its own draws and new rays join
    // behind the old ones.
    JavaLcg lcg(432);
    for (int i = 0; i < rays; ++i) {
        float length_draw = 0, width_draw = 0;
        const Mat4 m = ray_rotation(lcg, f, length_draw, width_draw);
        const float length = 20 * length_draw + 5 + 10 * f1;
        const float w = 2 * width_draw + 1 + 2 * f1;
        const DragonVec3 tips[3] = {dragonfight_ray_vertex(anchor, m, {-0.8660254f * w, length, -0.5f * w}),
                                    dragonfight_ray_vertex(anchor, m, {0.8660254f * w, length, -0.5f * w}),
                                    dragonfight_ray_vertex(anchor, m, {0, length, w})};
        // Three side faces start at the anchor, bright there and transparent at the tips; the
        // modulo closes the last face onto the first tip.
        for (int k = 0; k < 3; ++k) {
            push_vertex(out, anchor, {1, 1, 1}, centre_alpha);
            push_vertex(out, tips[k], {1, 0, 1}, 0);
            push_vertex(out, tips[(k + 1) % 3], {1, 0, 1}, 0);
        }
    }
    if (!addon_on) return;
    const float t = fight.clock;
    dragonfight_emit_glow(out, camera, anchor, 14 * f + 4, {1.0f, 0.55f, 1.0f},
                          (1 - 0.7f * f1) * (0.35f + 0.4f * f) * (0.85f + 0.15f * std::sin(18 * t)));
    dragonfight_emit_glow(out, camera, anchor, 4 * f + 1.5f, {1.0f, 0.95f, 1.0f}, (0.4f * f + 0.5f) * (1 - f1));
}

void respawn_beam(std::vector<float>& out, const DragonFight& fight, const DragonCamera& camera) {
    if (!fight.title_card || !fight.title_card->respawned) return;
    const EntityTime started = fight.title_card->started;
    // The comparison guards the unsigned subtraction when the card starts after this frame's
    // instant.
    const float w = fight.frame_now > started ? static_cast<float>(double(fight.frame_now - started) / 1e9) : 0.0f;
    // Full for 0.4 s, then down to 0 at 3 s; at 1.7 s it is 0.5.
    const float d = clamp01(1 - (w - 0.4f) / 2.6f);
    if (!(d > 0)) return;
    const Vec3d& anchor = fight.title_card->anchor;
    const DragonVec3 from = relative(anchor, camera.origin);
    const DragonVec3 to = relative({anchor.x, anchor.y + 120 * std::min(w / 0.35f, 1.0f), anchor.z}, camera.origin);
    dragonfight_emit_beam(out, from, to, 6 * d + 1, {0.8f, 0.45f, 1.0f}, 0.35f * d);
    dragonfight_emit_beam(out, from, to, 1.6f * d + 0.4f, {1.0f, 0.95f, 1.0f}, 0.8f * d);
    dragonfight_emit_glow(out, camera, from, 20 * std::min(w, 1.0f) + 10, {1.0f, 0.7f, 1.0f}, 0.6f * d);
}

void crystal_glows_and_healing(std::vector<float>& out, const DragonFight& fight, const DragonCamera& camera) {
    const float t = fight.clock;
    for (const auto& [id, at] : fight.crystals) {
        // The id shifts each crystal's phase, so they do not bob in unison.
        const float phase = 1.37f * static_cast<float>(id);
        const DragonVec3 c = relative({at.x, at.y + 1.3 + 0.25 * std::sin(1.6f * t + phase), at.z}, camera.origin);
        dragonfight_emit_glow(out, camera, c, 2.3f + 0.35f * std::sin(phase + 3 * t), {0.95f, 0.42f, 1.0f}, 0.3f);
        dragonfight_emit_glow(out, camera, c, 0.9f, {1.0f, 0.85f, 1.0f}, 0.45f);
    }
    if (!fight.healing_crystal) return;
    // The healer is stored by id alone, so its position comes from the crystal map, and an id no
    // longer there draws nothing.
    const auto healer = fight.crystals.find(*fight.healing_crystal);
    if (healer == fight.crystals.end()) return;
    const float g = 0.8f + 0.2f * std::sin(23 * t) * std::cos(7 * t);
    const Vec3d& at = healer->second;
    const DragonVec3 from = relative({at.x, at.y + 1.3, at.z}, camera.origin);
    const DragonVec3 to =
        relative({fight.position.x, fight.position.y + 1.5, fight.position.z}, camera.origin);
    dragonfight_emit_beam(out, from, to, 1.1f, {0.8f, 0.45f, 1.0f}, 0.28f * g);
    dragonfight_emit_beam(out, from, to, 0.3f, {1.0f, 0.9f, 1.0f}, 0.55f * g);
    dragonfight_emit_glow(out, camera, to, 2.5f, {0.9f, 0.5f, 1.0f}, 0.25f * g);
}

DragonVec3 cross(const DragonVec3& a, const DragonVec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

// Yaw 0 looks along +z and positive pitch looks down. At yaw and pitch 0, right is (-1, 0, 0) and
// up is (0, 1, 0).
DragonCamera dragonfight_camera(const Vec3d& origin, float yaw_degrees, float pitch_degrees) {
    const float yaw = yaw_degrees * kWorldTwoPi / 360, pitch = pitch_degrees * kWorldTwoPi / 360;
    const DragonVec3 forward{-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    DragonCamera camera;
    camera.origin = origin;
    camera.right = {-std::cos(yaw), 0, -std::sin(yaw)};
    camera.up = cross(camera.right, forward);
    return camera;
}

// Draws a flat strip turned to the viewer; width is the distance from the centre line to either
// edge, half the whole. Both ends must be camera-relative.
void dragonfight_emit_beam(std::vector<float>& out, const DragonVec3& from, const DragonVec3& to, float width,
                           DragonColour colour, float alpha) {
    const DragonVec3 along{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // With the camera at the origin, from is also the line of sight, so this is perpendicular to
    // both it and the beam.
    const DragonVec3 side = cross(along, from);
    const float length = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    // A beam of no length or one pointing straight at the camera has no side direction, and
    // dividing would give unusable vertices. Non-finite input ends here too.
    if (!(length >= 0.00001f) || !std::isfinite(length)) return;
    const DragonVec3 s{side[0] / length, side[1] / length, side[2] / length};
    for (const float sign : {-1.0f, 1.0f}) {
        const DragonVec3 edge_from = offset(from, s, sign * width), edge_to = offset(to, s, sign * width);
        push_vertex(out, edge_from, colour, 0);
        push_vertex(out, edge_to, colour, 0);
        push_vertex(out, to, colour, alpha);
        push_vertex(out, edge_from, colour, 0);
        push_vertex(out, to, colour, alpha);
        push_vertex(out, from, colour, alpha);
    }
}

void dragonfight_emit_glow(std::vector<float>& out, const DragonCamera& camera, const DragonVec3& centre,
                           float radius, DragonColour colour, float alpha) {
    if (!(radius > 0) || !(alpha > 0.002f)) return;
    for (int i = 0; i < kGlowSegments; ++i) {
        const float a0 = kWorldTwoPi * static_cast<float>(i) / kGlowSegments;
        const float a1 = kWorldTwoPi * static_cast<float>(i + 1) / kGlowSegments;
        push_vertex(out, centre, colour, alpha);
        push_vertex(out, dragonfight_corner_axis(centre, camera.right, camera.up, std::cos(a0), std::sin(a0), radius),
                    colour, 0);
        push_vertex(out, dragonfight_corner_axis(centre, camera.right, camera.up, std::cos(a1), std::sin(a1), radius),
                    colour, 0);
    }
}

void dragonfight_emit_ring(std::vector<float>& out, const DragonVec3& centre, float radius, float thickness,
                           DragonColour colour, float alpha) {
    if (!(alpha > 0.002f)) return;
    // Clamping the inner radius keeps it from passing the centre. A radius of 2 and a thickness of
    // 3.2 give 0, 2 and 3.6, with the full alpha on the middle circle.
    const float radii[3] = {std::max(radius - thickness, 0.0f), radius, radius + thickness / 2};
    const float alphas[3] = {0, alpha, 0};
    // Every point of the ring lies on one of 65 directions at one of three radii: the
    // directions once, the points once, then six corners a band segment.
    DragonVec3 points[3][kRingSegments + 1];
    // Runs to 64 inclusive, repeating the first direction, so i + 1 below needs no wrap.
    for (int i = 0; i <= kRingSegments; ++i) {
        const float a = kWorldTwoPi * static_cast<float>(i) / kRingSegments;
        const float c = std::cos(a), s = std::sin(a);
        for (int k = 0; k < 3; ++k) points[k][i] = {centre[0] + radii[k] * c, centre[1], centre[2] + radii[k] * s};
    }
    out.reserve(out.size() + static_cast<size_t>(kRingSegments) * 12 * kDragonVertexFloats);
    for (int i = 0; i < kRingSegments; ++i) {
        for (int band = 0; band < 2; ++band) {
            const DragonVec3* inner = points[band];
            const DragonVec3* outer = points[band + 1];
            const float al_in = alphas[band], al_out = alphas[band + 1];
            push_vertex(out, inner[i], colour, al_in);
            push_vertex(out, outer[i], colour, al_out);
            push_vertex(out, outer[i + 1], colour, al_out);
            push_vertex(out, inner[i], colour, al_in);
            push_vertex(out, outer[i + 1], colour, al_out);
            push_vertex(out, inner[i + 1], colour, al_in);
        }
    }
}

void dragonfight_emit_shockwave(std::vector<float>& out, const std::vector<DragonFightEffect>& effects,
                                const DragonCamera& camera) {
    for (const DragonFightEffect& effect : effects) {
        const float a = effect.age;
        // Waves added with a negative age wait here until their time comes.
        if (!(a >= 0)) continue;
        const DragonVec3 c =
            relative({effect.position.x, effect.position.y + 0.6, effect.position.z}, camera.origin);
        // The main wave lasts 1.4 of age; the second starts 0.12 later.
        const float u2 = clamp01(a / 1.4f), u1 = clamp01((a - 0.12f) / 1.4f);
        // The exponent below 1 makes the ring leap out and then slow: radius 2 at the start, about
        // 18 halfway, 26 at the end.
        dragonfight_emit_ring(out, c, 24 * std::pow(u2, 0.55f) + 2, 2.6f * (1 - u2) + 0.6f, {0.92f, 0.55f, 1.0f},
                              0.85f * std::pow(1 - u2, 1.6f));
        // Without this test the second ring would show at radius 1 with alpha 0.6 before its
        // start.
        if (u1 > 0)
            dragonfight_emit_ring(out, c, 14 * std::pow(u1, 0.6f) + 1, 1.4f * (1 - u1) + 0.4f, {1.0f, 0.85f, 1.0f},
                                  0.6f * (1 - u1) * (1 - u1));
        const float fade = 1 - u2;
        dragonfight_emit_glow(out, camera, c, 10 * u2 + 3, {1.0f, 0.7f, 1.0f}, 0.9f * fade * fade * fade);
    }
}

// Reads the same seeded stream as death_rays, so entries 8 i to 8 i + 7 are the draws of ray i.
std::vector<float> dragonfight_ray_draws(size_t rays) {
    JavaLcg lcg(432);
    std::vector<float> draws(rays * kRayDraws);
    for (float& draw : draws) draw = lcg.next_float();
    return draws;
}

DragonVec3 dragonfight_ray_vertex(const DragonVec3& anchor, const Mat4& rotation, const DragonVec3& tip) {
    DragonVec3 out{};
    for (size_t k = 0; k < 3; ++k) out[k] = anchor[k] + mat4_transform_row(rotation, tip, k);
    return out;
}

// Appends to out without clearing it. With the addon off, only the crystal beams and the death
// rays remain, both without their glows.
void dragonfight_build_effects(std::vector<float>& out, const DragonFight& fight, const Vec3d& camera_origin,
                               float yaw_degrees, float pitch_degrees, bool addon_on) {
    const DragonCamera camera = dragonfight_camera(camera_origin, yaw_degrees, pitch_degrees);
    crystal_beams(out, fight, camera, addon_on);
    const bool rays = fight.tracked && fight.death_rays;
    if (!addon_on) {
        if (rays) death_rays(out, fight, camera, false);
        return;
    }
    if (fight.ritual > 0) {
        const float r = fight.ritual;
        dragonfight_emit_glow(out, camera, relative({0, 80, 0}, camera.origin), 9 * r + 3, {0.85f, 0.4f, 1.0f},
                              0.25f * r * (0.8f + 0.2f * std::sin(6 * fight.clock)));
    }
    respawn_beam(out, fight, camera);
    if (rays) death_rays(out, fight, camera, true);
    if (fight.tracked) crystal_glows_and_healing(out, fight, camera);
    dragonfight_emit_shockwave(out, fight.effects, camera);
}

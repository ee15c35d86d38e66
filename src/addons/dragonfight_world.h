// The End's light effects as coloured, camera-relative triangles: the end-crystal
// beams and the dying dragon's rays (always), and with the dragon fight addon on the
// glows, the ritual glow over the portal, the respawn beam, the healing beam and the
// shock rings. Seven floats a vertex (x, y, z relative to the camera, r, g, b, a),
// three vertices a triangle.
#pragma once

#include <vector>

#include "addons/dragonfight.h"
#include "addons/dragonfight_vec.h"
#include "foundation/math.h"

inline constexpr size_t kDragonVertexFloats = 7;

struct DragonColour {
    float r = 1, g = 1, b = 1;
};

// The camera's origin and its right and up vectors (right horizontal, up across it
// and the view direction).
struct DragonCamera {
    Vec3d origin;
    DragonVec3 right{};
    DragonVec3 up{};
};

DragonCamera dragonfight_camera(const Vec3d& origin, float yaw_degrees, float pitch_degrees);

// Appends the frame's effects to out.
void dragonfight_build_effects(std::vector<float>& out, const DragonFight& fight, const Vec3d& camera_origin,
                               float yaw_degrees, float pitch_degrees, bool addon_on);

// A ribbon from `from` to `to` (camera-relative) facing the camera: full alpha on its
// centre line, none at its edges.
void dragonfight_emit_beam(std::vector<float>& out, const DragonVec3& from, const DragonVec3& to, float width,
                           DragonColour colour, float alpha);
// A camera-facing disc of twenty triangles, fading from the centre to the rim.
void dragonfight_emit_glow(std::vector<float>& out, const DragonCamera& camera, const DragonVec3& centre,
                           float radius, DragonColour colour, float alpha);
// A flat horizontal ring of 64 segments, brightest at the radius.
void dragonfight_emit_ring(std::vector<float>& out, const DragonVec3& centre, float radius, float thickness,
                           DragonColour colour, float alpha);
// The rings and glow of every started shock effect.
void dragonfight_emit_shockwave(std::vector<float>& out, const std::vector<DragonFightEffect>& effects,
                                const DragonCamera& camera);
// The first rays' eight draws of Java's generator seeded with 432, for checks against
// an outside transcription.
std::vector<float> dragonfight_ray_draws(size_t rays);
// One tip of a ray: the anchor plus the ray's rotation of the local tip, camera-relative.
DragonVec3 dragonfight_ray_vertex(const DragonVec3& anchor, const Mat4& rotation, const DragonVec3& tip);

/*
 * Turns the entities of a store into world texts that hover over their heads and face the camera.
 * For each entity name_tag_text decides whether there is a tag and what it says; name_tags_layout
 * then drops distant ones, builds the transform and appends one or two runs. The output list is
 * added to, not cleared.
 */
#include "client/name_tags.h"

#include <cmath>

#include "render/font_text.h"
#include "render/mat4_ops.h"
#include "world/entity_local_player.h"
#include "world/float_cast.h"

namespace {

constexpr int32_t kCrouchingPose = 5;

}  // namespace

std::optional<std::string> name_tag_text(const Entity& entity, const Scoreboard* scoreboard) {
    // A custom name counts only while its flag is set; without it a player still falls through to
    // its own name.
    if (const std::string* name = entity_custom_name(entity); name && entity_data_get_flag(entity, 3)) return *name;
    if (entity.type_name == "player" && entity.name && !entity.name->empty())
        return scoreboard ? scoreboard_team_name(*scoreboard, *entity.name, *entity.name) : *entity.name;
    return std::nullopt;
}

void name_tags_layout(const EntityStore& store, const NameTagFrame& frame, std::vector<WorldTextRun>& out) {
    for (const auto& [id, entity] : store.entities) {
        if (store.local_player_id && id == *store.local_player_id) continue;
        if (entity.died_at) continue;
        std::optional<std::string> text = name_tag_text(entity, frame.scoreboard);
        if (!text) continue;
        const Vec3d& at = entity.pos;
        const double dx = at.x - frame.camera.x, dy = at.y - frame.camera.y, dz = at.z - frame.camera.z;
        // Written so that NaN positions fail the test too.
        if (!(dx * dx + dy * dy + dz * dz <= kNameTagDistance * kNameTagDistance)) continue;

        // The origin is taken off in double before narrowing: near 1,000,000 a float moves in
        // steps of 0.0625, which would make tags jitter. The tag hangs half a block above the
        // entity's height.
        Mat4 transform = mat4_translation(float(at.x - double(frame.origin[0])),
                                          float(at.y - double(frame.origin[1]) + double(entity.height) + 0.5),
                                          float(at.z - double(frame.origin[2])));
        mat4_then(transform, mat4_rotation_y(180.0f - frame.camera_yaw));
        mat4_then(transform, mat4_rotation_x(-frame.camera_pitch));
        // 40 text units make one block. The negative y flips the text, whose y runs downwards.
        mat4_then(transform, mat4_scaling(0.025f, -0.025f, 0.025f));
        const float width = frame.font ? font_measure_text(*frame.font, *text) : 0.0f;
        const std::array<float, 3> light =
            frame.light_at ? frame.light_at(floor_to_i32_saturating(at.x),
                                            floor_to_i32_saturating(at.y + double(entity.height)),
                                            floor_to_i32_saturating(at.z))
                           : std::array<float, 3>{1, 1, 1};

        WorldTextRun faint;
        faint.text = *text;
        faint.transform = transform;
        faint.colour = {1, 1, 1, 0.125f};
        faint.background = true;
        faint.background_colour = {0, 0, 0, 0.25f};
        // Centres the text: a width of 40 starts at -20.
        faint.x = -0.5f * width;
        faint.multiplier = light;
        // A crouching entity gets the faint run alone, without the see-through setting made below.
        if (entity_data_get_int(entity, kEntityPoseIndex) == kCrouchingPose) {
            out.push_back(std::move(faint));
            continue;
        }
        faint.see_through = true;
        // The copy is taken before the text is moved, so both runs own their string. The full run
        // has no background of its own, as the faint one brings it.
        WorldTextRun full = faint;
        full.colour = {1, 1, 1, 1};
        full.background = false;
        full.see_through = false;
        full.text = std::move(*text);
        out.push_back(std::move(faint));
        out.push_back(std::move(full));
    }
}

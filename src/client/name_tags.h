// The name tags over players and named entities: the custom name when the server
// shows it, else a player's name with its team's colours, laid out as world texts
// that face the camera over the entity's head.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/scoreboard.h"
#include "render/bitmap_font.h"
#include "render/text3d.h"
#include "world/entity_names.h"
#include "world/entity_store.h"

// Tags of entities farther from the camera than this are not drawn.
inline constexpr double kNameTagDistance = 64.0;

struct NameTagFrame {
    std::array<int64_t, 3> origin{};  // the render origin
    Vec3d camera{};                   // the camera position
    float camera_yaw = 0, camera_pitch = 0;
    const BitmapGlyphMap* font = nullptr;  // none: tags are laid out as if zero wide
    const Scoreboard* scoreboard = nullptr;
    std::function<std::array<float, 3>(int32_t x, int32_t y, int32_t z)> light_at;
};


// The text the tag of this entity shows; none when it shows no tag.
std::optional<std::string> name_tag_text(const Entity& entity, const Scoreboard* scoreboard);

// Appends the tags of every entity of the store but the local player's and the dying.
void name_tags_layout(const EntityStore& store, const NameTagFrame& frame, std::vector<WorldTextRun>& out);

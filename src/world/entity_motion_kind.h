// Which entity types the client moves itself between server updates, and the one
// number each motion rule needs. The entity store also uses it to interpolate server
// moves of these types over one tick instead of three.
#pragma once

#include <cstdint>
#include <string_view>

enum class EntityMotionKind : uint8_t {
    NoMotion = 0,
    DroppedItem = 1,
    ExperienceOrb = 2,
    Arrow = 3,
    Thrown = 4,
    Falling = 5,
};

struct EntityMotion {
    EntityMotionKind kind = EntityMotionKind::NoMotion;
    bool tnt = false;        // Falling only: primed TNT also loses speed on the ground
    double parameter = 0;    // Arrow: drag in water; Thrown: gravity per tick
};

// By whole registry name without namespace; NoMotion for any other name.
EntityMotion entity_motion_kind(std::string_view type_name);

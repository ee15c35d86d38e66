/*
 * Finds the motion rule of an entity type by comparing its name with a constant table from the
 * top; the entity store asks for it on each server move to choose how long the move is drawn.
 */
#include "world/entity_motion_kind.h"

#include <array>

namespace {

struct Row {
    std::string_view name;
    EntityMotion motion;
};

// `false` fills the tnt field, and the number lands in `parameter`: arrow(0.6) gives {Arrow,
// false, 0.6}.
constexpr EntityMotion arrow(double water_drag) { return {EntityMotionKind::Arrow, false, water_drag}; }
constexpr EntityMotion thrown(double gravity) { return {EntityMotionKind::Thrown, false, gravity}; }

constexpr std::array kRows = {
    Row{"item", {EntityMotionKind::DroppedItem}},
    Row{"experience_orb", {EntityMotionKind::ExperienceOrb}},
    Row{"arrow", arrow(0.6)},
    Row{"spectral_arrow", arrow(0.6)},
    Row{"trident", arrow(0.99)},
    Row{"egg", thrown(0.03)},
    Row{"blue_egg", thrown(0.03)},
    Row{"brown_egg", thrown(0.03)},
    Row{"snowball", thrown(0.03)},
    Row{"ender_pearl", thrown(0.03)},
    Row{"potion", thrown(0.05)},
    Row{"splash_potion", thrown(0.05)},
    Row{"lingering_potion", thrown(0.05)},
    Row{"experience_bottle", thrown(0.07)},
    Row{"falling_block", {EntityMotionKind::Falling, false}},
    Row{"tnt", {EntityMotionKind::Falling, true}},
};

}  // namespace

EntityMotion entity_motion_kind(std::string_view type_name) {
    for (const Row& row : kRows) {
        if (row.name == type_name) return row.motion;
    }
    // The defaults mean NoMotion, so an empty name, as an out-of-range type index leaves it, ends
    // here too.
    return {};
}

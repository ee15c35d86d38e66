/*
 * Stores a model's part tree as a flat map by name and answers lookups with pose offsets.
 */
#include "render/pose_map.h"

void pose_map_fill(const ModelPart& part, PoseMap& map) {
    PartState state;
    state.rotation = part.rotation;
    // Equal at first, so an unmoved part has offset 0.
    state.pivot = state.base_pivot = part.pivot;
    map.parts.insert_or_assign(part.name, state);
    for (const ModelPart& child : part.children) pose_map_fill(child, map);
}

PartState& pose_map_part(PoseMap& map, std::string_view name) {
    const auto found = map.parts.find(name);
    // The spare is shared by unknown names and keeps earlier writes.
    return found == map.parts.end() ? map.spare : found->second;
}

bool pose_map_has(const PoseMap& map, std::string_view name) { return map.parts.find(name) != map.parts.end(); }

PoseCallback pose_map_lookup(const PoseMap& map) {
    // Holds the map by reference, so the map must outlive the callback.
    return [&map](std::string_view name) -> std::optional<PartPose> {
        const auto found = map.parts.find(name);
        if (found == map.parts.end()) return std::nullopt;
        const PartState& state = found->second;
        PartPose pose;
        pose.rotation = state.rotation;
        for (size_t i = 0; i < 3; ++i) pose.offset[i] = state.pivot[i] - state.base_pivot[i];
        pose.visible = state.visible;
        return pose;
    };
}

// The model path of the block state table builder: blocks that are neither fluids
// nor full cubes get baked models, weighted alternatives and collision shapes derived
// from their model boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/block_table_builder.h"

// One element of a "variants" array: its model, turns and weight.
struct ModelVariantParams {
    ModelRef ref;
    uint32_t weight = 1;
};

// Every element of a variants array; nothing when any element lacks a "model" string.
std::optional<std::vector<ModelVariantParams>> model_variant_params(const JsonArray& elements);

// The model key of a list of references under a tint kind:
// "block/oak_fence_post/0/0;block/oak_fence_side/0/1;tint0".
std::string block_model_key(std::span<const ModelRef> refs, TintKind tint);

// Boxes in 1/1024 block, rounded half away from zero, saturated to 32 bits.
BoxKey block_box_key(std::span<const ModelBox> boxes);

// Bakes (or finds) the model of the references; returns its index into models.
uint32_t block_model_index(BlockTableBuilder& builder, std::span<const ModelRef> refs, TintKind tint);

// Fills model, collision_shape and render_kind of the state (the rest of its record
// is left alone) and the table's lists the model path owns. refs: what
// assets_read_blockstate gives for the state.
ModelOutcome block_model_for_state(BlockTableBuilder& builder, uint16_t state, const BlockListLine& line,
                                   TintKind tint, const std::optional<std::vector<ModelRef>>& refs, StateInfo& info);

// The exact variant matching of the builder: every comma piece "key=value" (a piece
// without '=' has an empty value) must be a property of the state, no alternatives.
bool variant_key_matches_exactly(std::string_view key, std::span<const BlockProperty> properties);

// The first "variants" entry whose key matches the state exactly; nothing when the file
// has no variants object or no key matches.
const JsonValue* chosen_variant(const JsonValue& blockstate, std::span<const BlockProperty> properties);

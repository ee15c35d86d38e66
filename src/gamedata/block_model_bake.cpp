/*
 * Bakes the models of a block state into quads and derives its collision shape from the same model
 * boxes. block_model_for_state drives the work: it gets the main model from block_model_index,
 * adds weighted alternatives when the blockstate file lists them, then picks a face texture and a
 * shape. Models and shapes are shared between states through the key maps in BlockTableBuilder, so
 * a repeated key returns the index stored earlier. The table's per-state lists must already be
 * sized, because the state id indexes them directly.
 */
#include "gamedata/block_model_bake.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Matched anywhere in the block name, so "torch" also covers "wall_torch" and "sign" covers
// "oak_hanging_sign".
constexpr std::string_view kPassThroughParts[] = {"torch", "button", "lever", "sign", "banner",
                                                  "tripwire", "string", "scaffolding", "redstone_wire"};
// Boxes thinner than this (1.5 pixels) are not collided with: pressure plates, rails.
constexpr float kThinnestBox = 0.09375f;
constexpr size_t kMaxCollisionBoxes = 16;

int32_t box_coordinate_key(float value) {
    const double scaled = std::round(static_cast<double>(value) * 1024.0);  // half away from zero
    if (std::isnan(scaled)) return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

// Packs one corner into 32 bits: u in the low byte, then v, tint and shade. Coordinates are kept
// in eighths, so a u of 16 is stored as 128 and anything from 31.875 up saturates at 255. A shade
// of 0.5 becomes 127, since the fraction is cut off.
uint32_t corner_word(const std::array<float, 2>& uv, uint8_t tint, float shade) {
    auto texel = [](float value) -> uint32_t {
        const float scaled = value * 8.0f;
        if (!(scaled > 0.0f)) return 0;  // NaN too
        return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    };
    float s = shade * 255.0f;
    // Written as a negated comparison so that NaN also gives 0 and never reaches the cast.
    const uint32_t shade_byte = !(s > 0.0f) ? 0u : s >= 255.0f ? 255u : static_cast<uint32_t>(s);
    return texel(uv[0]) | texel(uv[1]) << 8 | uint32_t{tint} << 16 | shade_byte << 24;
}

std::vector<BakedQuad> bake(BlockTableBuilder& builder, std::span<const ModelRef> refs, TintKind tint) {
    // Resolved first, so the list is allocated once: a multipart block bakes thousands
    // of models, and growing each quad by quad cost more than the rest of the bake.
    std::vector<std::shared_ptr<const ResolvedModel>> models;
    models.reserve(refs.size());
    size_t most = 0;
    for (const ModelRef& ref : refs) {
        models.push_back(assets_resolve_model(builder.assets, ref));
        most += models.back()->quads.size();
    }
    std::vector<BakedQuad> quads;
    // An upper bound: quads whose texture is missing are skipped below, so the list may end up
    // shorter but does not grow past this.
    quads.reserve(most);
    for (const std::shared_ptr<const ResolvedModel>& model : models) {
        for (const ModelQuad& quad : model->quads) {
            auto [layer, kind] = blocks_texture_layer(builder.textures, *builder.jar, quad.texture, false);
            if (kind == AlphaKind::Missing) continue;
            BakedQuad baked;
            baked.corners = quad.positions;
            // The tint kind goes into the corner data itself, which is why the same references
            // under another tint need a separate baked model.
            for (int k = 0; k < 4; ++k) baked.corner_words[k] = corner_word(quad.uvs[k], quad.tinted ? tint : 0, quad.shade);
            baked.layer = layer;
            if (quad.cullface) {
                baked.has_cullface = 1;
                baked.cullface = static_cast<uint8_t>(*quad.cullface);
            }
            quads.push_back(baked);
        }
    }
    return quads;
}

// Length of the cross product of the two edges leaving corner 0, towards corners 1 and 3. That is
// the full area when the quad is a parallelogram: edges of 1 and 0.5 at a right angle give 0.5.
float quad_area(const BakedQuad& q) {
    float e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = q.corners[1][i] - q.corners[0][i];
        e2[i] = q.corners[3][i] - q.corners[0][i];
    }
    const float cx = e1[1] * e2[2] - e1[2] * e2[1];
    const float cy = e1[2] * e2[0] - e1[0] * e2[2];
    const float cz = e1[0] * e2[1] - e1[1] * e2[0];
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

bool has_property(std::span<const BlockProperty> properties, std::string_view key, std::string_view value) {
    for (const BlockProperty& p : properties)
        if (p.key == key && p.value == value) return true;
    return false;
}

std::vector<ModelBox> collision_boxes(BlockTableBuilder& builder, std::string_view block,
                                      std::span<const BlockProperty> properties, std::span<const ModelRef> refs) {
    std::vector<ModelBox> boxes;
    for (std::string_view part : kPassThroughParts)
        if (block.find(part) != std::string_view::npos) return boxes;
    if (block.ends_with("fence_gate") && has_property(properties, "open", "true")) return boxes;
    const bool carpet = block.find("carpet") != std::string_view::npos;
    for (const ModelRef& ref : refs) {
        for (const ModelBox& box : assets_resolve_model(builder.assets, ref)->boxes) {
            const float extent = std::min({box.max_x - box.min_x, box.max_y - box.min_y, box.max_z - box.min_z});
            // A carpet one pixel high measures 0.0625, below the limit, so it is let through by
            // name. Its extent must still be above 0, which leaves out flat boxes.
            if (extent >= kThinnestBox || (carpet && extent > 0)) boxes.push_back(box);
        }
    }
    // Raised after the thinness test, so the added height cannot rescue a box that was too thin.
    // Every box gets the same top of 1.5 blocks, whatever its model height.
    if (block.ends_with("_fence") || block.ends_with("_wall") || block.ends_with("fence_gate"))
        for (ModelBox& box : boxes) box.max_y = 1.5f;
    // Keeps the first 16 in model order and drops the rest.
    if (boxes.size() > kMaxCollisionBoxes) boxes.resize(kMaxCollisionBoxes);
    return boxes;
}

uint16_t shape_for_boxes(BlockTableBuilder& builder, const std::vector<ModelBox>& boxes) {
    BoxKey key = block_box_key(boxes);
    // Compared by rounded key, in box order: the same boxes listed in another order count as a
    // different shape.
    if (auto hit = builder.box_shapes.find(key); hit != builder.box_shapes.end()) return hit->second;
    std::vector<std::vector<ModelBox>>& shapes = builder.table.shapes;
    // Shape ids are 16 bits: past the last one a new shape cannot be told apart, and the
    // state collides as a full cube.
    if (shapes.size() > std::numeric_limits<uint16_t>::max()) return 1;
    const uint16_t id = static_cast<uint16_t>(shapes.size());
    shapes.push_back(boxes);
    builder.box_shapes.emplace(std::move(key), id);
    return id;
}

}  // namespace

// Properties the key does not name are ignored, and an empty key matches every state.
// "facing=east,half=top" needs both pairs, in any order among the properties.
bool variant_key_matches_exactly(std::string_view key, std::span<const BlockProperty> properties) {
    while (true) {
        const size_t comma = key.find(',');
        const std::string_view piece = key.substr(0, comma);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            const std::string_view name = piece.substr(0, equals);
            const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
            if (!has_property(properties, name, value)) return false;
        }
        if (comma == std::string_view::npos) return true;
        key.remove_prefix(comma + 1);
    }
}

const JsonValue* chosen_variant(const JsonValue& blockstate, std::span<const BlockProperty> properties) {
    const JsonObject* variants = blockstate["variants"].as_object();
    if (!variants) return nullptr;
    // File order decides when several keys match. The returned pointer points into blockstate, so
    // the caller must keep that document alive while using it.
    for (const JsonMember& member : *variants)
        if (variant_key_matches_exactly(member.key, properties)) return &member.value;
    return nullptr;
}

std::optional<std::vector<ModelVariantParams>> model_variant_params(const JsonArray& elements) {
    std::vector<ModelVariantParams> out;
    for (const JsonValue& element : elements) {
        const std::string* model = element["model"].as_string();
        if (!model) return std::nullopt;
        ModelVariantParams params;
        params.ref = ModelRef{std::string(strip_minecraft_prefix(*model)), json_quarter_turns(json_get(element, "x")),
                              json_quarter_turns(json_get(element, "y"))};
        if (std::optional<double> weight = element["weight"].as_number()) {
            // Brought into the range of 32 bits before the cast, with NaN as 0; a fraction is cut
            // off, so 2.7 becomes 2. An element without a weight keeps the default of 1.
            const double w = std::isnan(*weight) ? 0.0 : std::clamp(*weight, 0.0, 4294967295.0);
            params.weight = static_cast<uint32_t>(w);
        }
        out.push_back(std::move(params));
    }
    return out;
}

std::string block_model_key(std::span<const ModelRef> refs, TintKind tint) {
    // Every state builds its key: written into one buffer, without a string per piece.
    size_t length = 8;
    for (const ModelRef& ref : refs) length += ref.model.size() + 8;
    std::string key;
    key.reserve(length);
    const auto append_number = [&key](uint64_t value) {
        // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
        // code needs no check.
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        key.append(digits, end);
    };
    for (const ModelRef& ref : refs) {
        key += ref.model;
        key += '/';
        append_number(ref.x);
        key += '/';
        append_number(ref.y);
        key += ';';
    }
    // The tint is part of the key because bake writes it into the corners; without it, states with
    // different tints would share one model.
    key += "tint";
    append_number(tint);
    return key;
}

BoxKey block_box_key(std::span<const ModelBox> boxes) {
    BoxKey key;
    for (const ModelBox& b : boxes)
        key.push_back({box_coordinate_key(b.min_x), box_coordinate_key(b.min_y), box_coordinate_key(b.min_z),
                       box_coordinate_key(b.max_x), box_coordinate_key(b.max_y), box_coordinate_key(b.max_z)});
    return key;
}

uint32_t block_model_index(BlockTableBuilder& builder, std::span<const ModelRef> refs, TintKind tint) {
    std::string key = block_model_key(refs, tint);
    if (auto hit = builder.model_keys.find(key); hit != builder.model_keys.end()) return hit->second;
    // Taken before the push, so it is the position the new model will occupy.
    const uint32_t index = static_cast<uint32_t>(builder.table.models.size());
    builder.table.models.push_back(bake(builder, refs, tint));
    builder.model_keys.emplace(std::move(key), index);
    return index;
}

ModelOutcome block_model_for_state(BlockTableBuilder& builder, uint16_t state, const BlockListLine& line,
                                   TintKind tint, const std::optional<std::vector<ModelRef>>& refs, StateInfo& info) {
    if (!refs) {
        // No references and no blockstate file means the block is unknown to the jar: info stays
        // as it was and the caller is told PlainColour. With a file present the state is hidden
        // and its record reset.
        const bool has_file = builder.jar->entries.contains("assets/minecraft/blockstates/" + line.name + ".json");
        if (!has_file) return ModelOutcome::PlainColour;
        info = StateInfo{};
        return ModelOutcome::Hidden;
    }
    const uint32_t model = block_model_index(builder, *refs, tint);

    if (std::shared_ptr<const JsonValue> file = assets_load_blockstate_json(builder.assets, line.name)) {
        const JsonValue* chosen = chosen_variant(*file, line.properties);
        const JsonArray* list = chosen ? chosen->as_array() : nullptr;
        // A single object or a one-element array offers no choice, so the list for this state is
        // left alone.
        if (list && list->size() >= 2) {
            if (std::optional<std::vector<ModelVariantParams>> params = model_variant_params(*list)) {
                std::vector<ModelChoice> choices;
                // Each alternative is baked as a one-reference model under its own key, so one
                // equal to the main model or used by another state is found again instead of baked
                // twice.
                for (const ModelVariantParams& p : *params)
                    choices.push_back({block_model_index(builder, std::span<const ModelRef>(&p.ref, 1), tint), p.weight});
                builder.table.state_model_choices[state] = std::move(choices);
            }
        }
    }

    // Taken only after the alternatives are in: baking them pushes onto models, which may move the
    // list and would leave an earlier reference dangling.
    const std::vector<BakedQuad>& quads = builder.table.models[model];
    if (quads.empty()) {
        info = StateInfo{};
        return ModelOutcome::Hidden;
    }
    const BakedQuad* largest = &quads.front();
    float largest_area = quad_area(quads.front());
    for (const BakedQuad& q : quads) {
        const float area = quad_area(q);
        // The strict comparison keeps the first of equally large quads.
        if (area > largest_area) largest = &q, largest_area = area;
    }
    // Stored per block name, so a later drawn state of the same block replaces the entry. The
    // shift picks the tint byte that corner_word put at bit 16, and the mask keeps its low six
    // bits.
    builder.table.model_face_textures.insert_or_assign(
        line.name, FaceTexture{largest->layer, static_cast<uint8_t>((largest->corner_words[0] >> 16) & 0x3F)});

    const std::vector<ModelBox> boxes = collision_boxes(builder, line.name, line.properties, *refs);
    const uint16_t shape = shape_for_boxes(builder, boxes);
    info.model = model;
    // No boxes means shape 0, the empty one, whatever id the lookup gave.
    info.collision_shape = boxes.empty() ? 0 : shape;
    info.render_kind = RenderKind::Model;
    return ModelOutcome::Drawn;
}

/*
 * Turns item names into a table of drawable entries. assets_load_item_models reduces each
 * definition for the interface and for the hand and lines the results up in one list; walk_parents
 * gathers what a model's parent chain says, and build_entry makes an entity, quads or layers from
 * it. An entry's position is its identity, so list and table stay in step, with an empty slot
 * where an item has nothing. item_model_display_transform looks entries up afterwards.
 */
#include "gamedata/item_models.h"

#include <algorithm>

#include "gamedata/model_files.h"
#include "net/namespaced_name.h"

namespace {

// Bounds the walk so that a model whose parents form a ring still ends.
constexpr int kParentWalkModels = 16;
constexpr int kMaxLayers = 8;
// In the order of DisplayContext's values: one index serves these keys, the defaults below and
// ItemModelEntry::transforms.
constexpr std::array<std::string_view, kStoredDisplayContexts> kContextKeys = {
    "firstperson_righthand", "thirdperson_righthand", "ground", "fixed", "head"};

DisplayTransform transform(std::array<float, 3> rotation, std::array<float, 3> translation, float scale) {
    return DisplayTransform{rotation, translation, {scale, scale, scale}};
}

// Used per context where no model in the chain gives a transform. Translations are already in
// blocks, unlike those in the JSON: 0.1875 is 3/16.
const std::array<DisplayTransform, kStoredDisplayContexts> kItemDefaults = {
    transform({0, -90, 25}, {0.070625f, 0.2f, 0.070625f}, 0.68f),
    transform({0, 0, 0}, {0, 0.1875f, 0.0625f}, 0.55f),
    transform({0, 0, 0}, {0, 0.125f, 0}, 0.5f),
    transform({0, 180, 0}, {0, 0, 0}, 1.0f),
    transform({0, 180, 0}, {0, 0.8125f, 0.4375f}, 1.0f),
};
const std::array<DisplayTransform, kStoredDisplayContexts> kBlockDefaults = {
    transform({0, 45, 0}, {0, 0, 0}, 0.4f),
    transform({75, 45, 0}, {0, 0.15625f, 0}, 0.375f),
    transform({0, 0, 0}, {0, 0.1875f, 0}, 0.25f),
    transform({0, 0, 0}, {0, 0, 0}, 0.5f),
    DisplayTransform{},
};

// What the parent chain of one choice gathered; the model nearest the item wins.
struct Walked {
    std::unordered_map<std::string, std::string> textures;
    std::optional<DisplayTransform> gui;
    std::array<std::optional<DisplayTransform>, kStoredDisplayContexts> contexts;
    std::optional<bool> light_side;
    bool elements = false;
    bool generated = false;
};

// Goes from the item's model towards its root. Each transform is taken from the first model that
// has it, and taken whole: a child giving rotation alone gets default translation and scale, not
// its parent's.
Walked walk_parents(AssetCache& cache, const std::string& model) {
    Walked walked;
    std::string path(strip_minecraft_prefix(model));
    for (int visited = 0; visited < kParentWalkModels; ++visited) {
        // Tested before loading, as this name ends the chain by itself. It also rules out quads,
        // even if a model nearer the item has elements.
        if (path == "builtin/generated") {
            walked.generated = true;
            break;
        }
        const JsonValue* file = assets_load_model_json(cache, path);
        if (!file) break;
        model_add_texture_variables(*file, walked.textures);
        const JsonValue& display = (*file)["display"];
        if (!walked.gui && !display["gui"].is_null()) walked.gui = display_transform_parse(display["gui"]);
        for (size_t c = 0; c < kStoredDisplayContexts; ++c)
            if (!walked.contexts[c] && !display[kContextKeys[c]].is_null())
                walked.contexts[c] = display_transform_parse(display[kContextKeys[c]]);
        if (!walked.light_side)
            if (const std::string* light = (*file)["gui_light"].as_string()) walked.light_side = *light == "side";
        if ((*file)["elements"].is_array()) walked.elements = true;
        const std::string* parent = (*file)["parent"].as_string();
        if (!parent) break;
        path = std::string(strip_minecraft_prefix(*parent));
    }
    return walked;
}

std::array<DisplayTransform, kStoredDisplayContexts> transforms_or(
    const Walked& walked, const std::array<DisplayTransform, kStoredDisplayContexts>& defaults) {
    std::array<DisplayTransform, kStoredDisplayContexts> out;
    for (size_t c = 0; c < kStoredDisplayContexts; ++c) out[c] = walked.contexts[c].value_or(defaults[c]);
    return out;
}

std::array<float, 3> clamped(const std::array<float, 3>& value, float limit) {
    return {std::clamp(value[0], -limit, limit), std::clamp(value[1], -limit, limit),
            std::clamp(value[2], -limit, limit)};
}

// All or nothing: a list of another length, or one element that is no number, gives nothing and
// the caller keeps its default.
std::optional<std::array<float, 3>> three_numbers(const JsonValue& value) {
    const JsonArray* list = value.as_array();
    if (!list || list->size() != 3) return std::nullopt;
    std::array<float, 3> out;
    for (size_t i = 0; i < 3; ++i) {
        std::optional<double> number = (*list)[i].as_number();
        if (!number) return std::nullopt;
        out[i] = static_cast<float>(*number);
    }
    return out;
}

struct Built {
    ItemModels& models;
    ZipArchive& jar;
    AssetCache& cache;
    ItemTextureNames texture_names;
};

// Two failures differ here. A resolved model without quads gives nothing, and build_entry goes on
// to layers; quads whose textures all failed give an entry with an empty list, and build_entry
// then leaves the item without one.
std::optional<ItemModelEntry> quads_entry(Built& built, const ItemModelChoice& choice, const Walked& walked) {
    if (!walked.elements || walked.generated) return std::nullopt;
    auto resolved = assets_resolve_model(built.cache, ModelRef{choice.model, 0, 0});
    if (resolved->quads.empty()) return std::nullopt;
    ItemModelEntry entry;
    entry.kind = ItemModelKind::Quads;
    for (const ModelQuad& quad : resolved->quads) {
        std::optional<uint32_t> texture = item_texture_load(built.texture_names, built.jar, built.models.textures, quad.texture);
        if (!texture) continue;
        // Every tinted face takes the first colour: the face's tint index does not choose.
        const ItemTint tint = quad.tinted && !choice.tints.empty() ? choice.tints[0] : ItemTint{1, 1, 1};
        entry.quads.push_back(ItemQuad{quad.uvs, quad.positions, *texture, tint});
    }
    return entry;
}

// Tries an entity, then quads, then flat layers, then the particle texture. Special kinds other
// than shield and trident pass on to the base model's quads or layers.
std::optional<ItemModelEntry> build_entry(Built& built, const ItemModelChoice& choice, const Walked& walked) {
    if (choice.special == "shield" || choice.special == "trident") {
        const bool shield = *choice.special == "shield";
        ItemModelEntry entry;
        entry.kind = ItemModelKind::Entity;
        entry.model_key = shield ? "shield#main" : "trident#main";
        entry.texture_path = shield ? "entity/shield/shield_base_nopattern" : "entity/trident/trident";
        entry.transforms = transforms_or(walked, kItemDefaults);
        return entry;
    }
    if (walked.elements && !walked.generated) {
        if (std::optional<ItemModelEntry> entry = quads_entry(built, choice, walked)) {
            if (entry->quads.empty()) return std::nullopt;
            entry->gui_transform = walked.gui.value_or(DisplayTransform{});
            entry->transforms = transforms_or(walked, kBlockDefaults);
            entry->gui_light_side = walked.light_side.value_or(true);
            return entry;
        }
    }
    ItemModelEntry entry;
    // Stops at the first missing number: layer0 and layer2 without layer1 give one layer. A
    // texture that fails to load is skipped, but k still counts, so later layers keep their own
    // tints.
    for (int k = 0; k < kMaxLayers; ++k) {
        auto key = walked.textures.find("layer" + std::to_string(k));
        if (key == walked.textures.end()) break;
        std::optional<uint32_t> texture = item_texture_load(built.texture_names, built.jar, built.models.textures, key->second);
        if (!texture) continue;
        const ItemTint tint = static_cast<size_t>(k) < choice.tints.size() ? choice.tints[k] : ItemTint{1, 1, 1};
        entry.layers.push_back(ItemLayer{*texture, tint});
    }
    if (entry.layers.empty()) {
        auto particle = walked.textures.find("particle");
        if (particle != walked.textures.end())
            if (auto texture = item_texture_load(built.texture_names, built.jar, built.models.textures, particle->second))
                entry.layers.push_back(ItemLayer{*texture, {1, 1, 1}});
    }
    if (entry.layers.empty()) return std::nullopt;
    entry.transforms = transforms_or(walked, kItemDefaults);
    return entry;
}

}  // namespace

// Missing or malformed members keep their defaults. Translation is clamped in sixteenths of a
// block and then divided, so 100 becomes 80 and then 5 blocks; clamping after the division would
// let far larger offsets through.
DisplayTransform display_transform_parse(const JsonValue& value) {
    DisplayTransform out;
    if (auto rotation = three_numbers(value["rotation"])) out.rotation = *rotation;
    if (auto translation = three_numbers(value["translation"])) {
        out.translation = clamped(*translation, 80.0f);
        for (float& t : out.translation) t /= 16.0f;
    }
    if (auto scale = three_numbers(value["scale"])) out.scale = clamped(*scale, 4.0f);
    return out;
}

// Failures are remembered too, as an empty index, so a missing texture is looked for once.
// Stripping the prefix first makes both spellings of a name share one index. New textures go at
// the end, which keeps earlier indexes valid.
std::optional<uint32_t> item_texture_load(ItemTextureNames& names, ZipArchive& jar, std::vector<PngImage>& textures,
                                          std::string_view name) {
    std::string key(strip_minecraft_prefix(name));
    auto found = names.find(key);
    if (found != names.end()) return found->second;
    std::optional<uint32_t> index;
    if (Result<std::vector<uint8_t>> bytes = zip_read(jar, "assets/minecraft/textures/" + key + ".png")) {
        if (Result<PngImage> image = png_decode(*bytes)) {
            PngImage texture = std::move(image).value();
            // An animation strip: its first frame is the square at the top.
            if (texture.height > texture.width) {
                // Rows run from the top, so cutting the tail keeps the first frame: 16 x 64
                // becomes 16 x 16, 1024 bytes.
                texture.height = texture.width;
                texture.rgba.resize(size_t{texture.width} * texture.height * 4);
            }
            index = static_cast<uint32_t>(textures.size());
            textures.push_back(std::move(texture));
        }
    }
    names.emplace(std::move(key), index);
    return index;
}

ItemModels assets_load_item_models(const std::vector<std::string>& item_names, ZipArchive& jar,
                                   const PngImage* grass_colormap) {
    const size_t n = item_names.size();
    std::vector<std::optional<ItemModelChoice>> choices(n);
    std::vector<std::pair<uint32_t, ItemModelChoice>> hand_choices;
    for (size_t i = 0; i < n; ++i) {
        // Skipping leaves choices[i] empty, so i remains the item's index.
        if (item_names[i].empty()) continue;
        Result<std::string> text = zip_read_text(jar, "assets/minecraft/items/" + item_names[i] + ".json");
        if (!text) continue;
        Result<JsonValue> definition = json_parse(*text);
        if (!definition) continue;
        const JsonValue& model = (*definition)["model"];
        choices[i] = icons_read_item_model(model, grass_colormap, "gui");
        std::optional<ItemModelChoice> hand = icons_read_item_model(model, grass_colormap, "firstperson_righthand");
        if (!hand) continue;
        // A hand entry is made for the two entity kinds, or where the interface shows another
        // model. A difference in tints alone makes none, and the hand then uses the item's own
        // entry.
        const bool entity = hand->special == "shield" || hand->special == "trident";
        if (entity || (choices[i] && choices[i]->model != hand->model))
            hand_choices.emplace_back(static_cast<uint32_t>(i), std::move(*hand));
    }

    ItemModels models;
    for (const char* frame : kItemFrameModels) choices.push_back(ItemModelChoice{frame, {}, std::nullopt});
    // Counted before the hand entries are added, which keeps them out of the icons. With 1000
    // items the frames take 1000 to 1003, this is 1004, and the first hand entry has index 1004.
    models.icon_entry_count = static_cast<uint32_t>(choices.size());
    for (auto& [item, hand] : hand_choices) {
        models.in_hand.emplace(item, static_cast<uint32_t>(choices.size()));
        choices.push_back(std::move(hand));
    }

    AssetCache cache = asset_cache_new(jar);
    Built built{models, jar, cache, {}};
    models.entries.reserve(choices.size());
    for (const std::optional<ItemModelChoice>& choice : choices) {
        if (!choice) {
            models.entries.emplace_back();
            continue;
        }
        const Walked walked = walk_parents(cache, choice->model);
        models.entries.push_back(build_entry(built, *choice, walked));
    }
    return models;
}

// Both hand contexts go to the separate hand entry if there is one; when that entry is empty the
// answer is nothing, not the item's own entry. Gui has no stored transform, so it gets the
// identity here, and gui_transform is read from the entry. The pointer holds as long as
// models.entries is neither changed nor destroyed.
std::optional<ItemModelTransform> item_model_display_transform(const ItemModels& models, uint32_t entry,
                                                               DisplayContext context) {
    if (entry >= models.entries.size()) return std::nullopt;
    if (context == DisplayContext::FirstPersonRightHand || context == DisplayContext::ThirdPersonRightHand) {
        auto hand = models.in_hand.find(entry);
        if (hand != models.in_hand.end()) entry = hand->second;
        if (entry >= models.entries.size()) return std::nullopt;
    }
    const std::optional<ItemModelEntry>& chosen = models.entries[entry];
    if (!chosen) return std::nullopt;
    ItemModelTransform out;
    out.kind = chosen->kind;
    out.entry = &*chosen;
    const auto c = static_cast<size_t>(context);
    if (c < kStoredDisplayContexts) out.transform = chosen->transforms[c];
    return out;
}

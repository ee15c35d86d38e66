/*
 * Turns the block list and the client jar into a BlockStateTable. blocks_load reads the two text
 * files, opens the jar and hands the parsed lines to blocks_build_state_table, which lets
 * build_state fill one record per line. A state is first tried as a full cube, then as a baked
 * model, and falls back to a plain colour when its texture is missing. The steps share one
 * BlockTableBuilder, which holds the table, the caches and the counters. The table's lists must be
 * sized before the first state is built, and the built-in shapes go in after the last.
 */
#include "gamedata/block_table_build.h"

#include <cmath>
#include <string>

#include "base/utf8.h"
#include "gamedata/block_model_bake.h"
#include "gamedata/block_shapes.h"
#include "gamedata/block_table_builder.h"
#include "gamedata/block_table_prefetch.h"
#include "platform/env.h"
#include "platform/read_only_file.h"

namespace {

// A set's number is its index plus one, so numbers run from 1 to 63 and 0 stays free for "no set".
constexpr size_t kMaxRotationSets = 63;
// Limits only the names written out in the summary; the count printed before them covers the whole
// list.
constexpr size_t kSummaryUntexturedNames = 12;

// Texture entries of a model chain, child first: the texture text and whether the
// entry asks to be drawn translucent.
struct TextureEntry {
    // Either a texture path or "#name", which points at another entry and is resolved by
    // follow_texture.
    std::string texture;
    bool force_translucent = false;
};
using TextureEntries = std::unordered_map<std::string, TextureEntry>;

// Merges the "textures" objects of the chain into one map. The chain runs from child to parent and
// emplace keeps an existing key, so a child's entry wins over its parent's. A value is either a
// plain string or an object with "sprite"; other values are skipped.
TextureEntries collect_textures(const std::vector<const JsonValue*>& chain) {
    TextureEntries entries;
    for (const JsonValue* file : chain) {
        const JsonObject* textures = (*file)["textures"].as_object();
        if (!textures) continue;
        for (const JsonMember& member : *textures) {
            if (const std::string* text = member.value.as_string()) {
                entries.emplace(member.key, TextureEntry{*text, false});
            } else if (const std::string* sprite = member.value["sprite"].as_string()) {
                entries.emplace(member.key, TextureEntry{*sprite, member.value["force_translucent"].bool_or(false)});
            }
        }
    }
    return entries;
}

// Follows "#name" references; nothing when a name is undefined or too many steps remain.
std::optional<std::string> follow_texture(const TextureEntries& entries, std::string text, bool* translucent) {
    // With "#side" naming "#all" and "#all" naming "minecraft:block/stone", two steps give
    // "block/stone". The step limit ends references that go round in a circle.
    for (int steps = 0; text.starts_with('#'); ++steps) {
        if (steps == kTextureReferenceSteps) return std::nullopt;
        auto found = entries.find(text.substr(1));
        if (found == entries.end()) return std::nullopt;
        // One translucent entry anywhere along the references is enough. The flag is only ever set
        // here, so the caller can pass the same one for six faces and must clear it beforehand.
        if (translucent && found->second.force_translucent) *translucent = true;
        text = found->second.texture;
    }
    return std::string(strip_minecraft_prefix(text));
}

// True for an array of exactly three numbers that all equal expected. An element that is not a
// number has no value to compare and makes the answer false.
bool numbers_equal(const JsonValue& value, double expected) {
    const JsonArray* array = value.as_array();
    if (!array || array->size() != 3) return false;
    for (const JsonValue& n : *array)
        if (n.as_number() != std::optional<double>(expected)) return false;
    return true;
}

// Gives the six face textures when the model's first element spans 0 to 16 on each axis, has no
// rotation and names a resolvable texture on each face. Further elements are not looked at, so a
// cube with an overlay element still counts as a cube.
std::optional<CubeFaces> test_full_cube(AssetCache& assets, const std::string& model) {
    const std::vector<const JsonValue*> chain = model_chain(assets, model);
    const TextureEntries entries = collect_textures(chain);
    const JsonArray* elements = nullptr;
    // The nearest file with an "elements" array decides. An empty array in a child also ends the
    // search, so the parent's elements are not used and the model is no cube.
    for (const JsonValue* file : chain)
        if ((elements = (*file)["elements"].as_array())) break;
    if (!elements || elements->empty()) return std::nullopt;
    const JsonValue& first = elements->front();
    if (!first.is_object() || !numbers_equal(first["from"], 0) || !numbers_equal(first["to"], 16) ||
        json_get(first, "rotation"))
        return std::nullopt;
    // The names stand in Direction order, because the loop index is also the index into CubeFaces
    // and later into face_layers.
    static constexpr const char* kFaceNames[6] = {"west", "east", "down", "up", "north", "south"};
    CubeFaces cube;
    bool translucent = false;
    for (int face = 0; face < 6; ++face) {
        const JsonValue& spec = first["faces"][kFaceNames[face]];
        const std::string* texture = spec["texture"].as_string();
        if (!texture) return std::nullopt;
        std::optional<std::string> resolved = follow_texture(entries, *texture, &translucent);
        if (!resolved) return std::nullopt;
        cube.textures[face] = std::move(*resolved);
        // Only the presence of "tintindex" counts, not its number; which tint applies follows from
        // the block in try_full_cube.
        cube.tinted[face] = json_get(spec, "tintindex") ? 1 : 0;
    }
    cube.force_translucent = translucent ? 1 : 0;
    return cube;
}

// Models that are no full cube are cached too, as an empty optional, so many states sharing one
// model test it once. The result belongs to the cache: callers that turn the faces work on copies.
const std::optional<CubeFaces>& cube_faces(BlockTableBuilder& builder, std::string_view model) {
    auto found = builder.cube_cache.find(model);
    if (found == builder.cube_cache.end()) {
        const std::string name(model);
        found = builder.cube_cache.emplace(name, test_full_cube(builder.assets, name)).first;
    }
    return found->second;
}

// Moving face A to B: the new face B takes what A held.
template <class T>
void turn_faces(std::array<T, 6>& faces, std::initializer_list<std::pair<Direction, Direction>> moves) {
    // The moves form a cycle, so reading from the array being written would spread one face's
    // value over the others.
    const std::array<T, 6> old = faces;
    for (auto [from, to] : moves) faces[static_cast<int>(to)] = old[static_cast<int>(from)];
}

// Applies x quarter turns and then y quarter turns; the order matters because turns about
// different axes do not commute. With x = 1 and y = 1, what was on Up goes to North and then to
// East. Four turns are a full circle, hence the remainder.
template <class T>
void turn_cube(std::array<T, 6>& faces, uint64_t x, uint64_t y) {
    using D = Direction;
    for (uint64_t i = 0; i < x % 4; ++i) turn_faces(faces, {{D::Up, D::North}, {D::North, D::Down}, {D::Down, D::South}, {D::South, D::Up}});
    for (uint64_t i = 0; i < y % 4; ++i) turn_faces(faces, {{D::North, D::East}, {D::East, D::South}, {D::South, D::West}, {D::West, D::North}});
}

// Face-local (a, b) of a point of the face.
std::pair<float, float> face_local(int face, const std::array<float, 3>& p) {
    // The cases follow Direction order: west, east, down, up, north, south. On the four side faces
    // b is 1 - y, so it grows downwards as a texture's v does. The point (0, 1, 0) on the west
    // face gives (0, 0).
    switch (face) {
        case 0: return {p[2], 1 - p[1]};
        case 1: return {1 - p[2], 1 - p[1]};
        case 2: return {p[0], 1 - p[2]};
        case 3: return {p[0], p[2]};
        case 4: return {1 - p[0], 1 - p[1]};
        default: return {p[0], 1 - p[1]};
    }
}

// The eight ways to lay a square texture on a face: codes 0 to 3 are quarter turns, and codes 4 to
// 7 are the same turns after a is replaced by 1 - a. For (0.25, 0), code 1 gives (1, 0.25) and
// code 5 gives (1, 0.75).
std::pair<float, float> oriented(int code, float a, float b) {
    switch (code) {
        case 0: return {a, b};
        case 1: return {1 - b, a};
        case 2: return {1 - a, 1 - b};
        case 3: return {b, 1 - a};
        case 4: return {1 - a, b};
        case 5: return {1 - b, 1 - a};
        case 6: return {a, 1 - b};
        default: return {b, a};
    }
}

// How one alternative of a variant lays its textures on the block's six sides, after its own x and
// y turns.
struct ElementCodes {
    // Stays 1 when the element names no weight.
    uint32_t weight = 1;
    std::array<uint8_t, 6> codes{};
    // In Direction order; rotation_set_for compares these, since a set can change only the
    // orientation of a face and not its texture.
    std::array<std::string, 6> textures;
};

// Resolves the element's turned model and works out, for each side of the block, which orientation
// code reproduces its texture coordinates. Gives nothing for an element with uvlock, a side
// without a quad, or coordinates that no code matches.
std::optional<ElementCodes> element_codes(AssetCache& assets, const JsonValue& element) {
    const std::string* model = element["model"].as_string();
    if (!element.is_object() || !model || element["uvlock"].bool_or(false)) return std::nullopt;
    ModelRef ref{std::string(strip_minecraft_prefix(*model)), json_quarter_turns(json_get(element, "x")),
                 json_quarter_turns(json_get(element, "y"))};
    std::shared_ptr<const ResolvedModel> resolved = assets_resolve_model(assets, ref);
    ElementCodes out;
    for (int face = 0; face < 6; ++face) {
        // Directions come in pairs per axis, the odd one on the far side: face 3 (up) gives axis 1
        // and boundary 1, face 4 (north) gives axis 2 and boundary 0.
        const int axis = face / 2;
        const float boundary = face % 2 ? 1.0f : 0.0f;
        const ModelQuad* quad = nullptr;
        for (const ModelQuad& q : resolved->quads) {
            bool on_face = true;
            // All corners must lie on the side's plane, within a small tolerance for rounding in
            // the turned positions. The first such quad is taken, so an overlay listed later does
            // not count.
            for (const auto& p : q.positions) on_face = on_face && std::fabs(p[axis] - boundary) <= 0.0001f;
            if (on_face) {
                quad = &q;
                break;
            }
        }
        if (!quad) return std::nullopt;
        int found = -1;
        // Tries the codes in rising order and keeps the first that fits all four corners. The uvs
        // are in texture pixels, hence the division by 16: a corner at (0, 0) needs uv (0, 0) for
        // code 0 and (16, 0) for code 1. A face showing only part of its texture, say 0 to 8, fits
        // none.
        for (int code = 0; code < 8 && found < 0; ++code) {
            bool fits = true;
            for (int k = 0; k < 4 && fits; ++k) {
                auto [a, b] = face_local(face, quad->positions[k]);
                auto [u, v] = oriented(code, a, b);
                fits = std::fabs(u - quad->uvs[k][0] / 16.0f) <= 0.001f && std::fabs(v - quad->uvs[k][1] / 16.0f) <= 0.001f;
            }
            if (fits) found = code;
        }
        if (found < 0) return std::nullopt;
        out.codes[face] = static_cast<uint8_t>(found);
        out.textures[face] = quad->texture;
    }
    // NaN and numbers outside the range of uint32_t are brought into range first, because
    // converting them directly is undefined. NaN and negative weights become 0.
    if (std::optional<double> weight = element["weight"].as_number())
        out.weight = static_cast<uint32_t>(std::isnan(*weight) ? 0.0 : std::clamp(*weight, 0.0, 4294967295.0));
    return out;
}

// Gives the number of the rotation set for a variant that is a single object or a list of
// alternatives, or 0 when the state needs none or cannot have one. Equal sets share a number, so
// states with the same orientations add nothing to the table.
uint8_t rotation_set_for(BlockTableBuilder& builder, const JsonValue& chosen) {
    std::vector<const JsonValue*> elements;
    if (const JsonArray* list = chosen.as_array())
        for (const JsonValue& e : *list) elements.push_back(&e);
    else elements.push_back(&chosen);
    std::vector<ElementCodes> codes;
    for (const JsonValue* element : elements) {
        std::optional<ElementCodes> c = element_codes(builder.assets, *element);
        // One alternative without codes, or with other textures than the first, rules out a set
        // for the whole state.
        if (!c) return 0;
        if (!codes.empty() && c->textures != codes.front().textures) return 0;
        codes.push_back(std::move(*c));
    }
    if (codes.empty()) return 0;
    bool equal_weights = true;
    for (const ElementCodes& c : codes) equal_weights = equal_weights && c.weight == codes.front().weight;
    const size_t n = codes.size();
    // A set has no weights, so the full list is kept only when the alternatives are equally likely
    // and their count is a power of two up to 16. Four of weight 1 give four entries; three
    // alternatives, or two with weights 1 and 2, leave just the first. The bit test works as n is
    // not 0 here: 4 & 3 is 0, while 6 & 5 is 4.
    const bool all = equal_weights && n <= 16 && (n & (n - 1)) == 0;
    std::vector<std::array<uint8_t, 6>> set;
    for (size_t i = 0; i < (all ? n : 1); ++i) set.push_back(codes[i].codes);
    bool any = false;
    for (const auto& entry : set)
        for (uint8_t code : entry) any = any || code != 0;
    // Code 0 everywhere is the untouched orientation, which number 0 already stands for.
    if (!any) return 0;
    auto& sets = builder.table.rotation_sets;
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i] == set) return static_cast<uint8_t>(i + 1);
    // Reached only for a set not stored yet: when the list is full the state goes without one,
    // while states matching a stored set still get its number.
    if (sets.size() >= kMaxRotationSets) return 0;
    sets.push_back(std::move(set));
    return static_cast<uint8_t>(sets.size());
}

// The full-cube path; false when it does not apply. Sets *plain when a texture is missing.
bool try_full_cube(BlockTableBuilder& builder, uint16_t state, const BlockListLine& line, StateInfo& info,
                   bool& plain) {
    std::shared_ptr<const JsonValue> file = assets_load_blockstate_json(builder.assets, line.name);
    if (!file || !file->is_object()) return false;
    const JsonValue* chosen = chosen_variant(*file, line.properties);
    if (!chosen) return false;
    const JsonValue* variant = chosen;
    // The first alternative decides the textures, tints and turns of the cube; the others matter
    // only for the rotation set. An empty list leaves no variant, and the state goes on to the
    // model path.
    if (const JsonArray* list = chosen->as_array()) variant = list->empty() ? nullptr : &list->front();
    if (!variant || !variant->is_object()) return false;
    const std::string* model = (*variant)["model"].as_string();
    if (!model) return false;
    const std::optional<CubeFaces>& cube = cube_faces(builder, strip_minecraft_prefix(*model));
    if (!cube) return false;

    // Copies, since the turns below belong to this state alone and the cached faces serve other
    // states as well.
    std::array<std::string, 6> textures = cube->textures;
    std::array<uint8_t, 6> tinted = cube->tinted;
    const uint64_t x = json_quarter_turns(json_get(*variant, "x")), y = json_quarter_turns(json_get(*variant, "y"));
    turn_cube(textures, x, y);
    // The tint marks turn along with the textures, so a tinted texture keeps its tint on whichever
    // side it ends up.
    turn_cube(tinted, x, y);
    // Set before the textures are looked up, so leaves that end up in a plain colour are still
    // marked as leaves.
    if (line.name.ends_with("leaves")) builder.table.state_leaves[state] = 1;
    const TintKind tint = blocks_tint_kind(line.name, line.properties);
    // Gives 1 (OpaqueCube), or 2 (TransparentCube) when the model asks for translucent drawing.
    uint8_t kind = static_cast<uint8_t>(1 + cube->force_translucent);
    for (int face = 0; face < 6; ++face) {
        auto [layer, alpha] = blocks_texture_layer(builder.textures, *builder.jar, textures[face], false);
        if (alpha == AlphaKind::Missing) {
            // Returns true because the state is a cube and must not be tried as a model. The
            // half-filled info does not matter: make_plain starts from a fresh record.
            plain = true;
            return true;
        }
        // One cutout face makes the whole cube transparent, as the render kind is held per state
        // and not per face.
        if (alpha == AlphaKind::Cutout) kind = static_cast<uint8_t>(RenderKind::TransparentCube);
        info.face_layers[face] = layer;
        info.face_tints[face] = tinted[face] ? tint : 0;
    }
    info.render_kind = static_cast<RenderKind>(kind);
    info.collision_shape = 1;
    info.model = 0;
    // try_emplace keeps the first entry, so the first state of a block drawn this way supplies its
    // south face, index 5.
    builder.table.cube_face_textures.try_emplace(line.name, FaceTexture{info.face_layers[5], info.face_tints[5]});
    builder.table.state_rotation_set[state] = rotation_set_for(builder, *chosen);
    return true;
}

// The texture the "particle" entry of the model's chain names.
const std::optional<std::string>& particle_name(BlockTableBuilder& builder, const std::string& model) {
    auto found = builder.particle_names.find(model);
    if (found != builder.particle_names.end()) return found->second;
    const TextureEntries entries = collect_textures(model_chain(builder.assets, model));
    auto particle = entries.find("particle");
    std::optional<std::string> name;
    if (particle != entries.end()) name = follow_texture(entries, particle->second.texture, nullptr);
    return builder.particle_names.emplace(model, std::move(name)).first->second;
}

// The state's particle texture from its first model's "particle" entry; refs are what
// assets_read_blockstate gives for the state.
void set_particle(BlockTableBuilder& builder, uint16_t state, const BlockListLine& line, const StateInfo& info,
                  bool visible, const std::optional<std::vector<ModelRef>>& refs) {
    // When refs holds a list it must not be empty, because its first model is read without a
    // check.
    if (refs) {
        const std::optional<std::string>& name = particle_name(builder, refs->front().model);
        if (name) {
            auto [layer, alpha] = blocks_texture_layer(builder.textures, *builder.jar, *name, false);
            if (alpha != AlphaKind::Missing) {
                bool tinted = false;
                // Bytes 1 to 7 are block tints. The plain colours start at 8 and do not count, so
                // a plain-coloured state with a usable particle texture gets it untinted.
                for (uint8_t t : info.face_tints) tinted = tinted || (t >= 1 && t <= 7);
                // Model states carry their tint in the quads, in bits 16 to 23 of each corner
                // word. The state's model must therefore already be in the table's list when this
                // runs.
                if (!tinted && info.render_kind == RenderKind::Model && info.model < builder.table.models.size())
                    for (const BakedQuad& q : builder.table.models[info.model])
                        tinted = tinted || ((q.corner_words[0] >> 16) & 0xFF) != 0;
                // The particle of grass_block stays untinted even when faces of the block are
                // tinted.
                const TintKind kind = line.name == "grass_block" ? 0 : blocks_tint_kind(line.name, line.properties);
                builder.table.state_particle[state] = ParticleTexture{layer, tinted ? kind : uint8_t{0}};
                return;
            }
        }
    }
    // Without a particle texture of its own, a visible state uses its south face. For a
    // plain-coloured state that face has layer 0, which block_state_particle reads as no particle
    // texture.
    if (visible) builder.table.state_particle[state] = ParticleTexture{info.face_layers[5], info.face_tints[5]};
}

// Replaces whatever a failed attempt left in info with a full cube on layer 0. That layer is
// white, so the tint byte alone gives the colour. The block's name goes into the summary list
// once, however many of its states end here.
void make_plain(BlockTableBuilder& builder, uint16_t state, const std::string& block, StateInfo& info) {
    info = StateInfo{};
    info.face_tints.fill(plain_colour_index(state));
    info.collision_shape = 1;
    info.render_kind = RenderKind::OpaqueCube;
    ++builder.visible;
    if (builder.untextured_seen.insert(block).second) builder.untextured.push_back(block);
}

// Decides how one state is drawn, counts it once as visible or invisible, and stores its record.
// The id must lie within the table's lists, which the caller checks; the largest table id, 0xfffe,
// also makes the narrowing to 16 bits lossless.
void build_state(BlockTableBuilder& builder, const BlockListLine& line) {
    const uint16_t state = static_cast<uint16_t>(line.id);
    const std::string& block = line.name;
    StateInfo info;
    // The models the blockstate file gives the state, read once for both the model
    // path and the particle.
    std::optional<std::optional<std::vector<ModelRef>>> read_refs;
    // Reads on first use, so air and water never load a blockstate file here. The outer optional
    // tells whether the read took place, the inner one whether it gave models.
    const auto refs = [&]() -> const std::optional<std::vector<ModelRef>>& {
        if (!read_refs) read_refs.emplace(assets_read_blockstate(builder.assets, StateProperties{line.name, line.properties}));
        return *read_refs;
    };
    // Done means the branch has already counted the state and set its particle; the other three
    // leave both to the switch below.
    enum class Fate { Visible, Hidden, Plain, Done } fate = Fate::Hidden;

    if (block == "air" || block == "cave_air" || block == "void_air" || block == "bubble_column") {
        fate = Fate::Hidden;
    } else if (block == "water") {
        auto [layer, alpha] = blocks_texture_layer(builder.textures, *builder.jar, "block/water_still", false);
        if (alpha == AlphaKind::Missing) {
            fate = Fate::Plain;
        } else {
            info.face_layers.fill(layer);
            info.face_tints.fill(kTintWater);
            info.render_kind = RenderKind::Water;
            ++builder.visible;
            builder.table.state_particle[state] = ParticleTexture{layer, kTintWater};
            fate = Fate::Done;
        }
    } else if (block == "lava") {
        auto [layer, alpha] = blocks_texture_layer(builder.textures, *builder.jar, "block/lava_still", true);
        if (alpha == AlphaKind::Missing) {
            fate = Fate::Plain;
        } else {
            // Lava keeps render kind Hidden and counts as invisible, yet its record holds the
            // still texture on six faces.
            info.face_layers.fill(layer);
            ++builder.invisible;
            set_particle(builder, state, line, info, false, refs());
            fate = Fate::Done;
        }
    } else {
        bool plain = false;
        if (try_full_cube(builder, state, line, info, plain)) {
            fate = plain ? Fate::Plain : Fate::Visible;
        } else {
            const TintKind tint = blocks_tint_kind(block, line.properties);
            switch (block_model_for_state(builder, state, line, tint, refs(), info)) {
                case ModelOutcome::Drawn: fate = Fate::Visible; break;
                case ModelOutcome::Hidden: fate = Fate::Hidden; break;
                case ModelOutcome::PlainColour: fate = Fate::Plain; break;
            }
        }
    }

    switch (fate) {
        case Fate::Visible:
            ++builder.visible;
            set_particle(builder, state, line, info, true, refs());
            break;
        case Fate::Plain:
            // Must come before set_particle, which reads the tints and layers of the finished
            // record.
            make_plain(builder, state, block, info);
            set_particle(builder, state, line, info, true, refs());
            break;
        case Fate::Hidden:
            // Drops what the model path may have written, so a hidden state is stored as a zeroed
            // record.
            info = StateInfo{};
            ++builder.invisible;
            // Signs and banners are not drawn by the chunk mesher but still get a particle
            // texture, taken from their model. Other hidden states keep none.
            if (block.ends_with("_sign") || block.find("banner") != std::string::npos)
                set_particle(builder, state, line, info, false, refs());
            break;
        case Fate::Done: break;
    }
    builder.table.states[state] = info;
}

// Writes the counts in the player's language. Layer 0 is the built-in white and is left out of the
// texture count, so the table must have its base layers by now. With 15 untextured blocks the text
// says 15 and names the first 12.
std::string summary_text(const BlockTableBuilder& builder, size_t lines) {
    const BlockStateTable& t = builder.table;
    std::string text = std::to_string(lines) + " blok-toestanden: " + std::to_string(builder.visible) + " zichtbaar, " +
                       std::to_string(builder.invisible) + " onzichtbaar; " + std::to_string(t.models.size()) +
                       " modellen, " + std::to_string(t.shapes.size()) + " botsvormen, " +
                       std::to_string(t.texture_layers.size() - 1) + " texturen";
    if (!builder.untextured.empty()) {
        text += "; zonder textuur (" + std::to_string(builder.untextured.size()) + "): ";
        for (size_t i = 0; i < builder.untextured.size() && i < kSummaryUntexturedNames; ++i)
            text += (i ? ", " : "") + builder.untextured[i];
    }
    return text;
}

// Replaces the collision and outline shapes of the states with the built-in ones. Setting
// ZARN_MODEL_SHAPES keeps the shapes the build made.
void apply_builtin_shapes(BlockStateTable& table, size_t lines) {
    if (env_get("ZARN_MODEL_SHAPES")) return;
    const std::optional<BlockShapes>& builtin = block_shapes_init();
    // The built-in shapes are matched by state id alone, so they apply only when the sizes agree.
    // A list of 99 lines with 99 as its largest id has 100 states and keeps its own shapes.
    if (!builtin || builtin->states.size() != table.states.size() || builtin->states.size() != lines) return;
    ShapeInternCache cache;
    for (size_t i = 0; i < table.states.size(); ++i) {
        auto [collision, outline] = builtin->states[i];
        table.states[i].collision_shape = blocks_intern_shape(cache, builtin->shapes, collision, table.shapes);
        table.state_outline_shape[i] = blocks_intern_shape(cache, builtin->shapes, outline, table.shapes);
    }
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    ReadOnlyFile file = TRY(read_only_file_open(path.string()));
    const uint64_t size = TRY(read_only_file_size(file));
    // Checked before the size is narrowed to size_t, which could otherwise cut it short where
    // size_t has 32 bits.
    if (size > SIZE_MAX / 2) return other_error("bestand is te groot");
    std::string text(static_cast<size_t>(size), '\0');
    TRY(read_only_file_read_at(file, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size())));
    if (!text_is_utf8(text)) return invalid_data("bestand is geen tekst");
    return text;
}

}  // namespace

// Gives the model's file and then its parents, child first. A missing file ends the chain with
// what was found, so the result can be empty. The limit on the number of files stops parents that
// refer to each other.
std::vector<const JsonValue*> model_chain(AssetCache& assets, std::string_view model) {
    std::vector<const JsonValue*> chain;
    // The parents' names point into the cached files, which stay for the whole pass.
    std::string_view name = strip_minecraft_prefix(model);
    for (int files = 0; files < kModelChainFiles; ++files) {
        const JsonValue* file = assets_load_model_json(assets, name);
        if (!file) break;
        chain.push_back(file);
        const std::string* parent = (*file)["parent"].as_string();
        if (!parent) break;
        name = strip_minecraft_prefix(*parent);
    }
    return chain;
}

BlockStateTable blocks_build_state_table(std::span<const BlockListLine> lines, ZipArchive& jar,
                                         std::vector<std::string>* entries_read, unsigned threads) {
    BlockTableBuilder builder;
    builder.jar = &jar;
    builder.assets = asset_cache_new(jar);
    builder.assets.entries_read = entries_read;
    block_table_apply_lines(builder.table, lines);
    // The texture store writes straight into the table's lists through these pointers, so
    // builder.table has to stay in place until the last texture is loaded.
    builder.textures.layers = &builder.table.texture_layers;
    builder.textures.animations = &builder.table.texture_animations;
    builder.textures.entries_read = entries_read;
    // Every read is noted where the build makes it, so a list of reads keeps to one thread.
    if (threads == 0) threads = block_table_build_threads();
    if (threads > 1 && !entries_read) block_table_prefetch(builder, lines, threads);

    const size_t count = builder.table.states.size();
    // Lines with ids beyond the table are skipped. If two lines share an id, the record of the
    // later one stays.
    for (const BlockListLine& line : lines)
        if (line.id < count) build_state(builder, line);

    // In the order of fluid_layers. The flags for the still textures match the ones build_state
    // passes for them.
    static constexpr std::pair<const char*, bool> kFluidTextures[5] = {
        {"block/water_still", false}, {"block/water_flow", false}, {"block/water_overlay", false},
        {"block/lava_still", true},   {"block/lava_flow", true}};
    for (size_t i = 0; i < 5; ++i) {
        auto [layer, alpha] = blocks_texture_layer(builder.textures, jar, kFluidTextures[i].first, kFluidTextures[i].second);
        builder.table.fluid_layers[i] = alpha == AlphaKind::Missing ? 0 : layer;
    }
    // Made before the built-in shapes are added, so the shape count covers only those present at
    // this point.
    builder.table.summary = summary_text(builder, lines.size());
    for (const char* name : {"grass", "foliage"}) {
        // Noted here by hand, because blocks_load_colormap is not given the list.
        if (entries_read) entries_read->push_back("assets/minecraft/textures/colormap/" + std::string(name) + ".png");
        (name[0] == 'g' ? builder.table.grass_colormap : builder.table.foliage_colormap) = blocks_load_colormap(jar, name);
    }
    // Has to follow the state loop: build_state stores whole records and would overwrite the
    // collision shapes set here.
    apply_builtin_shapes(builder.table, lines.size());
    blocks_default_tint_table(builder.table.tint_colours);
    // A member is not moved on return by itself; without std::move the whole table would be
    // copied.
    return std::move(builder.table);
}

Result<BlockStateTable> blocks_load(const std::filesystem::path& data_folder) {
    // Kept in a local because blocks_load_listed gets the jar list only as a view.
    const BlockTableTexts texts = TRY(blocks_read_texts(data_folder));
    return blocks_load_listed(data_folder / "blocks.txt", block_list_parse(texts.block_list), texts.jar_list);
}

Result<BlockStateTable> blocks_load_listed(const std::filesystem::path& list_path, std::span<const BlockListLine> lines,
                                           std::string_view jar_list) {
    if (lines.empty()) return other_error(list_path.string() + " is leeg");
    const std::string jar_path = client_jar_path_parse(jar_list);
    Result<ZipArchive> jar = zip_open(jar_path);
    if (!jar) return other_error("kan " + jar_path + " niet openen: " + jar.error().message);
    return blocks_build_state_table(lines, *jar);
}

Result<BlockTableTexts> blocks_read_texts(const std::filesystem::path& data_folder) {
    const std::filesystem::path list_path = data_folder / "blocks.txt";
    BlockTableTexts texts;
    Result<std::string> list_text = read_text_file(list_path);
    // Any failed read is reported as a missing list, also when the file is too large or is not
    // UTF-8.
    if (!list_text) return other_error(list_path.string() + " ontbreekt");
    texts.block_list = std::move(list_text).value();
    Result<std::string> jar_text = read_text_file(data_folder / "client-jar.txt");
    if (!jar_text) {
        // The empty list is the first fault blocks_load names.
        if (block_list_parse(texts.block_list).empty()) return other_error(list_path.string() + " is leeg");
        return other_error("client-jar.txt ontbreekt");
    }
    texts.jar_list = std::move(jar_text).value();
    return texts;
}

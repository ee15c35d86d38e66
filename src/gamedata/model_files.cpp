/*
 * Turns Minecraft's model files into lists of textured quads and boxes. assets_resolve_model walks
 * from a model up its parents, gathering texture variables and the first element list, and
 * add_element makes the quads: corners in block units, rotated as the element asks, then turned
 * with the whole model. Parsed files and finished models are kept in the AssetCache passed along,
 * and so are failed reads and empty models, so work is not repeated.
 */
#include "gamedata/model_files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The index is the Direction value. kCornerPicks and default_uv number the faces the same way, so
// the four must change together.
constexpr const char* kDirectionNames[kDirectionCount] = {"west", "east", "down", "up", "north", "south"};

using Vec3 = std::array<float, 3>;

// Quarter turns of the whole model, as counts and not degrees.
struct TurnedModel {
    uint64_t x = 0;
    uint64_t y = 0;
};

// Turns about the block's centre, x before y. One x turn takes (0.5, 1, 0.25) on the top to (0.5,
// 0.25, 0) on the north side, just as turn_direction_x takes up to north; points and directions
// must keep agreeing.
Vec3 turn_point(Vec3 p, TurnedModel turns) {
    for (uint64_t i = 0; i < turns.x % 4; ++i) p = {p[0], p[2], 1.0f - p[1]};
    for (uint64_t i = 0; i < turns.y % 4; ++i) p = {1.0f - p[2], p[1], p[0]};
    return p;
}

Direction turn_direction(Direction d, TurnedModel turns) {
    for (uint64_t i = 0; i < turns.x % 4; ++i) d = turn_direction_x(d);
    for (uint64_t i = 0; i < turns.y % 4; ++i) d = turn_direction_y(d);
    return d;
}

// Exactly three numbers, else nothing.
std::optional<Vec3> read_vec3(const JsonValue& value) {
    const JsonArray* array = value.as_array();
    if (!array || array->size() != 3) return std::nullopt;
    Vec3 out{};
    for (size_t i = 0; i < 3; ++i) {
        std::optional<double> n = (*array)[i].as_number();
        if (!n) return std::nullopt;
        out[i] = static_cast<float>(*n);
    }
    return out;
}

using TextureVariables = std::unordered_map<std::string, std::string>;

const std::string* find_variable(const TextureVariables& variables, std::string_view name) {
    auto found = variables.find(std::string(name));
    return found == variables.end() ? nullptr : &found->second;
}

// A face's texture after following its "#name" references; nothing drops the face.
std::optional<std::string> resolve_texture(const TextureVariables& variables, const std::string& start) {
    std::string text = start;
    int steps = 0;
    while (text.starts_with('#') && steps < kTextureReferenceSteps) {
        if (variables.empty()) return std::nullopt;
        const std::string* next = find_variable(variables, std::string_view(text).substr(1));
        if (!next) return std::nullopt;
        text = *next;
        ++steps;
    }
    // Still a reference after the last allowed step, as when "#a" and "#b" name each other: the
    // face is dropped.
    if (text.starts_with('#')) return std::nullopt;
    return std::string(strip_minecraft_prefix(text));
}

// The rotation an element has of its own, by any angle about its own origin, apart from the
// quarter turns of the model.
struct ElementRotation {
    bool rotated = false;
    float cos_angle = 1.0f;
    float sin_angle = 0.0f;
    float rescale = 1.0f;
    Vec3 origin{0.5f, 0.5f, 0.5f};
    int axis = 1;  // 0 x, 1 y, 2 z
};

ElementRotation read_rotation(const JsonValue& element) {
    ElementRotation r;
    const JsonValue* rotation = json_get(element, "rotation");
    if (!rotation || !rotation->is_object()) return r;
    std::optional<double> angle = (*rotation)["angle"].as_number();
    // An angle of 0 counts as not rotated, so the element still gets its box in add_element.
    if (!angle || *angle == 0) return r;
    r.rotated = true;
    const float radians = static_cast<float>(*angle) * 0.017453292f;
    r.cos_angle = std::cos(radians);
    r.sin_angle = std::sin(radians);
    if (std::optional<Vec3> origin = read_vec3((*rotation)["origin"]))
        r.origin = {(*origin)[0] / 16.0f, (*origin)[1] / 16.0f, (*origin)[2] / 16.0f};
    const std::string_view axis = (*rotation)["axis"].string_or("");
    r.axis = axis == "x" ? 0 : axis == "z" ? 2 : 1;
    // Stretches the two turned axes so a slanted plane spans its full width again: at 45 degrees
    // by 1 / 0.707 = 1.414. The floor of 0.5 caps the factor at 2 and avoids dividing by nearly 0
    // around 90 degrees.
    if ((*rotation)["rescale"].bool_or(false))
        r.rescale = 1.0f / std::max(std::fabs(r.cos_angle), 0.5f);
    return r;
}

// The coordinate along the axis is neither turned nor rescaled. About y by 90 degrees, with the
// default origin and no rescale, (1, 0, 0.5) goes to (0.5, 0, 0).
Vec3 rotate_corner(Vec3 corner, const ElementRotation& r) {
    const float x = corner[0] - r.origin[0], y = corner[1] - r.origin[1], z = corner[2] - r.origin[2];
    const float c = r.cos_angle, s = r.sin_angle, k = r.rescale;
    Vec3 p{x, y, z};
    if (r.axis == 0) {
        p[1] = (c * y - s * z) * k;
        p[2] = (c * z + s * y) * k;
    } else if (r.axis == 1) {
        p[0] = (c * x + s * z) * k;
        p[2] = (c * z - s * x) * k;
    } else {
        p[0] = (c * x - s * y) * k;
        p[1] = (c * y + s * x) * k;
    }
    return {p[0] + r.origin[0], p[1] + r.origin[1], p[2] + r.origin[2]};
}

// For each face, which of (from, to) each corner takes per axis: 0 from, 1 to.
constexpr uint8_t kCornerPicks[kDirectionCount][4][3] = {
    {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}},  // west
    {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}},  // east
    {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},  // down
    {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // up
    {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},  // north
    {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}},  // south
};

// The part of the texture a face shows when it gives no uv, as left, top, right, bottom in
// sixteenths. Textures run down while y runs up, hence 16 - y. A box from (0, 0, 0) to (16, 8, 16)
// gives its south face {0, 8, 16, 16}, the lower half.
std::array<float, 4> default_uv(int face, const Vec3& f, const Vec3& t) {
    switch (face) {
        case 0: return {f[2], 16 - t[1], t[2], 16 - f[1]};
        case 1: return {16 - t[2], 16 - t[1], 16 - f[2], 16 - f[1]};
        case 2: return {f[0], 16 - t[2], t[0], 16 - f[2]};
        case 3: return {f[0], f[2], t[0], t[2]};
        case 4: return {16 - t[0], 16 - t[1], 16 - f[0], 16 - f[1]};
        default: return {f[0], 16 - t[1], t[0], 16 - f[1]};
    }
}

std::optional<Direction> direction_named(std::string_view name) {
    for (int i = 0; i < kDirectionCount; ++i)
        if (name == kDirectionNames[i]) return static_cast<Direction>(i);
    return std::nullopt;
}

// Adds one element: a box when it is not rotated, and a quad for each face with a usable texture.
// An element without a proper "from" and "to" adds nothing; a bad face drops only itself.
void add_element(ResolvedModel& out, const JsonValue& element, const TextureVariables& variables,
                 TurnedModel turns) {
    std::optional<Vec3> from_raw = read_vec3(element["from"]);
    std::optional<Vec3> to_raw = read_vec3(element["to"]);
    if (!from_raw || !to_raw) return;
    // Model files count 16 units to a block. The raw values are kept as well, because default_uv
    // works in those units.
    const Vec3 from{(*from_raw)[0] / 16.0f, (*from_raw)[1] / 16.0f, (*from_raw)[2] / 16.0f};
    const Vec3 to{(*to_raw)[0] / 16.0f, (*to_raw)[1] / 16.0f, (*to_raw)[2] / 16.0f};
    const ElementRotation rotation = read_rotation(element);
    const bool shade_off = element["shade"].as_bool() == std::optional<bool>(false);

    if (!rotation.rotated) {
        // A turn can swap the low and high corner, so they are sorted again per axis: one y turn
        // takes (0, 0, 0) to (1, 0, 0) and (0.25, 1, 1) to (0, 1, 0.25). A rotated element has no
        // such box, since its sides may be slanted.
        const Vec3 a = turn_point(from, turns), b = turn_point(to, turns);
        out.boxes.push_back({std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]),
                             std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2])});
    }

    const JsonObject* faces = element["faces"].as_object();
    if (!faces) return;
    for (int face = 0; face < kDirectionCount; ++face) {
        const JsonValue* spec = faces->find(kDirectionNames[face]);
        if (!spec || !spec->is_object()) continue;
        const std::string* texture_ref = (*spec)["texture"].as_string();
        if (!texture_ref) continue;
        std::optional<std::string> texture = resolve_texture(variables, *texture_ref);
        if (!texture) continue;

        ModelQuad quad;
        quad.texture = std::move(*texture);
        std::array<float, 4> uv = default_uv(face, *from_raw, *to_raw);
        if (const JsonArray* given = (*spec)["uv"].as_array(); given && given->size() == 4) {
            bool numbers = true;
            std::array<float, 4> read{};
            for (size_t i = 0; i < 4; ++i) {
                std::optional<double> n = (*given)[i].as_number();
                if (!n) numbers = false;
                else read[i] = static_cast<float>(*n);
            }
            // One value that is not a number keeps the whole default, so the two are never mixed.
            if (numbers) uv = read;
        }
        const uint64_t uv_turns = json_quarter_turns(json_get(*spec, "rotation"));
        // Only the presence of "tintindex" counts, not its value.
        quad.tinted = json_get(*spec, "tintindex") != nullptr;
        // Shade and cullface follow the side the face points to after the model's turns. The
        // element's own rotation is not counted.
        const Direction turned_face = turn_direction(static_cast<Direction>(face), turns);
        quad.shade = shade_off ? 1.0f : direction_shade(turned_face);
        if (std::optional<Direction> cull = direction_named((*spec)["cullface"].string_or("")))
            quad.cullface = turn_direction(*cull, turns);
        // Top left, bottom left, bottom right, top right: the same order as the corners in
        // kCornerPicks.
        const std::array<std::array<float, 2>, 4> pairs = {
            {{uv[0], uv[1]}, {uv[0], uv[3]}, {uv[2], uv[3]}, {uv[2], uv[1]}}};
        for (int k = 0; k < 4; ++k) {
            Vec3 corner;
            for (int axis = 0; axis < 3; ++axis)
                corner[axis] = kCornerPicks[face][k][axis] ? to[axis] : from[axis];
            // The element's rotation must come before the model's turns, because its origin and
            // axis are given for the unturned model.
            if (rotation.rotated) corner = rotate_corner(corner, rotation);
            quad.positions[k] = turn_point(corner, turns);
            // Each quarter turn shifts the pairs by one: with uv_turns 1, corner 0 takes pair 1
            // and corner 3 wraps round to pair 0.
            quad.uvs[k] = pairs[(k + uv_turns) % 4];
        }
        out.quads.push_back(std::move(quad));
    }
}

}  // namespace

Result<std::string> asset_read_text(AssetCache& cache, const std::string& entry) {
    if (!cache.jar) return not_found(entry);
    // Noted before the read, so entries that turn out to be missing are listed too.
    if (cache.entries_read) cache.entries_read->push_back(entry);
    return zip_read_text(*cache.jar, entry);
}

AssetCache asset_cache_new(ZipArchive& jar) {
    AssetCache cache;
    // Only a pointer is kept, so the jar must outlive the cache.
    cache.jar = &jar;
    return cache;
}

// Quarter turns from 0 to 3 out of degrees: 270 gives 3, -90 becomes 270 and gives 3 too, and 100
// gives 1 as the rest is dropped. Anything that is not a number gives 0.
uint64_t json_quarter_turns(const JsonValue* value) {
    if (!value) return 0;
    std::optional<double> number = value->as_number();
    if (!number || std::isnan(*number)) return 0;
    int64_t whole;
    // The limits are 2^63 and -2^63; casting a double beyond them would be undefined, so it is
    // clamped first.
    if (*number >= 9.2233720368547758e18) whole = std::numeric_limits<int64_t>::max();
    else if (*number <= -9.2233720368547758e18) whole = std::numeric_limits<int64_t>::min();
    else whole = static_cast<int64_t>(*number);
    int64_t degrees = whole % 360;
    if (degrees < 0) degrees += 360;
    return static_cast<uint64_t>(degrees / 90);
}

float direction_shade(Direction face) {
    switch (face) {
        case Direction::West:
        case Direction::East: return 0.6f;
        case Direction::Down: return 0.5f;
        case Direction::Up: return 1.0f;
        default: return 0.8f;
    }
}

Direction turn_direction_x(Direction face) {
    switch (face) {
        case Direction::Down: return Direction::South;
        case Direction::South: return Direction::Up;
        case Direction::Up: return Direction::North;
        case Direction::North: return Direction::Down;
        default: return face;
    }
}

// Matches the y step of turn_point: north, at z = 0, goes to x = 1, which is east. Up and down lie
// on the axis and stay.
Direction turn_direction_y(Direction face) {
    switch (face) {
        case Direction::West: return Direction::North;
        case Direction::North: return Direction::East;
        case Direction::East: return Direction::South;
        case Direction::South: return Direction::West;
        default: return face;
    }
}

// A file that is missing or does not parse is kept as an empty entry, so it is tried once and
// gives null from then on. The result points into the cache and is not the caller's to free.
const JsonValue* assets_load_model_json(AssetCache& cache, std::string_view name) {
    auto found = cache.model_files.find(name);
    if (found == cache.model_files.end()) {
        std::optional<JsonValue> parsed;
        Result<std::string> text = asset_read_text(cache, "assets/minecraft/models/" + std::string(name) + ".json");
        if (text) {
            Result<JsonValue> value = json_parse(*text);
            if (value) parsed = std::move(value).value();
        }
        found = cache.model_files.emplace(std::string(name), std::move(parsed)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void model_add_texture_variables(const JsonValue& file, TextureVariables& variables) {
    const JsonObject* textures = file["textures"].as_object();
    if (!textures) return;
    for (const JsonMember& member : *textures) {
        const std::string* value = member.value.as_string();
        if (!value) value = member.value["sprite"].as_string();
        // emplace leaves a name that is already there. Files are added from child to parent, so
        // the child's texture wins.
        if (value) variables.emplace(member.key, *value);
    }
}

std::shared_ptr<const ResolvedModel> assets_resolve_model(AssetCache& cache, const ModelRef& ref) {
    if (auto hit = cache.resolved_models.find(ModelKeyView{ref.model, ref.x, ref.y}); hit != cache.resolved_models.end())
        return hit->second;

    TextureVariables variables;
    const JsonArray* elements = nullptr;
    // The names point into the cached files, which stay for the whole pass.
    std::string_view name = strip_minecraft_prefix(ref.model);
    // The limit ends a chain that runs in a circle, such as a model that names itself as its
    // parent.
    for (int files = 0; files < kModelChainFiles; ++files) {
        const JsonValue* file = assets_load_model_json(cache, name);
        if (!file) break;
        model_add_texture_variables(*file, variables);
        // The nearest file with elements wins. The walk still goes on, since its parents may
        // define textures those elements refer to.
        if (!elements) elements = (*file)["elements"].as_array();
        const std::string* parent = (*file)["parent"].as_string();
        if (!parent) break;
        name = strip_minecraft_prefix(*parent);
    }

    auto model = std::make_shared<ResolvedModel>();
    if (elements) {
        model->quads.reserve(elements->size() * kDirectionCount);
        const TurnedModel turns{ref.x, ref.y};
        for (const JsonValue& element : *elements)
            if (element.is_object()) add_element(*model, element, variables, turns);
    }
    std::shared_ptr<const ResolvedModel> shared = std::move(model);
    // An empty model is kept as well, so a missing one does not have its chain walked again.
    cache.resolved_models.emplace(ModelKey{ref.model, ref.x, ref.y}, shared);
    return shared;
}

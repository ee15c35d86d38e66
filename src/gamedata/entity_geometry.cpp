#include "gamedata/entity_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "foundation/json.h"

namespace {

// Inheritance chains of the older layout are a few links long; a longer one is a loop.
constexpr int kGeometryParentDepth = 16;
constexpr double kGeoFeetY = 24;

Geo3 geo_triple(const JsonValue& value, Geo3 fallback = {}) {
    const JsonArray* items = value.as_array();
    if (!items || items->size() != 3) return fallback;
    Geo3 out{};
    for (size_t i = 0; i < 3; ++i) {
        const double n = (*items)[i].number_or(0);
        out[i] = std::isfinite(n) ? n : 0;
    }
    return out;
}

std::optional<double> geo_number(const JsonValue& value) {
    const std::optional<double> n = value.as_number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

GeoFace geo_face(const JsonValue& face) {
    GeoFace out;
    const JsonArray* uv = face["uv"].as_array();
    const JsonArray* size = face["uv_size"].as_array();
    if (!uv || uv->size() != 2) return out;
    out.present = true;
    out.u = (*uv)[0].number_or(0);
    out.v = (*uv)[1].number_or(0);
    if (size && size->size() == 2) {
        out.width = (*size)[0].number_or(0);
        out.height = (*size)[1].number_or(0);
    }
    return out;
}

GeoCube geo_cube(const JsonValue& value) {
    GeoCube cube;
    cube.origin = geo_triple(value["origin"]);
    cube.size = geo_triple(value["size"]);
    if (const JsonValue* rotation = json_get(value, "rotation")) {
        cube.rotation = geo_triple(*rotation);
        cube.rotated = cube.rotation != Geo3{};
    }
    if (const JsonValue* pivot = json_get(value, "pivot")) cube.pivot = geo_triple(*pivot);
    const JsonValue& uv = value["uv"];
    if (const JsonArray* box = uv.as_array(); box && box->size() == 2) {
        cube.u = (*box)[0].number_or(0);
        cube.v = (*box)[1].number_or(0);
    } else if (uv.is_object()) {
        cube.per_face = true;
        static constexpr std::array<std::string_view, 6> kNames{"up", "down", "north", "south", "east", "west"};
        for (size_t i = 0; i < kNames.size(); ++i) cube.faces[i] = geo_face(uv[kNames[i]]);
    }
    cube.inflate = geo_number(value["inflate"]);
    cube.mirror = value["mirror"].as_bool();
    return cube;
}

GeoBone geo_bone(const JsonValue& value) {
    GeoBone bone;
    bone.name = std::string(value["name"].string_or(""));
    bone.parent = std::string(value["parent"].string_or(""));
    bone.pivot = geo_triple(value["pivot"]);
    bone.rotation = geo_triple(value["rotation"]);
    // A rest turn kept as the bind pose is the turn the bone is drawn with.
    if (bone.rotation == Geo3{}) bone.rotation = geo_triple(value["bind_pose_rotation"]);
    bone.inflate = geo_number(value["inflate"]);
    bone.mirror = value["mirror"].as_bool();
    // A bone that is never drawn keeps its place in the tree but shows nothing.
    if (value["neverRender"].bool_or(false)) return bone;
    if (const JsonArray* cubes = value["cubes"].as_array())
        for (const JsonValue& cube : *cubes) bone.cubes.push_back(geo_cube(cube));
    return bone;
}

void add_bones(Geometry& geometry, const JsonValue& bones) {
    const JsonArray* list = bones.as_array();
    if (!list) return;
    for (const JsonValue& value : *list) {
        GeoBone bone = geo_bone(value);
        auto same = std::find_if(geometry.bones.begin(), geometry.bones.end(),
                                 [&](const GeoBone& b) { return b.name == bone.name; });
        if (same != geometry.bones.end())
            *same = std::move(bone);
        else
            geometry.bones.push_back(std::move(bone));
    }
}

// The older layout: one member per geometry, "name" or "name:parent".
Result<Geometry> legacy_geometry(const JsonObject& file, std::string_view key, int depth) {
    if (depth > kGeometryParentDepth) return other_error("geometrie erft in een kring: " + std::string(key));
    const JsonValue* body = file.find(key);
    if (!body) return other_error("onbekende geometrie: " + std::string(key));
    const size_t colon = key.find(':');
    Geometry geometry;
    if (colon != std::string_view::npos) {
        const std::string_view parent = key.substr(colon + 1);
        const auto found = std::find_if(file.begin(), file.end(), [&](const JsonMember& m) {
            return m.key == parent || (m.key.starts_with(parent) && m.key.size() > parent.size() &&
                                       m.key[parent.size()] == ':');
        });
        if (found == file.end()) return other_error("onbekende geometrie: " + std::string(parent));
        geometry = TRY(legacy_geometry(file, found->key, depth + 1));
    }
    geometry.id = std::string(key.substr(0, colon));
    if (auto w = geo_number((*body)["texturewidth"])) geometry.texture_width = *w;
    if (auto h = geo_number((*body)["textureheight"])) geometry.texture_height = *h;
    add_bones(geometry, (*body)["bones"]);
    return geometry;
}

// The vendor's game reads its JSON with comments allowed; they are blanked here, outside
// strings, so the strict reader takes such a file too.
std::string without_comments(std::string_view text) {
    std::string out(text);
    bool in_string = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (in_string) {
            if (out[i] == '\\') ++i;
            else if (out[i] == '"') in_string = false;
        } else if (out[i] == '"') {
            in_string = true;
        } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// Our space from the vendor's: y turned over around the feet.
Geo3 flip(const Geo3& p) { return {p[0], kGeoFeetY - p[1], p[2]}; }
Geo3 minus(const Geo3& a, const Geo3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

std::string snake_case(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            const char before = i > 0 ? name[i - 1] : '\0';
            if ((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9')) out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// "leg<n>" and its number, or nothing.
std::optional<size_t> leg_number(std::string_view bone) {
    if (!bone.starts_with("leg") || bone.size() < 4 || bone.size() > 5) return std::nullopt;
    size_t n = 0;
    const auto [end, error] = std::from_chars(bone.data() + 3, bone.data() + bone.size(), n);
    if (error != std::errc{} || end != bone.data() + bone.size()) return std::nullopt;
    return n;
}

std::string positional_leg(size_t index, size_t count) {
    static constexpr std::array<std::string_view, 2> kTwo{"right_leg", "left_leg"};
    static constexpr std::array<std::string_view, 4> kFour{"right_hind_leg", "left_hind_leg", "right_front_leg",
                                                           "left_front_leg"};
    static constexpr std::array<std::string_view, 8> kEight{
        "right_hind_leg",         "left_hind_leg",         "right_middle_hind_leg", "left_middle_hind_leg",
        "right_middle_front_leg", "left_middle_front_leg", "right_front_leg",       "left_front_leg"};
    if (count <= 2 && index < 2) return std::string(kTwo[index]);
    if (count <= 4 && index < 4) return std::string(kFour[index]);
    if (index < 8) return std::string(kEight[index]);
    return "leg" + std::to_string(index);
}

// The other side's name: every "right" becomes "left" and the other way round.
std::string other_side(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        if (name.substr(i).starts_with("right")) {
            out += "left";
            i += 5;
        } else if (name.substr(i).starts_with("left")) {
            out += "right";
            i += 4;
        } else {
            out += name[i++];
        }
    }
    return out;
}

// +x is the model's left: a part named for one side whose box sits on the other
// takes the other side's name. Where the box sits counts (some pivots lie across the
// middle); without a box the pivot does.
std::string side_checked(std::string name, const GeoBone& bone) {
    const bool right = name.find("right") != std::string::npos, left = name.find("left") != std::string::npos;
    if (right == left) return name;
    double x = bone.pivot[0];
    if (!bone.cubes.empty()) x = bone.cubes.front().origin[0] + bone.cubes.front().size[0] / 2;
    if ((right && x > 0) || (left && x < 0)) return other_side(name);
    return name;
}

// A name as one field of a model-text line: blanks, line breaks and other control
// bytes would split or end the line, so they become '_'; an empty name is "part".
std::string field_name(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) c = '_';
    return name.empty() ? "part" : name;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Bones that only mark where a held item or the waist's bend is: nothing to draw.
bool is_binding_bone(std::string_view name) {
    return name == "waist" || name == "rightItem" || name == "leftItem" || name == "held_item";
}

// Parts that hang from the root in our trees, whatever the vendor hangs them from.
bool is_trunk_part(std::string_view name) {
    return name == "head" || name == "body" || name == "right_arm" || name == "left_arm" || name == "right_leg" ||
           name == "left_leg";
}

struct OutCube {
    Geo3 origin{}, size{}, inflate{};
    double u = 0, v = 0;
    bool mirror = false;
    int faces = 63;
};

struct OutPart {
    std::string name;
    Geo3 pivot{}, rotation{};  // rotation in degrees
    std::vector<OutCube> cubes;
    std::vector<OutPart> children;
    bool keep = false;  // has a box somewhere below
};

Geo3 scaled(const Geo3& p, double divisor) { return {p[0] / divisor, p[1] / divisor, p[2] / divisor}; }

// A box relative to the pivot p, in our space; per-face cubes become one box per face.
void add_boxes(const GeoCube& cube, const GeoBone& bone, const Geo3& pivot, double divisor,
               std::vector<OutCube>& out) {
    const Geo3 origin = scaled(cube.origin, divisor), size = scaled(cube.size, divisor);
    OutCube box;
    box.origin = {origin[0] - pivot[0], pivot[1] - origin[1] - size[1], origin[2] - pivot[2]};
    box.size = size;
    const double inflate = cube.inflate.value_or(bone.inflate.value_or(0)) / divisor;
    box.inflate = {inflate, inflate, inflate};
    box.mirror = cube.mirror.value_or(bone.mirror.value_or(false));
    if (!cube.per_face) {
        box.u = cube.u;
        box.v = cube.v;
        out.push_back(box);
        return;
    }
    // Each face is a box of its own drawing one face, laid out so that the face's
    // rectangle lands where the file puts it. The UV size gives the box's size on the
    // face's two axes; a different geometric size goes into inflate on that axis.
    struct Slot {
        int bit;
        int axis_u, axis_v;  // which size the rectangle's width and height stand for
    };
    static constexpr std::array<Slot, 6> kSlots{{{0, 0, 2}, {1, 0, 2}, {2, 0, 1}, {3, 0, 1}, {4, 2, 1}, {5, 2, 1}}};
    // In the order a whole box emits its faces (-y, +y, -x, -z, +x, +z), so that six
    // per-face boxes draw exactly what one box would.
    for (const size_t i : {kGeoUp, kGeoDown, kGeoEast, kGeoNorth, kGeoWest, kGeoSouth}) {
        const GeoFace& face = cube.faces[i];
        if (!face.present) continue;
        OutCube one = box;
        one.faces = 1 << kSlots[i].bit;
        one.size[kSlots[i].axis_u] = std::abs(face.width);
        one.size[kSlots[i].axis_v] = std::abs(face.height);
        for (int axis = 0; axis < 3; ++axis) {
            const double spare = (box.size[axis] - one.size[axis]) / 2;
            one.origin[axis] += spare;
            one.inflate[axis] += spare;
        }
        const double fu = std::min(face.u, face.u + face.width), fv = std::min(face.v, face.v + face.height);
        const double w = one.size[0], h = one.size[1], d = one.size[2];
        switch (kSlots[i].bit) {
        case 0: one.u = fu - d, one.v = fv; break;
        case 1: one.u = fu - d - w, one.v = fv; break;
        case 2: one.u = fu - d, one.v = fv - d; break;
        case 3: one.u = fu - 2 * d - w, one.v = fv - d; break;
        case 4: one.u = fu, one.v = fv - d; break;
        default: one.u = fu - d - w, one.v = fv - d; break;
        }
        (void)h;
        out.push_back(one);
    }
}

void write_number(double value, std::string& out) {
    float f = static_cast<float>(value);
    if (std::abs(f) < 1e-6f) f = 0;
    // Four decimals hide the noise of a division without moving anything visibly.
    f = std::round(f * 10000.0f) / 10000.0f;
    if (f == 0) f = 0;  // no "-0"
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, f);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void write_fields(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        out += ' ';
        write_number(v, out);
    }
}

bool mark_kept(OutPart& part) {
    bool keep = !part.cubes.empty();
    for (OutPart& child : part.children) keep = mark_kept(child) || keep;
    part.keep = keep;
    return keep;
}

void write_part(const OutPart& part, uint32_t depth, double v_scale, std::string& out) {
    if (!part.keep && depth > 0) return;
    constexpr double kRadians = std::numbers::pi / 180.0;
    out += "p " + std::to_string(depth) + ' ' + part.name;
    write_fields(out, {part.pivot[0], part.pivot[1], part.pivot[2], part.rotation[0] * kRadians,
                       part.rotation[1] * kRadians, part.rotation[2] * kRadians, 1, 1, 1});
    out += '\n';
    for (const OutCube& c : part.cubes) {
        out += 'c';
        write_fields(out, {c.u, c.v, c.origin[0], c.origin[1], c.origin[2], c.size[0], c.size[1], c.size[2],
                           c.inflate[0], c.inflate[1], c.inflate[2], c.mirror ? 1.0 : 0.0, 1, v_scale, double(c.faces)});
        out += '\n';
    }
    for (const OutPart& child : part.children) write_part(child, depth + 1, v_scale, out);
}

void sort_children(OutPart& part) {
    std::stable_sort(part.children.begin(), part.children.end(),
                     [](const OutPart& a, const OutPart& b) { return a.name < b.name; });
    for (OutPart& child : part.children) sort_children(child);
}

}  // namespace

Result<std::vector<Geometry>> geometry_file_parse(std::string_view text) {
    const JsonValue document = TRY(json_parse(without_comments(text)));
    const JsonObject* file = document.as_object();
    if (!file) return other_error("geen geometriebestand");
    std::vector<Geometry> out;
    if (const JsonArray* list = document["minecraft:geometry"].as_array()) {
        for (const JsonValue& entry : *list) {
            Geometry geometry;
            const JsonValue& description = entry["description"];
            geometry.id = std::string(description["identifier"].string_or(""));
            if (auto w = geo_number(description["texture_width"])) geometry.texture_width = *w;
            if (auto h = geo_number(description["texture_height"])) geometry.texture_height = *h;
            add_bones(geometry, entry["bones"]);
            out.push_back(std::move(geometry));
        }
    }
    for (const JsonMember& member : *file) {
        if (!member.key.starts_with("geometry.")) continue;
        out.push_back(TRY(legacy_geometry(*file, member.key, 0)));
    }
    if (out.empty()) return other_error("geen geometrie in het bestand");
    return out;
}

std::string bone_part_name(std::string_view bone, const BoneNames& names, size_t leg_count) {
    for (const auto& [vendor, ours] : names.renames)
        if (vendor == bone) return ours;
    if (const std::optional<size_t> leg = leg_number(bone)) return positional_leg(*leg, leg_count);
    return snake_case(bone);
}

std::string geometry_layer_text(const Geometry& geometry, std::string_view layer, const BoneNames& names,
                                const LayerRecipe& recipe) {
    const double divisor = recipe.scale_divisor > 0 ? recipe.scale_divisor : 1;
    BoneNames naming = names;
    naming.renames.insert(naming.renames.begin(), recipe.renames.begin(), recipe.renames.end());
    const size_t leg_count = size_t(std::count_if(geometry.bones.begin(), geometry.bones.end(),
                                                  [](const GeoBone& b) { return leg_number(b.name).has_value(); }));
    auto kept = [&](const GeoBone& bone) {
        if (is_binding_bone(bone.name) || contains(recipe.left_out, bone.name)) return false;
        return recipe.only.empty() || contains(recipe.only, bone.name);
    };
    auto find_bone = [&](std::string_view name) -> const GeoBone* {
        for (const GeoBone& b : geometry.bones)
            if (b.name == name) return &b;
        return nullptr;
    };

    // One part per kept bone; a dropped bone's children hang from its nearest kept
    // ancestor, and the trunk parts from the root.
    std::vector<OutPart> parts;
    std::vector<std::string> parent_of;
    for (const GeoBone& bone : geometry.bones) {
        if (!kept(bone)) continue;
        OutPart part;
        part.name = field_name(side_checked(bone_part_name(bone.name, naming, leg_count), bone));
        const GeoBone* parent = find_bone(bone.parent);
        for (int hops = 0; parent && !kept(*parent) && hops < 64; ++hops) parent = find_bone(parent->parent);
        if (parent && !kept(*parent)) parent = nullptr;
        // The trunk hangs from the model's own root bone where it has one (a nested root
        // that carries the whole figure), else from ours.
        if (is_trunk_part(part.name)) {
            for (int hops = 0; parent && parent->name != "root" && hops < 64; ++hops)
                parent = find_bone(parent->parent);
            if (parent && (parent->name != "root" || !kept(*parent))) parent = nullptr;
        }
        const Geo3 pivot = scaled(bone.pivot, divisor);
        part.pivot = minus(flip(pivot), parent ? flip(scaled(parent->pivot, divisor)) : Geo3{});
        part.rotation = bone.rotation;
        if ((part.name == "body" || part.name == "upper_body") && part.rotation == Geo3{})
            part.rotation = recipe.body_turn;
        for (size_t i = 0; i < bone.cubes.size(); ++i) {
            const GeoCube& cube = bone.cubes[i];
            if (!cube.rotated) {
                add_boxes(cube, bone, pivot, divisor, part.cubes);
                continue;
            }
            const Geo3 centre{cube.origin[0] + cube.size[0] / 2, cube.origin[1] + cube.size[1] / 2,
                              cube.origin[2] + cube.size[2] / 2};
            const Geo3 cube_pivot = scaled(cube.pivot.value_or(centre), divisor);
            OutPart child;
            child.name = part.name + "_r" + std::to_string(i);
            child.pivot = minus(flip(cube_pivot), flip(pivot));
            child.rotation = cube.rotation;
            add_boxes(cube, bone, cube_pivot, divisor, child.cubes);
            part.children.push_back(std::move(child));
        }
        parts.push_back(std::move(part));
        parent_of.push_back(parent ? parent->name : std::string());
    }

    // Children before parents: move each part under its parent, deepest first.
    std::vector<std::string> vendor_names;
    for (const GeoBone& bone : geometry.bones)
        if (kept(bone)) vendor_names.push_back(bone.name);
    auto depth_of = [&](size_t index) {
        int depth = 0;
        for (std::string at = parent_of[index]; !at.empty() && depth < 64; ++depth) {
            const auto found = std::find(vendor_names.begin(), vendor_names.end(), at);
            if (found == vendor_names.end()) break;
            at = parent_of[size_t(found - vendor_names.begin())];
        }
        return depth;
    };
    std::vector<size_t> order(parts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<int> depths(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) depths[i] = depth_of(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depths[a] > depths[b]; });
    OutPart root;
    root.name = "root";
    for (size_t index : order) {
        const auto parent = std::find(vendor_names.begin(), vendor_names.end(), parent_of[index]);
        OutPart& target = parent == vendor_names.end() || parent_of[index].empty()
                              ? root
                              : parts[size_t(parent - vendor_names.begin())];
        if (&target == &parts[index]) continue;
        target.children.push_back(std::move(parts[index]));
    }
    // A part was moved into its parent before the parent itself moved (deeper first),
    // so the root's children now hold the whole tree.
    sort_children(root);
    if (!mark_kept(root)) return {};

    std::string out = "m " + std::string(layer);
    const double width = recipe.texture_width > 0 ? recipe.texture_width : geometry.texture_width;
    const double height = recipe.texture_height > 0 ? recipe.texture_height : geometry.texture_height;
    write_fields(out, {width, height});
    out += '\n';
    write_part(root, 0, recipe.v_scale > 0 ? recipe.v_scale : 1, out);
    return out;
}

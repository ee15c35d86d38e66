/*
 * Reads a line-based model text into layers of nested parts and keeps one such store for the whole
 * process. An "m" line opens a draft layer, "p" lines append parts with their depth to its flat
 * list, and "c" lines add boxes to the newest part; the next "m" or the end of the text folds that
 * list into a tree and stores it. The built-in text is parsed first and the data folder's file
 * over it. The first use of the process-wide store fixes its contents, so the call that names the
 * data folder has to come before any lookup.
 */
#include "render/model_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

#include "gamedata/entity_models_setup.h"
#include "platform/files.h"

namespace {

// A data file larger than this is not a model text but a mistake; reading it would
// only hold up the first frame that draws an entity.
constexpr size_t kModelFileMaxBytes = 64u << 20;
constexpr std::string_view kModelFileName = kEntityModelsFile;

// A file that set-up wrote carries its end mark; one cut short (a full disk, a copy
// broken off) is left out whole rather than giving half the mobs their shapes.
bool is_cut_short(std::string_view text) {
    // Only a text that opens with the set-up header has to carry the end mark; one without that
    // header passes here whatever its last line is.
    if (!text.starts_with(kEntityModelsHeader)) return false;
    while (text.ends_with('\n') || text.ends_with('\r')) text.remove_suffix(1);
    return !text.ends_with(std::string("\n") + std::string(kEntityModelsEnd));
}

// Has to stay an array rather than a pointer: model_text_builtin takes the length from sizeof.
const char kBuiltinModelText[] =
#include "data/entity_models.inc"
    ;

// A part as it stands in the text, before nesting: the depth is the only record of its parent
// until finish_layer uses it up.
struct FlatPart {
    uint32_t depth = 0;
    ModelPart part;
};

// The layer being read, from its "m" line until finish_layer moves its contents into the store.
struct LayerDraft {
    std::string name;
    float width = 0, height = 0;
    std::vector<FlatPart> parts;
    bool last_part_dropped = false;  // boxes after a dropped part go with it
};

// A decimal number with optional sign, fraction and exponent; anything else (empty,
// trailing bytes, "inf", "nan", beyond the f32 range) reads as 0.
float model_number(std::string_view field) {
    // from_chars does not accept a leading plus, so it is taken off first.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return 0;
    const size_t first = field.front() == '-' ? 1 : 0;
    if (first >= field.size()) return 0;
    const char lead = field[first];
    // from_chars would accept "inf" and "nan", so a digit or a point has to follow the sign; ".5"
    // still reads as 0.5.
    if (!(lead >= '0' && lead <= '9') && lead != '.') return 0;
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size() || !std::isfinite(value)) return 0;
    return value;
}

uint32_t model_depth(std::string_view field) {
    const float value = model_number(field);
    if (!(value > 0)) return 0;
    // Converting a float beyond the uint32_t range is undefined, so such values are capped first.
    // The float constant rounds up to 2^32, and every float below it fits.
    if (value >= 4294967295.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

Vec3 model_vec3(const std::vector<std::string_view>& fields, size_t first) {
    Vec3 out{};
    for (size_t i = 0; i < 3; ++i) out[i] = first + i < fields.size() ? model_number(fields[first + i]) : 0.0f;
    return out;
}

float model_field(const std::vector<std::string_view>& fields, size_t index) {
    return index < fields.size() ? model_number(fields[index]) : 0.0f;
}

// Every single blank separates, so two in a row give an empty field and the later columns keep
// their count. An empty line gives one empty field, which is why the caller may use front()
// unchecked. The fields are views into the line and copy nothing.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    while (true) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return;
        }
        fields.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
}

// Builds the tree from the flat list, last part first: a part takes the entries one
// level deeper from the top of the stack as its children (they come off in text
// order). The first part is the root; other entries left over are dropped.
void finish_layer(LayerDraft& draft, ModelStore& store) {
    // A layer without parts is not stored, so it leaves an earlier layer of the same name in
    // place.
    if (draft.parts.empty()) return;
    std::vector<FlatPart> stack;
    for (size_t i = draft.parts.size(); i-- > 0;) {
        FlatPart entry = std::move(draft.parts[i]);
        // Depths 0 1 2 1 for parts A B C D: D and C are pushed, B takes C but not D, then A takes
        // B and D. With depths 0 2 the second part finds no parent and stays on the stack.
        while (!stack.empty() && stack.back().depth == entry.depth + 1) {
            entry.part.children.push_back(std::move(stack.back().part));
            stack.pop_back();
        }
        stack.push_back(std::move(entry));
    }
    ModelLayer layer;
    // The first part of the text is pushed last, so it is on top whatever depth it gave.
    layer.root = std::move(stack.back().part);
    layer.texture_width = layer.base_texture_width = draft.width;
    layer.texture_height = layer.base_texture_height = draft.height;
    store.insert_or_assign(std::move(draft.name), std::move(layer));
}

void add_part_line(LayerDraft& draft, const std::vector<std::string_view>& fields) {
    const uint32_t depth = fields.size() > 1 ? model_depth(fields[1]) : 0;
    // Set anew by each part line: a part at depth 65 is dropped and its boxes skipped, until a
    // part of depth 64 or less clears the flag.
    draft.last_part_dropped = depth > kModelPartMaxDepth;
    if (draft.last_part_dropped) return;
    FlatPart entry;
    entry.depth = depth;
    entry.part.name = fields.size() > 2 ? std::string(fields[2]) : std::string();
    entry.part.pivot = model_vec3(fields, 3);
    entry.part.rotation = model_vec3(fields, 6);
    // Columns left out read as 0 and override the struct's default, so a scale of 1 has to be
    // written out.
    entry.part.scale = model_vec3(fields, 9);
    entry.part.limb = part_limb_of(entry.part.name);
    draft.parts.push_back(std::move(entry));
}

void add_cube_line(LayerDraft& draft, const std::vector<std::string_view>& fields) {
    // Without this test the boxes of a dropped part would land on the last part that was kept, and
    // a box before the first part would have no part to go to.
    if (draft.parts.empty() || draft.last_part_dropped) return;
    ModelCube cube;
    cube.u = model_field(fields, 1);
    cube.v = model_field(fields, 2);
    cube.origin = model_vec3(fields, 3);
    cube.size = model_vec3(fields, 6);
    cube.inflate = model_vec3(fields, 9);
    cube.mirror = model_field(fields, 12) != 0.0f;
    cube.u_scale = model_field(fields, 13);
    cube.v_scale = model_field(fields, 14);
    const float faces = model_field(fields, 15);
    // Clamped before the cast, since a float outside the range of uint8_t has no defined
    // conversion; 63 keeps all six face bits.
    cube.faces = static_cast<uint8_t>(std::clamp(faces, 0.0f, 255.0f));
    draft.parts.back().part.cubes.push_back(cube);
}

}  // namespace

// Names match exactly. Hind legs share the roles of a two-legged model's legs, while front legs
// have roles of their own.
PartLimb part_limb_of(std::string_view name) {
    if (name == "head") return PartLimb::Head;
    if (name == "right_arm") return PartLimb::RightArm;
    if (name == "left_arm") return PartLimb::LeftArm;
    if (name == "right_leg" || name == "right_hind_leg") return PartLimb::RightLeg;
    if (name == "left_leg" || name == "left_hind_leg") return PartLimb::LeftLeg;
    if (name == "right_front_leg") return PartLimb::RightFrontLeg;
    if (name == "left_front_leg") return PartLimb::LeftFrontLeg;
    return PartLimb::None;
}

void model_text_parse_into(std::string_view text, ModelStore& store) {
    std::optional<LayerDraft> draft;
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = next;
        // A carriage return is removed only in front of a newline; on a last line without a
        // newline it stays part of the last field.
        if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
        split_fields(line, fields);
        const std::string_view kind = fields.front();
        if (kind == "m") {
            // The draft is stored before emplace replaces it. Part and box lines ahead of the
            // first "m" find no draft and are skipped.
            if (draft) finish_layer(*draft, store);
            draft.emplace();
            draft->name = fields.size() > 1 ? std::string(fields[1]) : std::string();
            draft->width = model_field(fields, 2);
            draft->height = model_field(fields, 3);
        } else if (kind == "p" && draft) {
            add_part_line(*draft, fields);
        } else if (kind == "c" && draft) {
            add_cube_line(*draft, fields);
        }
    }
    // No further "m" line follows the last layer, so it is stored here.
    if (draft) finish_layer(*draft, store);
}

ModelStore model_text_parse(std::string_view text) {
    ModelStore store;
    model_text_parse_into(text, store);
    return store;
}

// The length leaves out the terminating zero of the string literal.
std::string_view model_text_builtin() { return {kBuiltinModelText, sizeof(kBuiltinModelText) - 1}; }

namespace {

std::once_flag model_store_once;
// Written only inside the call_once below and never deleted, so references and pointers into the
// store stay valid even while static objects are destroyed at exit.
ModelStore* model_store_value = nullptr;

// The store is built on first use and lives until the process ends.
std::optional<std::string> model_store_build(const std::string* data_folder) {
    std::optional<std::string> log_line;
    // Only the call that does the building can return a log line; later ones get nothing, and
    // their folder is ignored. Threads that arrive meanwhile wait until the store is ready.
    std::call_once(model_store_once, [&] {
        LoadedModels loaded = model_store_load(data_folder ? *data_folder : std::string());
        log_line = std::move(loaded.log_line);
        model_store_value = new ModelStore(std::move(loaded.store));
    });
    return log_line;
}

}  // namespace

LoadedModels model_store_load(const std::string& data_folder) {
    LoadedModels out{model_text_parse(model_text_builtin()), std::nullopt};
    if (data_folder.empty()) return out;
    const auto path = path_from_utf8(data_folder) / kModelFileName;
    // A missing file gives no log line here; model_file_missing_line reports that case.
    if (!is_file(path)) return out;
    // The size is asked before reading, so a file over the limit is never loaded into memory.
    const Result<uint64_t> size = ::file_size(path);
    Result<std::string> text = !size                          ? Result<std::string>(size.error())
                               : *size > kModelFileMaxBytes ? Result<std::string>(other_error("groter dan 64 MiB"))
                                                            : file_read_all(path);
    // Has to come before the parse, which writes straight into the store that already holds the
    // built-in layers and could not be undone.
    if (text && is_cut_short(*text)) text = other_error("het bestand is afgebroken");
    if (text)
        model_text_parse_into(*text, out.store);
    else
        out.log_line = "Modellen uit " + std::string(kModelFileName) + " niet gelezen: " + text.error().message;
    return out;
}

std::optional<std::string> model_file_missing_line(const std::string& data_folder) {
    if (data_folder.empty() || is_file(path_from_utf8(data_folder) / kModelFileName)) return std::nullopt;
    return "Modellen uit " + std::string(kModelFileName) +
           " niet gevonden: eenvoudige vormen voor de mobs (zarn setup haalt hun echte vormen)";
}

std::optional<std::string> model_layers_init(const std::string& data_folder) { return model_store_build(&data_folder); }

// When this runs before model_layers_init, the store is built from the built-in text alone and a
// folder given later is not read.
const ModelStore& model_layers() {
    (void)model_store_build(nullptr);
    return *model_store_value;
}

// The transparent hash and comparison let the lookup take a string_view without building a string.
// An unknown name gives null.
const ModelLayer* model_layer_get(std::string_view name) {
    const ModelStore& store = model_layers();
    const auto found = store.find(name);
    return found == store.end() ? nullptr : &found->second;
}

bool model_layer_exists(std::string_view name) { return model_layer_get(name) != nullptr; }

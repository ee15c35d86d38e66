/*
 * Writes a block state table as bytes, reads it back, and puts that round trip in front of the
 * slow build. Nothing in the stream names a field, so each put_ function and its get_ twin must
 * agree on order, width and counts. A reader that meets a bad value sets the reader's failed flag
 * and carries on, and table_indices_hold judges the indices across the whole finished table.
 * blocks_load_cached ties this together: it reads the texts, forms the key, tries the decode, and
 * after a refusal builds the table and stores it.
 */
#include "gamedata/block_table_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/sha.h"
#include "gamedata/block_table_build.h"
#include "gamedata/cache_file.h"
#include "gamedata/block_textures.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace {

// Spelled as single characters because the array holds exactly eight bytes: a string literal would
// bring a ninth, the terminating zero.
constexpr char kCacheMagic[8] = {'Z', 'A', 'R', 'N', 'B', 'L', 'K', '1'};
// Raised whenever the builder makes a different table from the same inputs, or the
// layout below changes: files of the older builder then no longer match any key.
constexpr uint32_t kCacheFormat = 1;

// An absent image is the single byte 0; a present one is 1, then width, height and pixels.
// get_image relies on that first byte to know whether anything follows.
void put_image(CacheWriter& w, const std::optional<PngImage>& image) {
    w.put<uint8_t>(image ? 1 : 0);
    if (!image) return;
    w.put(image->width);
    w.put(image->height);
    w.numbers(image->rgba);
}

std::optional<PngImage> get_image(CacheReader& r) {
    if (!r.get_flag()) return std::nullopt;
    PngImage image;
    image.width = r.get<uint32_t>();
    image.height = r.get<uint32_t>();
    r.numbers(image.rgba);
    // The pixel list carries its own length, so it can disagree with the stored width and height.
    // The product is taken in 64 bits, since 65536 by 65536 by 4 would come to 0 in 32 bits and
    // match an empty list.
    if (image.rgba.size() != uint64_t{image.width} * image.height * 4) r.failed = true;
    return image;
}

// By name, so the same table always gives the same bytes.
void put_name_map(CacheWriter& w, const BlockNameMap& map) {
    // Sorts pointers rather than entries, so no name is copied. They stay valid because the map
    // does not change while they are in use.
    std::vector<const BlockNameMap::value_type*> entries;
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    w.count(entries.size());
    for (const auto* entry : entries) {
        w.text(entry->first);
        w.put(entry->second.layer);
        w.put(entry->second.tint);
    }
}

BlockNameMap get_name_map(CacheReader& r) {
    BlockNameMap map;
    // The argument is the least an entry can take in the stream: 8 bytes for the length of the
    // name, 2 for the layer and 1 for the tint, so 11 for an empty name.
    const size_t n = r.count(8 + 3);
    map.reserve(n);
    // Stops at the first failure, so a broken stream does not go on filling the map. If a name
    // occurs twice, the later entry wins.
    for (size_t i = 0; i < n && !r.failed; ++i) {
        std::string name = r.text();
        FaceTexture face;
        face.layer = r.get<uint16_t>();
        face.tint = r.get<uint8_t>();
        map.insert_or_assign(std::move(name), face);
    }
    return map;
}

void put_strings(CacheWriter& w, const std::vector<std::string>& list) {
    w.count(list.size());
    for (const std::string& s : list) w.text(s);
}

std::vector<std::string> get_strings(CacheReader& r) {
    std::vector<std::string> list(r.count(8));
    for (std::string& s : list) s = r.text();
    return list;
}

// Writes field by field instead of copying the struct's memory, so padding bytes, whose values are
// not fixed, cannot make equal tables give different files.
void put_states(CacheWriter& w, const std::vector<StateInfo>& states) {
    w.count(states.size());
    for (const StateInfo& info : states) {
        for (uint16_t layer : info.face_layers) w.put(layer);
        w.put(info.model);
        w.raw(info.face_tints.data(), info.face_tints.size());
        w.put(info.collision_shape);
        w.put(static_cast<uint8_t>(info.render_kind));
    }
}

// The exact size of one state as put_states writes it: six 2-byte layers, a 4-byte model, six tint
// bytes, a 2-byte shape and a 1-byte kind, 25 in all. A field added to the writer and reader must
// be added here too.
constexpr size_t kStateBytes = 6 * 2 + 4 + 6 + 2 + 1;

std::vector<StateInfo> get_states(CacheReader& r) {
    std::vector<StateInfo> states(r.count(kStateBytes));
    for (StateInfo& info : states) {
        for (uint16_t& layer : info.face_layers) layer = r.get<uint16_t>();
        info.model = r.get<uint32_t>();
        r.take(info.face_tints.data(), info.face_tints.size());
        info.collision_shape = r.get<uint16_t>();
        const uint8_t kind = r.get<uint8_t>();
        // Model is taken as the highest kind. A kind added after it would be refused here until
        // this bound is moved.
        if (kind > static_cast<uint8_t>(RenderKind::Model)) r.failed = true;
        info.render_kind = static_cast<RenderKind>(kind);
    }
    return states;
}

void put_quads(CacheWriter& w, const std::vector<BakedQuad>& quads) {
    w.count(quads.size());
    for (const BakedQuad& q : quads) {
        for (const auto& corner : q.corners)
            for (float c : corner) w.put(c);
        for (uint32_t word : q.corner_words) w.put(word);
        w.put(q.layer);
        w.put(q.has_cullface);
        w.put(q.cullface);
    }
}

// The exact size of one quad: four corners of three floats make 48, four corner words 16, the
// layer 2 and the two cullface bytes 1 each, 68 in all. It must follow any change to put_quads.
constexpr size_t kQuadBytes = 12 * 4 + 4 * 4 + 2 + 1 + 1;

std::vector<BakedQuad> get_quads(CacheReader& r) {
    std::vector<BakedQuad> quads(r.count(kQuadBytes));
    for (BakedQuad& q : quads) {
        for (auto& corner : q.corners)
            for (float& c : corner) c = r.get<float>();
        for (uint32_t& word : q.corner_words) word = r.get<uint32_t>();
        q.layer = r.get<uint16_t>();
        q.has_cullface = r.get<uint8_t>();
        q.cullface = r.get<uint8_t>();
        // cullface is held to the six directions, 0 to 5, even when has_cullface is 0. Whoever
        // bakes a quad without a cullface must therefore still leave a value in that range, or the
        // file is refused.
        if (q.has_cullface > 1 || q.cullface > 5) r.failed = true;
    }
    return quads;
}

void put_animation(CacheWriter& w, const TextureAnimation& a) {
    w.numbers(a.frame_images);
    w.put(a.frame_count);
    w.count(a.frames.size());
    for (const AnimationFrame& f : a.frames) {
        w.put(f.index);
        w.put(f.time);
    }
    w.put(a.layer);
    w.put<uint8_t>(a.interpolate ? 1 : 0);
    w.put<uint8_t>(a.opaque ? 1 : 0);
}

TextureAnimation get_animation(CacheReader& r) {
    TextureAnimation a;
    r.numbers(a.frame_images);
    a.frame_count = r.get<uint64_t>();
    // 12 is one frame: 8 bytes of index and 4 of time. Whether the index lies inside the strip is
    // not tested here but in table_indices_hold, which has frame_count and the images together.
    a.frames.resize(r.count(12));
    for (AnimationFrame& f : a.frames) {
        f.index = r.get<uint64_t>();
        f.time = r.get<uint32_t>();
    }
    a.layer = r.get<uint16_t>();
    a.interpolate = r.get_flag();
    a.opaque = r.get_flag();
    return a;
}

// The order of these calls is the file layout. Moving, adding or retyping a field needs the same
// change in get_table and a higher kCacheFormat, or a file of the old layout would still match the
// key and be read wrongly.
void put_table(CacheWriter& w, const BlockStateTable& t) {
    put_states(w, t.states);
    w.numbers(t.state_block);
    put_strings(w, t.block_names);
    put_strings(w, t.state_properties);
    put_strings(w, t.state_labels);
    w.numbers(t.state_fluid);
    w.numbers(t.state_see_through);
    w.numbers(t.state_leaves);
    w.count(t.state_particle.size());
    for (const ParticleTexture& p : t.state_particle) {
        w.put(p.layer);
        w.put(p.tint);
    }
    w.numbers(t.state_outline_shape);
    // A list of lists stores the outer count first and then a count before each inner list, so an
    // empty inner list still takes up its own count.
    w.count(t.state_model_choices.size());
    for (const std::vector<ModelChoice>& choices : t.state_model_choices) {
        w.count(choices.size());
        for (const ModelChoice& c : choices) {
            w.put(c.model);
            w.put(c.weight);
        }
    }
    w.numbers(t.state_rotation_set);
    w.count(t.rotation_sets.size());
    for (const auto& set : t.rotation_sets) {
        w.count(set.size());
        for (const auto& codes : set) w.raw(codes.data(), codes.size());
    }
    w.count(t.models.size());
    for (const std::vector<BakedQuad>& model : t.models) put_quads(w, model);
    w.count(t.shapes.size());
    for (const std::vector<ModelBox>& shape : t.shapes) {
        w.count(shape.size());
        for (const ModelBox& b : shape)
            for (float v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}) w.put(v);
    }
    w.count(t.texture_layers.size());
    for (const TextureLayer& layer : t.texture_layers) w.raw(layer.data(), layer.size());
    w.count(t.texture_animations.size());
    for (const TextureAnimation& a : t.texture_animations) put_animation(w, a);
    put_name_map(w, t.cube_face_textures);
    put_name_map(w, t.model_face_textures);
    put_image(w, t.grass_colormap);
    put_image(w, t.foliage_colormap);
    // The tint colours and the fluid layers below go out without a count, because the reader loops
    // over as many as the table type already has. A change in their number is thus a change of
    // layout as well.
    for (const TintColour& c : t.tint_colours.colours)
        for (float v : {c.r, c.g, c.b}) w.put(v);
    for (uint16_t layer : t.fluid_layers) w.put(layer);
    w.text(t.summary);
}

// Mirrors put_table call for call. Each list is first sized from its count and then filled in
// place; the number given to count is the least one element takes in the stream.
void get_table(CacheReader& r, BlockStateTable& t) {
    t.states = get_states(r);
    r.numbers(t.state_block);
    t.block_names = get_strings(r);
    t.state_properties = get_strings(r);
    t.state_labels = get_strings(r);
    r.numbers(t.state_fluid);
    r.numbers(t.state_see_through);
    r.numbers(t.state_leaves);
    t.state_particle.resize(r.count(3));
    for (ParticleTexture& p : t.state_particle) {
        p.layer = r.get<uint16_t>();
        p.tint = r.get<uint8_t>();
    }
    r.numbers(t.state_outline_shape);
    // These two eights differ: the outer one is the count that even an empty list of choices has,
    // the inner one is a whole choice, 4 bytes of model and 4 of weight.
    t.state_model_choices.resize(r.count(8));
    for (std::vector<ModelChoice>& choices : t.state_model_choices) {
        choices.resize(r.count(8));
        for (ModelChoice& c : choices) {
            c.model = r.get<uint32_t>();
            c.weight = r.get<uint32_t>();
        }
    }
    r.numbers(t.state_rotation_set);
    t.rotation_sets.resize(r.count(8));
    for (auto& set : t.rotation_sets) {
        set.resize(r.count(6));
        for (auto& codes : set) r.take(codes.data(), codes.size());
    }
    t.models.resize(r.count(8));
    for (std::vector<BakedQuad>& model : t.models) model = get_quads(r);
    t.shapes.resize(r.count(8));
    for (std::vector<ModelBox>& shape : t.shapes) {
        // One box is six floats of 4 bytes, 24 in all.
        shape.resize(r.count(24));
        for (ModelBox& b : shape)
            for (float* v : {&b.min_x, &b.min_y, &b.min_z, &b.max_x, &b.max_y, &b.max_z}) *v = r.get<float>();
    }
    t.texture_layers.resize(r.count(kTextureLayerBytes));
    for (TextureLayer& layer : t.texture_layers) r.take(layer.data(), layer.size());
    // The least an animation takes: 8 for the length of its images, 8 for frame_count, 8 for the
    // number of frames, and 4 for the layer and the two flags. An animation with no images and no
    // frames is 28 bytes.
    t.texture_animations.resize(r.count(8 + 8 + 8 + 4));
    for (TextureAnimation& a : t.texture_animations) a = get_animation(r);
    t.cube_face_textures = get_name_map(r);
    t.model_face_textures = get_name_map(r);
    t.grass_colormap = get_image(r);
    t.foliage_colormap = get_image(r);
    for (TintColour& c : t.tint_colours.colours)
        for (float* v : {&c.r, &c.g, &c.b}) *v = r.get<float>();
    for (uint16_t& layer : t.fluid_layers) layer = r.get<uint16_t>();
    t.summary = r.text();
}

// What the mesher, physics and particles index with stays inside the table, so a file
// that decodes but was not written by this builder cannot send them out of bounds.
bool table_indices_hold(const BlockStateTable& t) {
    const size_t n = t.states.size();
    const size_t layers = t.texture_layers.size(), shapes = t.shapes.size(), models = t.models.size();
    // Layer 0 must exist because blocks_texture_layer hands it out for a texture it cannot give.
    // In an accepted table the shapes 0 and 1 are present too.
    if (layers == 0 || shapes < 2) return false;
    // These lists run parallel to states, one element per state. Their sizes are compared first
    // because the loop below reads several of them at the same i without a further test.
    for (size_t size : {t.state_block.size(), t.state_properties.size(), t.state_labels.size(), t.state_fluid.size(),
                        t.state_see_through.size(), t.state_leaves.size(), t.state_particle.size(),
                        t.state_outline_shape.size(), t.state_model_choices.size(), t.state_rotation_set.size()})
        if (size != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const StateInfo& info = t.states[i];
        for (uint16_t layer : info.face_layers)
            if (layer >= layers) return false;
        // The model number counts only for a state drawn as a model; for the other kinds it may
        // hold anything.
        if (info.render_kind == RenderKind::Model && info.model >= models) return false;
        if (info.collision_shape >= shapes || t.state_outline_shape[i] >= shapes) return false;
        // The rotation set is compared with > and not >=, so it may equal the number of sets: with
        // 3 sets, 0 to 3 pass. A layer is stricter: with 3 layers, 3 is refused.
        if (t.state_particle[i].layer >= layers || t.state_rotation_set[i] > t.rotation_sets.size()) return false;
        for (const ModelChoice& c : t.state_model_choices[i])
            if (c.model >= models) return false;
    }
    for (const std::vector<BakedQuad>& model : t.models)
        for (const BakedQuad& q : model)
            if (q.layer >= layers) return false;
    for (const TextureAnimation& a : t.texture_animations) {
        if (a.layer >= layers || a.frame_count > kMaxAnimationFrames) return false;
        // Runs after the test against kMaxAnimationFrames, so a huge frame_count from the file
        // cannot wrap this product round to a size that fits. With layers of 4096 bytes, 3 frames
        // need exactly 12288.
        if (a.frame_images.size() != a.frame_count * kTextureLayerBytes) return false;
        for (const AnimationFrame& f : a.frames)
            if (f.index >= a.frame_count) return false;
    }
    for (const BlockNameMap* map : {&t.cube_face_textures, &t.model_face_textures})
        for (const auto& [name, face] : *map)
            if (face.layer >= layers) return false;
    for (uint16_t layer : t.fluid_layers)
        if (layer >= layers) return false;
    return true;
}

}  // namespace

BlockTableCacheKey block_table_cache_key(const JarDigest& jar_digest, std::string_view block_list,
                                         std::string_view jar_list) {
    CacheWriter w;
    w.put(kCacheFormat);
    w.text(ZARN_VERSION);
    // Only whether the variable gives a value goes into the key, not which value: changing one
    // setting for another keeps the same key.
    w.put<uint8_t>(env_get("ZARN_MODEL_SHAPES") ? 1 : 0);
    // The two lists go in as digests of a fixed size, so text cannot slide from one into the
    // other: "ab" with "c" and "a" with "bc" give different keys.
    for (const BlockTableCacheKey& part : {jar_digest, cache_digest(block_list), cache_digest(jar_list)})
        w.raw(part.data(), part.size());
    return cache_digest(w.out);
}

std::string block_table_cache_encode(const BlockStateTable& table, const BlockTableCacheKey& key) {
    return cache_file_encode(kCacheMagic, key, table, put_table);
}

// The magic must be the one the encoder wrote. get_table does the reading and table_indices_hold
// has the say over the result.
Result<BlockStateTable> block_table_cache_decode(std::span<const uint8_t> bytes, const BlockTableCacheKey& key) {
    return cache_file_decode<BlockStateTable>(bytes, kCacheMagic, key, "blokkencache", get_table, table_indices_hold);
}

Result<BlockStateTable> blocks_load_cached(const std::filesystem::path& data_folder) {
    Result<BlockTableTexts> texts = blocks_read_texts(data_folder);
    if (!texts) return texts.error();
    const std::filesystem::path list_path = data_folder / "blocks.txt";
    const std::string jar_path = client_jar_path_parse(texts->jar_list);
    // Without the jar's bytes there is no key: the build names the fault.
    Result<JarDigest> jar_digest = client_jar_digest(data_folder, jar_path);
    // This path neither reads nor writes the cache file, so a table from an earlier run is left as
    // it is.
    if (!jar_digest) return blocks_load_listed(list_path, block_list_parse(texts->block_list), texts->jar_list);
    const BlockTableCacheKey key = block_table_cache_key(*jar_digest, texts->block_list, texts->jar_list);
    const std::filesystem::path cache_path = data_folder / kBlockTableCacheName;
    {
        // Mapped, not read: the file's pages come from the page cache as the decode
        // reaches them, with no copy of the whole file. Unmapped before the file may be
        // written again below.
        Result<MappedFile> cached = mapped_file_open(path_to_utf8(cache_path));
        // A file that cannot be mapped and one that is refused end the same way: the reason is
        // dropped and the build below runs.
        if (cached) {
            if (Result<BlockStateTable> table = block_table_cache_decode(cached->bytes(), key)) return table;
        }
    }
    Result<BlockStateTable> built = blocks_load_listed(list_path, block_list_parse(texts->block_list), texts->jar_list);
    // Only a successful build is stored. An error goes to the caller and leaves no trace in the
    // folder, so the next start tries again.
    if (built) (void)file_write_replace(cache_path, block_table_cache_encode(*built, key));
    return built;
}

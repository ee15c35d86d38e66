/*
 * Keeps the built item models in a file, so that a start with the same inputs need not build them
 * again. item_models_load_cached makes a key from the inputs, tries the file, and otherwise builds
 * the models and writes them. The put and get functions come in pairs that handle the same fields
 * in the same order and widths, so they change together. Faults found while reading set r.failed,
 * and models_indices_hold checks the indexes between the parts.
 */
#include "gamedata/item_models_cache.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/mapped_file.h"

namespace {

constexpr char kItemCacheMagic[8] = {'Z', 'A', 'R', 'N', 'I', 'T', 'M', '1'};
// Raised whenever the builder makes different models from the same inputs, or the
// layout below changes.
constexpr uint32_t kItemCacheFormat = 1;

// The entity entries by what they draw: the builder knows two.
enum EntityModel : uint8_t { kNoEntity = 0, kShield = 1, kTrident = 2 };
// An entry holds bare pointers to text, so the file stores a number and the reader points back to
// these constants, which live as long as the program. The texts must equal the builder's.
constexpr const char* kShieldKey = "shield#main";
constexpr const char* kTridentKey = "trident#main";
constexpr const char* kShieldTexture = "entity/shield/shield_base_nopattern";
constexpr const char* kTridentTexture = "entity/trident/trident";

// Any key but the shield's is taken for the trident, so a third entity model needs a number here
// and a case in get_entry.
uint8_t entity_model_of(const ItemModelEntry& entry) {
    if (entry.model_key == nullptr) return kNoEntity;
    return std::string_view(entry.model_key) == kShieldKey ? kShield : kTrident;
}

void put_floats(CacheWriter& w, std::span<const float> values) {
    for (float v : values) w.put(v);
}

void get_floats(CacheReader& r, std::span<float> values) {
    for (float& v : values) v = r.get<float>();
}

void put_transform(CacheWriter& w, const DisplayTransform& t) {
    put_floats(w, t.rotation);
    put_floats(w, t.translation);
    put_floats(w, t.scale);
}

DisplayTransform get_transform(CacheReader& r) {
    DisplayTransform t;
    get_floats(r, t.rotation);
    get_floats(r, t.translation);
    get_floats(r, t.scale);
    return t;
}

void put_entry(CacheWriter& w, const ItemModelEntry& e) {
    w.put(static_cast<uint8_t>(e.kind));
    w.count(e.layers.size());
    for (const ItemLayer& layer : e.layers) {
        w.put(layer.texture);
        put_floats(w, layer.tint);
    }
    w.count(e.quads.size());
    for (const ItemQuad& q : e.quads) {
        for (const auto& uv : q.uvs) put_floats(w, uv);
        for (const auto& p : q.positions) put_floats(w, p);
        w.put(q.texture);
        put_floats(w, q.tint);
    }
    put_transform(w, e.gui_transform);
    w.put<uint8_t>(e.gui_light_side ? 1 : 0);
    w.put(entity_model_of(e));
    for (const DisplayTransform& t : e.transforms) put_transform(w, t);
}

// Stored bytes of one element, passed to r.count, and bound to what put_entry writes: a layer is a
// texture index and three floats, 4 + 12 = 16, and a quad comes to 96.
constexpr size_t kItemLayerBytes = 4 + 12;
constexpr size_t kItemQuadBytes = 32 + 48 + 4 + 12;

// On a fault it sets r.failed and reads on, so the entry returned means nothing once the flag is
// set.
ItemModelEntry get_entry(CacheReader& r) {
    ItemModelEntry e;
    const uint8_t kind = r.get<uint8_t>();
    // The cast below accepts any byte, as the enum's underlying type is uint8_t; this test is what
    // refuses 3 and up.
    if (kind > static_cast<uint8_t>(ItemModelKind::Entity)) r.failed = true;
    e.kind = static_cast<ItemModelKind>(kind);
    e.layers.resize(r.count(kItemLayerBytes));
    for (ItemLayer& layer : e.layers) {
        layer.texture = r.get<uint32_t>();
        get_floats(r, layer.tint);
    }
    e.quads.resize(r.count(kItemQuadBytes));
    for (ItemQuad& q : e.quads) {
        for (auto& uv : q.uvs) get_floats(r, uv);
        for (auto& p : q.positions) get_floats(r, p);
        q.texture = r.get<uint32_t>();
        get_floats(r, q.tint);
    }
    e.gui_transform = get_transform(r);
    e.gui_light_side = r.get_flag();
    switch (r.get<uint8_t>()) {
        case kNoEntity: break;
        case kShield:
            e.model_key = kShieldKey;
            e.texture_path = kShieldTexture;
            break;
        case kTrident:
            e.model_key = kTridentKey;
            e.texture_path = kTridentTexture;
            break;
        default: r.failed = true;
    }
    // The entity kind and a model key go together: a layers entry with the shield's number fails,
    // and so does an entity entry with none.
    if ((e.kind == ItemModelKind::Entity) != (e.model_key != nullptr)) r.failed = true;
    for (DisplayTransform& t : e.transforms) t = get_transform(r);
    return e;
}

void put_models(CacheWriter& w, const ItemModels& m) {
    w.count(m.textures.size());
    for (const PngImage& image : m.textures) {
        w.put(image.width);
        w.put(image.height);
        w.numbers(image.rgba);
    }
    w.count(m.entries.size());
    for (const std::optional<ItemModelEntry>& entry : m.entries) {
        // The presence byte keeps empty slots, so positions survive; an empty slot takes this byte
        // alone, hence r.count(1) in get_models.
        w.put<uint8_t>(entry ? 1 : 0);
        if (entry) put_entry(w, *entry);
    }
    // By item, so the same models always give the same bytes.
    std::vector<std::pair<uint32_t, uint32_t>> hands(m.in_hand.begin(), m.in_hand.end());
    std::sort(hands.begin(), hands.end());
    w.count(hands.size());
    for (auto [item, entry] : hands) {
        w.put(item);
        w.put(entry);
    }
    w.put(m.icon_entry_count);
}

void get_models(CacheReader& r, ItemModels& m) {
    m.textures.resize(r.count(8 + 8));
    for (PngImage& image : m.textures) {
        image.width = r.get<uint32_t>();
        image.height = r.get<uint32_t>();
        r.numbers(image.rgba);
        if (image.rgba.size() != uint64_t{image.width} * image.height * 4) r.failed = true;
    }
    m.entries.resize(r.count(1));
    // The failure test comes after the flag's read, so it covers that read too, and no entry is
    // read after a failure.
    for (std::optional<ItemModelEntry>& entry : m.entries)
        if (r.get_flag() && !r.failed) entry = get_entry(r);
    const size_t hands = r.count(8);
    for (size_t i = 0; i < hands && !r.failed; ++i) {
        // Read in a statement of its own: C++ does not fix the order in which arguments are
        // evaluated, and item comes first in the file. An item that appears twice fails.
        const uint32_t item = r.get<uint32_t>();
        if (!m.in_hand.emplace(item, r.get<uint32_t>()).second) r.failed = true;
    }
    m.icon_entry_count = r.get<uint32_t>();
}

// What the icon renderer and the hand index with stays inside the models.
bool models_indices_hold(const ItemModels& m) {
    const size_t textures = m.textures.size(), entries = m.entries.size();
    if (m.icon_entry_count > entries) return false;
    for (const auto& [item, entry] : m.in_hand)
        if (entry >= entries || !m.entries[entry]) return false;
    for (const std::optional<ItemModelEntry>& entry : m.entries) {
        if (!entry) continue;
        for (const ItemLayer& layer : entry->layers)
            if (layer.texture >= textures) return false;
        for (const ItemQuad& q : entry->quads)
            if (q.texture >= textures) return false;
    }
    return true;
}

}  // namespace

// Covers what the builder's result depends on, so that a change gives another key. Names go in by
// order, because position is the entry's index. The flag byte tells a missing colormap from an
// empty one. An input added to the builder belongs here too.
CacheKey item_models_cache_key(const JarDigest& jar_digest, std::span<const std::string> item_names,
                               const PngImage* grass_colormap) {
    CacheWriter w;
    w.put(kItemCacheFormat);
    w.text(ZARN_VERSION);
    w.raw(jar_digest.data(), jar_digest.size());
    w.count(item_names.size());
    for (const std::string& name : item_names) w.text(name);
    w.put<uint8_t>(grass_colormap ? 1 : 0);
    if (grass_colormap) {
        w.put(grass_colormap->width);
        w.put(grass_colormap->height);
        w.numbers(grass_colormap->rgba);
    }
    return cache_digest(w.out);
}

std::string item_models_cache_encode(const ItemModels& models, const CacheKey& key) {
    return cache_file_encode(kItemCacheMagic, key, models, put_models);
}

Result<ItemModels> item_models_cache_decode(std::span<const uint8_t> bytes, const CacheKey& key) {
    return cache_file_decode<ItemModels>(bytes, kItemCacheMagic, key, "voorwerpencache", get_models, models_indices_hold);
}

ItemModels item_models_load_cached(const std::filesystem::path& data_folder, const std::string& jar_path,
                                   const std::vector<std::string>& item_names, ZipArchive& jar,
                                   const PngImage* grass_colormap) {
    Result<JarDigest> jar_digest = client_jar_digest(data_folder, jar_path);
    // No digest means no key, so the models are built and the cache file is neither read nor
    // written.
    if (!jar_digest) return assets_load_item_models(item_names, jar, grass_colormap);
    const CacheKey key = item_models_cache_key(*jar_digest, item_names, grass_colormap);
    const std::filesystem::path cache_path = data_folder / kItemModelsCacheName;
    {
        // Unmapped before the file may be written again below.
        Result<MappedFile> cached = mapped_file_open(path_to_utf8(cache_path));
        if (cached) {
            if (Result<ItemModels> models = item_models_cache_decode(cached->bytes(), key)) return std::move(models).value();
        }
    }
    // Reached when the file is absent or refused. The result of the write is dropped: the models
    // are already built, and a failed write costs no more than another build next time.
    ItemModels built = assets_load_item_models(item_names, jar, grass_colormap);
    (void)file_write_replace(cache_path, item_models_cache_encode(built, key));
    return built;
}

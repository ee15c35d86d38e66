// Block textures of the client jar as 32x32 layers of the block texture array, with
// the animations their .mcmeta files describe; each (name, opaque) loaded once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json.h"
#include "foundation/zip.h"
#include "gamedata/block_state_table.h"
#include "gamedata/texture_animation.h"

enum class AlphaKind : uint8_t { Opaque = 0, Cutout = 1, Missing = 2 };

struct TextureLoad {
    bool missing = true;
    bool has_alpha = false;
    TextureLayer first_layer{};
    // Animation, when there is one.
    bool animated = false;
    std::vector<uint8_t> frame_images;  // frame_count * 4096
    uint64_t frame_count = 0;
    std::vector<AnimationFrame> frames;
    bool interpolate = false;
};

struct TextureLayerKey {
    std::string name;
    bool opaque = false;
    friend bool operator==(const TextureLayerKey&, const TextureLayerKey&) = default;
};

// A key to look up without copying the name: every face of every state asks.
struct TextureLayerKeyView {
    std::string_view name;
    bool opaque = false;
};

struct TextureLayerKeyHash {
    using is_transparent = void;
    size_t operator()(TextureLayerKeyView key) const {
        return std::hash<std::string_view>{}(key.name) * 2 + (key.opaque ? 1 : 0);
    }
    size_t operator()(const TextureLayerKey& key) const { return (*this)(TextureLayerKeyView{key.name, key.opaque}); }
};

struct TextureLayerKeyEqual {
    using is_transparent = void;
    static TextureLayerKeyView view(const TextureLayerKey& key) { return {key.name, key.opaque}; }
    static TextureLayerKeyView view(TextureLayerKeyView key) { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return view(a).name == view(b).name && view(a).opaque == view(b).opaque;
    }
};

// The layer list and animations belong to the table being built; the cache remembers
// misses too, so a missing texture is looked for once.
struct BlockTextureStore {
    std::unordered_map<TextureLayerKey, std::pair<uint16_t, AlphaKind>, TextureLayerKeyHash, TextureLayerKeyEqual> cache;
    std::vector<TextureLayer>* layers = nullptr;
    std::vector<TextureAnimation>* animations = nullptr;
    std::vector<std::string>* entries_read = nullptr;  // as AssetCache::entries_read
    // Textures as read, by name: a texture asked for with and without the opaque flag
    // makes two layers from one read of the jar.
    std::unordered_map<std::string, TextureLoad> loads;
};

// A texture path below "assets/minecraft/textures/" without extension (block/stone).
// With opaque set, transparent pixels are filled and every alpha made 255. A layer
// list that already holds 65536 layers takes no more: further textures are missing.
std::pair<uint16_t, AlphaKind> blocks_texture_layer(BlockTextureStore& store, ZipArchive& jar,
                                                    std::string_view name, bool opaque);

TextureLoad blocks_read_texture_animation(ZipArchive& jar, std::string_view name,
                                          std::vector<std::string>* entries_read = nullptr);

// The play order of an animation from its "frames" array; entries with a bad or
// out-of-range index are dropped.
std::vector<AnimationFrame> texture_animation_frames(const JsonArray& frames, uint32_t default_time,
                                                     uint64_t frame_count);

// The largest image a block texture may be: a long animation strip of 16-pixel frames
// fits many times over, an absurd PNG header is refused before anything is allocated.
inline constexpr uint64_t kBlockTextureMaxRgbaBytes = uint64_t{1} << 26;
// At most 64 MiB of frame layers per animation.
inline constexpr uint64_t kMaxAnimationFrames = 16384;

// What the client knows of every block state of the game version it plays: for each
// protocol state id, its block, its properties, how the chunk mesher draws it, its
// particle texture, its shapes and its fluid. Built once at start-up, then shared
// read-only (std::shared_ptr<const BlockStateTable>) by the world, the mesh workers,
// physics, ray casts, particles and the renderers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/math.h"
#include "foundation/png.h"
#include "gamedata/model_box.h"
#include "gamedata/texture_animation.h"
#include "gamedata/tint_table.h"

// The largest state id the table holds; larger ids in the block list are ignored.
inline constexpr uint32_t kMaxBlockStateId = 0xfffe;

inline constexpr size_t kTextureLayerBytes = 32 * 32 * 4;
using TextureLayer = std::array<uint8_t, kTextureLayerBytes>;

enum class RenderKind : uint8_t {
    Hidden = 0,           // not drawn by the chunk mesher
    OpaqueCube = 1,       // also the plain-colour cube
    TransparentCube = 2,  // a face texture has a pixel with alpha below 128
    Water = 3,
    Model = 4,
};

// A zeroed record is a hidden state.
struct StateInfo {
    std::array<uint16_t, 6> face_layers{};  // Direction order
    uint32_t model = 0;                     // into models, when render_kind is Model
    std::array<uint8_t, 6> face_tints{};
    uint16_t collision_shape = 0;  // into shapes: 0 none, 1 the full cube
    RenderKind render_kind = RenderKind::Hidden;
};

struct ParticleTexture {
    uint16_t layer = 0;
    uint8_t tint = 0;
    friend bool operator==(const ParticleTexture&, const ParticleTexture&) = default;
};

struct ModelChoice {
    uint32_t model = 0;  // into models
    uint32_t weight = 0;
};

struct BakedQuad {
    std::array<std::array<float, 3>, 4> corners{};  // block units, already rotated
    // Per corner: u in bits 0-7 and v in 8-15 (texture pixels x 8), the tint byte in
    // 16-23 and the shade x 255 in 24-31.
    std::array<uint32_t, 4> corner_words{};
    uint16_t layer = 0;
    uint8_t has_cullface = 0;
    uint8_t cullface = 0;  // a Direction, valid when has_cullface is 1
};

// A texture layer and the tint byte it is drawn with.
struct FaceTexture {
    uint16_t layer = 0;
    uint8_t tint = 0;
    friend bool operator==(const FaceTexture&, const FaceTexture&) = default;
};

// Fluid byte bits: water, lava, falling; the low four bits are the height in eighths.
inline constexpr uint8_t kFluidWater = 0x20;
inline constexpr uint8_t kFluidLava = 0x40;
inline constexpr uint8_t kFluidFalling = 0x10;

using BlockNameMap = std::unordered_map<std::string, FaceTexture, FxStringHash, std::equal_to<>>;

// Every per-state list has one entry per state id, from 0 to the largest id of the
// block list; ids no line names keep zero values.
struct BlockStateTable {
    BlockStateTable() = default;
    BlockStateTable(const BlockStateTable&) = default;
    BlockStateTable& operator=(const BlockStateTable&) = default;

    std::vector<StateInfo> states;
    std::vector<uint16_t> state_block;  // into block_names
    std::vector<std::string> block_names;  // without "minecraft:", in order of first state
    std::vector<std::string> state_properties;  // "key=value,key=value"
    std::vector<std::string> state_labels;
    std::vector<uint8_t> state_fluid;
    std::vector<uint8_t> state_see_through;
    std::vector<uint8_t> state_leaves;
    std::vector<ParticleTexture> state_particle;
    std::vector<uint16_t> state_outline_shape;  // into shapes
    std::vector<std::vector<ModelChoice>> state_model_choices;
    std::vector<uint8_t> state_rotation_set;  // 0 none, n: rotation_sets[n - 1]
    // At most 63 sets; a set holds one entry of six face orientation codes per equally
    // likely alternative.
    std::vector<std::vector<std::array<uint8_t, 6>>> rotation_sets;
    std::vector<std::vector<BakedQuad>> models;
    std::vector<std::vector<ModelBox>> shapes;  // 0 empty, 1 the full cube
    std::vector<TextureLayer> texture_layers;   // 0 is opaque white
    std::vector<TextureAnimation> texture_animations;
    BlockNameMap cube_face_textures;   // blocks drawn as full cubes: their south face
    BlockNameMap model_face_textures;  // blocks drawn as models: their largest quad
    std::optional<PngImage> grass_colormap;
    std::optional<PngImage> foliage_colormap;
    TintTable tint_colours;
    std::array<uint16_t, 5> fluid_layers{};  // water still, flow, overlay; lava still, flow
    std::string summary;

    // Made once, in block_state_table.cpp, rather than again in every file that moves or drops one.
    BlockStateTable(BlockStateTable&&) noexcept;
    BlockStateTable& operator=(BlockStateTable&&) noexcept;
    ~BlockStateTable();
};

// The table the game runs with when the game files cannot be loaded: no states, so
// every non-air block is an opaque cube in its plain colour.
BlockStateTable block_table_fallback();

// Gives a table without layers its white layer 0 and one without shapes the empty
// shape 0 and the full cube 1, as every table starts.
void block_table_add_base_entries(BlockStateTable& table);

// The value of one property of a state, or none when the state or the key is absent.
std::optional<std::string_view> block_state_property(const BlockStateTable& table, uint16_t state,
                                                     std::string_view key);

// The tint byte (8 to 31) of a state drawn without a texture. Every user that meets a
// state id beyond the table treats a non-zero id as an opaque cube in this colour.
uint8_t plain_colour_index(uint16_t state);

// Makes a 32x32 RGBA layer opaque: its transparent pixels take a darkened average of
// the opaque ones. Returns that colour as red | green << 8 | blue << 16.
uint32_t texture_average_colour(std::span<uint8_t, kTextureLayerBytes> layer);

// The state's drawing record; states beyond the table read as air (id 0) or as the
// plain-colour cube, as the rule above says.
StateInfo block_state_info(const BlockStateTable& table, uint16_t state);

// The state's block name, empty when the state or its block index is unknown.
std::string_view block_state_name(const BlockStateTable& table, uint16_t state);

// The state's fluid byte; 0 for states beyond the table.
uint8_t block_state_fluid(const BlockStateTable& table, uint16_t state);

// The state's outline shape index; the full cube (1) for states beyond the list.
uint16_t block_state_outline_shape(const BlockStateTable& table, uint16_t state);

// The state's particle texture; none beyond the list or when its layer is 0.
std::optional<ParticleTexture> block_state_particle(const BlockStateTable& table, uint16_t state);

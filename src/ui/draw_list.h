// The per-frame 2D draw list: every screen appends whole quads of UiVertex to one
// float stream, pushes layer markers where blur or the player preview must cut in,
// and the list is uploaded and drawn once at the end of the frame. The list also owns
// the interface's GPU objects (zero until the renderer makes them), so a list built
// without a context is a complete CPU-side list for tests and measuring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/bitmap_font.h"
#include "ui/text_atlas.h"

// One vertex: x, y, u, v, r, g, b, a, kind, shape[3].
inline constexpr size_t kUiVertexFloats = 12;
inline constexpr size_t kUiQuadVertices = 6;
inline constexpr size_t kUiQuadFloats = kUiVertexFloats * kUiQuadVertices;

// What the UI program does with a vertex.
enum class UiVertexKind : uint8_t {
    Sprite = 0,       // sprite atlas: sprites, bitmap and 5x7 glyphs, solid fills
    Icon = 1,         // item-icon atlas
    Glint = 2,        // enchantment glint over an item icon
    Text = 3,         // UI text atlas
    RoundedRect = 4,  // shape only, anti-aliased
    Ring = 5,         // the outer band of a rounded rectangle
    Map = 6,          // map texture clipped to a rounded rectangle
};

enum class UiMarkerKind : uint8_t {
    Blur = 0,
    PlayerPreview = 1,
};

struct UiMarker {
    uint64_t vertex = 0;
    uint8_t kind = 0;
};

struct UiMarkerCopy {
    uint32_t vertex = 0;
    uint8_t kind = 0;
};

struct UiColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct UiPoint {
    float x = 0, y = 0;
};

struct UiNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Sprite name to its rectangle in atlas pixels.
using UiSpriteMap = std::unordered_map<std::string, UiRect, UiNameHash, std::equal_to<>>;

struct UiDrawList {
    UiDrawList() = default;
    UiDrawList(const UiDrawList&) = default;
    UiDrawList& operator=(const UiDrawList&) = default;

    UiTextAtlas text_atlas;
    std::vector<float> vertices;
    std::vector<UiMarker> markers;
    std::vector<UiMarkerCopy> marker_copy;  // as last uploaded; the draw reads only this
    std::vector<UiPoint> font_page_origins;  // (-1, -1) for a page missing from the atlas
    UiSpriteMap sprites;
    std::shared_ptr<const BitmapFont> bitmap_font;
    uint64_t icon_atlas_side = 0;
    uint64_t icons_per_row = 0;
    uint64_t icon_size = 0;
    // The item icons' cells are drawn the first frame that shows them, not all at once
    // when the size changes: a player sees a handful of the thousand-odd items at a
    // time. Per cell 0 not yet asked for, 1 asked for this frame, 2 drawn; and the
    // cells asked for this frame, in order.
    std::vector<uint8_t> icon_cells;
    std::vector<uint32_t> icons_wanted;
    uint64_t atlas_side = 1024;
    uint64_t atlas_rows = 1024;  // the sprite texture's rows: a power of two, at most atlas_side
    uint32_t program = 0;
    int32_t u_screen = -1;
    uint32_t atlas_texture = 0;
    uint32_t vao = 0;
    uint32_t vbo = 0;
    int32_t vertex_count = 0;  // of the last upload
    uint32_t icons_texture = 0;
    uint32_t text_texture = 0;
    uint32_t map_texture = 0;
    bool invert = false;
    // The glint uniforms, looked up once with the program.
    int32_t u_glint_rect = -1;
    int32_t u_glint_offset = -1;
    int32_t u_atlas_stretch = -1;

    // Made once, in draw_list.cpp, rather than again in every file that moves or drops one.
    UiDrawList(UiDrawList&&) noexcept;
    UiDrawList& operator=(UiDrawList&&) noexcept;
    ~UiDrawList();
};

// The bitmap font to measure and draw with: the installed one, or an empty font.
const BitmapFont& ui_bitmap_font(const UiDrawList& list);

// Empties the frame's vertices and markers, and starts a full text atlas over (no quad
// points into it any more); the last upload stays as it was.
void ui_clear(UiDrawList& list);

void ui_push_marker(UiDrawList& list, UiMarkerKind kind);
// Any kind byte: kinds other than Blur and PlayerPreview are carried but ignored.
void ui_push_marker_raw(UiDrawList& list, uint8_t kind);

// One corner of a quad as it goes into the stream.
struct UiCorner {
    float x = 0, y = 0;
    float u = 0, v = 0;
    UiColor color;
};

// Appends one quad from its corners top-left, top-right, bottom-left, bottom-right, as
// the two triangles TL TR BL and TR BR BL, all six with the same kind and shape.
void ui_append_quad(UiDrawList& list, const UiCorner& top_left, const UiCorner& top_right,
                    const UiCorner& bottom_left, const UiCorner& bottom_right, UiVertexKind kind,
                    const float shape[3] = nullptr);

// The number of whole vertices in the stream.
inline size_t ui_vertex_total(const UiDrawList& list) { return list.vertices.size() / kUiVertexFloats; }

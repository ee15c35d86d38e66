/*
 * Builds the frame's vertex stream and the markers that split it. A marker records how many
 * vertices came before it, so the order of pushes is the order of drawing: one pushed after two
 * quads holds 12, and later quads fall behind it. Quads go in whole, which keeps the stream a
 * multiple of kUiVertexFloats, as ui_vertex_total expects.
 */
#include "ui/draw_list.h"

#include <algorithm>

// The reference lasts only while the list keeps this font; installing another may free it.
const BitmapFont& ui_bitmap_font(const UiDrawList& list) {
    return list.bitmap_font ? *list.bitmap_font : bitmap_font_empty();
}

void ui_clear(UiDrawList& list) {
    list.vertices.clear();
    list.markers.clear();
    ui_text_atlas_clear_if_full(list.text_atlas);
}

void ui_push_marker(UiDrawList& list, UiMarkerKind kind) { ui_push_marker_raw(list, static_cast<uint8_t>(kind)); }

void ui_push_marker_raw(UiDrawList& list, uint8_t kind) {
    list.markers.push_back({ui_vertex_total(list), kind});
}

namespace {

void append_vertex(float* out, const UiCorner& c, float kind, const float shape[3]) {
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.u;
    out[3] = c.v;
    out[4] = c.color.r;
    out[5] = c.color.g;
    out[6] = c.color.b;
    out[7] = c.color.a;
    out[8] = kind;
    // The caller's array is uninitialised, so a missing shape has to be written as zeros.
    out[9] = shape ? shape[0] : 0.0f;
    out[10] = shape ? shape[1] : 0.0f;
    out[11] = shape ? shape[2] : 0.0f;
}

}  // namespace

void ui_append_quad(UiDrawList& list, const UiCorner& top_left, const UiCorner& top_right,
                    const UiCorner& bottom_left, const UiCorner& bottom_right, UiVertexKind kind,
                    const float shape[3]) {
    // Built on the stack and appended in one copy: growing the stream by resizing
    // would first zero what is about to be written.
    float quad[kUiQuadFloats];
    const float k = static_cast<float>(kind);
    append_vertex(quad, top_left, k, shape);
    append_vertex(quad + kUiVertexFloats, top_right, k, shape);
    append_vertex(quad + 2 * kUiVertexFloats, bottom_left, k, shape);
    // The second triangle reuses the top-right and bottom-left corners, so slots 3 and 5 are
    // copies of slots 1 and 2.
    std::copy_n(quad + kUiVertexFloats, kUiVertexFloats, quad + 3 * kUiVertexFloats);
    append_vertex(quad + 4 * kUiVertexFloats, bottom_right, k, shape);
    std::copy_n(quad + 2 * kUiVertexFloats, kUiVertexFloats, quad + 5 * kUiVertexFloats);
    list.vertices.insert(list.vertices.end(), quad, quad + kUiQuadFloats);
}

UiDrawList::UiDrawList(UiDrawList&&) noexcept = default;
UiDrawList& UiDrawList::operator=(UiDrawList&&) noexcept = default;
UiDrawList::~UiDrawList() = default;

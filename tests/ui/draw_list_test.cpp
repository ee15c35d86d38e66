/*
 * Checks the bookkeeping of a UiDrawList without a GPU: where markers land among the vertices,
 * what ui_clear empties and what it leaves, and the state of a fresh list. Rectangles and markers
 * go into the list in call order, and a marker remembers how many vertices came before it.
 */
#include "ui/draw_list.h"

#include "ui/primitives.h"
#include "ui_test_support.h"

namespace {

TEST(DrawList, MarkersSitAtTheVertexCount) {
    UiDrawList list = test_list();
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_fill_rect(list, 0, 0, 1, 1, {});
    ui_push_marker(list, UiMarkerKind::PlayerPreview);
    ui_push_marker(list, UiMarkerKind::PlayerPreview);
    ui_fill_rect(list, 0, 0, 1, 1, {});
    ui_push_marker_raw(list, 9);
    // The count is asserted first because the loop below indexes four markers.
    ASSERT_EQ(list.markers.size(), 4u);
    // A rectangle adds two triangles, so six vertices: the markers fall at 0, then 6 after the
    // first rectangle and 12 after the second. Equal markers at the same vertex are both kept, and
    // the raw push stores its number 9 unchanged as the kind.
    const std::pair<uint64_t, uint8_t> want[] = {{0, 0}, {6, 1}, {6, 1}, {12, 9}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.markers[i].vertex, want[i].first) << i;
        EXPECT_EQ(list.markers[i].kind, want[i].second) << i;
    }
    EXPECT_EQ(list.vertices.size() % kUiQuadFloats, 0u);
}

TEST(DrawList, ClearingKeepsTheLastUpload) {
    UiDrawList list = test_list();
    ui_fill_rect(list, 0, 0, 1, 1, {});
    ui_push_marker(list, UiMarkerKind::Blur);
    // No upload happens here, so the test sets by hand the two fields that ui_clear must leave
    // alone.
    list.vertex_count = 6;  // as an upload leaves them
    list.marker_copy = {{6, 0}};
    const size_t capacity = list.vertices.capacity();
    ui_clear(list);
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.markers.empty());
    // Clearing must not give the memory back, so the next frame can fill the list without
    // allocating again.
    EXPECT_EQ(list.vertices.capacity(), capacity);
    EXPECT_EQ(list.vertex_count, 6);
    ASSERT_EQ(list.marker_copy.size(), 1u);
    EXPECT_EQ(list.marker_copy[0].vertex, 6u);
}

TEST(DrawList, ANewListHasNoFontAndNoGpuObjects) {
    const UiDrawList list = test_list({test_sprite("zarn/logo", 128, 128)});
    EXPECT_EQ(list.bitmap_font, nullptr);
    // With a null bitmap_font the accessor still returns a font that can be read, just one with no
    // glyphs.
    EXPECT_TRUE(ui_bitmap_font(list).glyphs.empty());
    EXPECT_EQ(list.atlas_side, 1024u);
    EXPECT_EQ(list.sprites.size(), 1u);
    EXPECT_EQ((std::vector<uint64_t>{list.icon_atlas_side, list.icons_per_row, list.icon_size}), (std::vector<uint64_t>{0, 0, 0}));
    // In OpenGL the name 0 stands for no object, so zeros here mean nothing has been created yet.
    EXPECT_EQ((std::vector<uint32_t>{list.program, list.atlas_texture, list.vao, list.vbo, list.map_texture}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(list.vertex_count, 0);
    EXPECT_FALSE(list.invert);
    // No text drawn yet: the glyph atlas holds no pixels.
    EXPECT_TRUE(list.text_atlas.pixels.empty());
    EXPECT_EQ((std::pair{list.text_atlas.cursor_x, list.text_atlas.cursor_y}), (std::pair<uint64_t, uint64_t>{1, 1}));
}

}  // namespace

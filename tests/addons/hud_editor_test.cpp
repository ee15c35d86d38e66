/*
 * Drives the HUD editor with presses, moves, wheel steps and key codes, and checks the layout,
 * selection and undo list it leaves. The fixture draws the HUD once to get a hit box per element;
 * presses are tested against these boxes, and moves change the layout and the boxes together. A
 * press can start a drag, which lasts until the release or the loss of focus. Undo entries are
 * whole layouts saved before a change, so the tests count them to tell which actions can be taken
 * back.
 */
#include "addons/hud_editor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "addon_test_list.h"

namespace {

constexpr float kW = 1280, kH = 720;

// An editor over a drawn HUD, as the game hands it the boxes of the frame.
struct EditorFixture : ::testing::Test {
    HudLayout layout = hud_layout_default();
    HudEditor editor;
    HudFrameInputs inputs;

    EditorFixture() {
        hud_editor_open(editor, false);
        redraw();
    }
    // The boxes come out of the HUD draw, so they must be stored before the editor draws. A test
    // that changes an element by hand calls this again, or its presses would meet the old boxes.
    // The minimap is not allowed, which leaves it without a box or a list row.
    void redraw(float w = kW, float h = kH) {
        UiDrawList list = addon_test_list();
        HudAllowed allowed;
        allowed.fill(true);
        allowed[hud_element::kMinimap] = false;
        editor.boxes = hud_draw_mod_elements(list, w, h, inputs, layout, false, true, allowed);
        editor.listed = allowed;
        hud_editor_draw(editor, layout, list, w, h, 0, 0);
    }
    UiPoint centre_of(uint8_t element) const {
        const HudHitBox& b = editor.boxes[element];
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // Layout units to window pixels at 1280 x 720 (scale 1, no margin).
    HudEditorAction press_at(float vx, float vy) { return hud_editor_left_press(editor, layout, kW, kH, vx, vy); }
};

// The press saves an undo entry at once, before it is known whether a drag follows. A release
// without a move takes it away again and returns false.
TEST_F(EditorFixture, AClickWithoutAMoveSavesNothingAndADragSavesOnce) {
    const UiPoint fps = centre_of(hud_element::kFps);
    EXPECT_EQ(press_at(fps.x, fps.y), HudEditorAction::None);
    EXPECT_EQ(editor.selection, hud_element::kFps);
    EXPECT_EQ(editor.undo.size(), 1u);
    EXPECT_FALSE(hud_editor_left_release(editor));
    EXPECT_TRUE(editor.undo.empty()) << "the press's entry is dropped";
    EXPECT_EQ(layout, hud_layout_default());

    // With the grid off, the move of one pixel counts as it is and takes the offset from 12 to 13.
    layout.grid = false;
    (void)press_at(fps.x, fps.y);
    EXPECT_TRUE(hud_editor_mouse_move(editor, layout, kW, kH, fps.x + 1, fps.y));
    EXPECT_TRUE(hud_editor_left_release(editor));
    EXPECT_EQ(editor.undo.size(), 1u);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].offset_x, 13);
    EXPECT_FALSE(hud_editor_left_release(editor)) << "no drag left to end";
}

// The layout is pushed before its change, so entry i holds offset i. Of the entries 0 to 119 the
// newest hundred, 20 to 119, are kept, and the last undo therefore stops at 20, not at the
// default.
TEST_F(EditorFixture, OnlyTheNewestHundredChangesCanBeUndone) {
    for (int i = 0; i < 120; ++i) {
        hud_editor_push_undo(editor, layout);
        layout.elements[hud_element::kFps].offset_x = static_cast<float>(i + 1);
    }
    EXPECT_EQ(editor.undo.size(), kHudUndoLimit);
    int undone = 0;
    while (hud_editor_key(editor, layout, 90, true).changed) ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].offset_x, 20);
    EXPECT_FALSE(hud_editor_key(editor, layout, 90, false).changed) << "Z without Ctrl";
}

// The delete saves a layout whose grid is off. The grid is then switched on without an entry of
// its own, so one undo brings back both the element and the older grid flag.
TEST_F(EditorFixture, UndoRestoresTheGridFlagOfTheOlderLayout) {
    EXPECT_TRUE(hud_editor_key(editor, layout, 71, false).changed);
    EXPECT_FALSE(layout.grid);
    EXPECT_TRUE(editor.undo.empty()) << "the grid alone pushes nothing";
    editor.selection = hud_element::kFps;
    EXPECT_TRUE(hud_editor_key(editor, layout, 46, false).changed);
    EXPECT_FALSE(layout.elements[hud_element::kFps].enabled);
    EXPECT_TRUE(hud_editor_key(editor, layout, 71, true).changed);
    EXPECT_TRUE(layout.grid);
    EXPECT_TRUE(hud_editor_key(editor, layout, 90, true).changed);
    EXPECT_FALSE(layout.grid);
    EXPECT_TRUE(layout.elements[hud_element::kFps].enabled);
    // Delete with nothing selected changes nothing.
    EXPECT_FALSE(hud_editor_key(editor, layout, 46, false).changed);
    const HudEditorKeyResult escape = hud_editor_key(editor, layout, 27, false);
    EXPECT_TRUE(escape.leave);
    EXPECT_FALSE(editor.open);
    EXPECT_FALSE(hud_editor_key(editor, layout, 65, false).changed);
}

TEST_F(EditorFixture, DraggedElementsSnapToTheCentreAndTakeTheAnchorOfTheirThird) {
    for (const bool grid : {true, false}) {
        layout = hud_layout_default();
        // Rounding to a multiple of 8 shifts the left edge by at most 4 pixels, which keeps the
        // centre near enough to snap. With the grid off the element stays at the rounded edge. The
        // move down by 304 takes it into the middle third, 240 to 480, hence the anchor of 0.5 on
        // y.
        layout.grid = grid;
        redraw();
        const HudHitBox box = editor.boxes[hud_element::kFps];
        const UiPoint start = centre_of(hud_element::kFps);
        (void)press_at(start.x, start.y);
        // Dropped on a grid column with its centre within 4 pixels of the centre line,
        // and into the middle third from the top.
        const float left = std::round((kW / 2 - box.width / 2) / 8) * 8;
        (void)hud_editor_mouse_move(editor, layout, kW, kH, start.x + left - box.x, start.y + 304);
        EXPECT_TRUE(hud_editor_left_release(editor));
        const HudElement& fps = layout.elements[hud_element::kFps];
        EXPECT_FLOAT_EQ(fps.anchor_x, 0.5f);
        EXPECT_FLOAT_EQ(fps.anchor_y, 0.5f);
        const HudHitBox& moved = editor.boxes[hud_element::kFps];
        if (grid) {
            EXPECT_FLOAT_EQ(moved.x + moved.width / 2, kW / 2) << "snapped onto the centre line";
        } else {
            EXPECT_FLOAT_EQ(moved.x, left);
        }
        // The new anchor and offset place the element where it was dropped.
        const UiPoint placed = hud_place(fps, moved.width, moved.height, kW, kH);
        EXPECT_NEAR(placed.x, moved.x, 0.5f);
        EXPECT_NEAR(placed.y, moved.y, 0.5f);
    }
}

TEST_F(EditorFixture, WheelAndCornersScaleInTwentiethsWithinTheLimits) {
    layout.elements[hud_element::kPing].scale = 2;
    layout.elements[hud_element::kPing].offset_y = 12;  // over fps, drawn after it
    redraw();
    const UiPoint fps = centre_of(hud_element::kFps);
    // The wheel acts on the topmost element under the pointer. Ping is already at the limit of 2,
    // so scaling up changes nothing and saves no undo entry; one step down gives 1.9.
    EXPECT_FALSE(hud_editor_scroll_scale(editor, layout, fps.x, fps.y, 1));
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].scale, 1) << "the element below is not tried";
    EXPECT_TRUE(hud_editor_scroll_scale(editor, layout, fps.x, fps.y, -1));
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kPing].scale, 1.9f);
    EXPECT_EQ(editor.undo.size(), 1u);

    layout = hud_layout_default();
    redraw();
    const HudHitBox b = editor.boxes[hud_element::kArmor];
    editor.selection = hud_element::kArmor;
    (void)press_at(b.x - 4, b.y - 4);  // the top-left handle
    ASSERT_EQ(editor.drag.kind, HudDragKind::Resize);
    // The handles lie 4 pixels outside the box. Pulling the top-left one holds the opposite corner
    // still, which is 4 pixels beyond the right edge.
    EXPECT_FLOAT_EQ(editor.drag.fixed_x, b.x + b.width + 4);
    (void)hud_editor_mouse_move(editor, layout, kW, kH, b.x - 4 - 5000, b.y - 4 - 5000);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kArmor].scale, 2);
    (void)hud_editor_mouse_move(editor, layout, kW, kH, b.x + b.width, b.y + b.height);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kArmor].scale, 0.5f);
    (void)hud_editor_mouse_move(editor, layout, kW, kH, b.x + b.width * 0.3f, b.y + b.height * 0.3f);
    const float scale = layout.elements[hud_element::kArmor].scale;
    // A scale that is a multiple of 0.05 survives this rounding unchanged.
    EXPECT_FLOAT_EQ(std::round(scale * 20) / 20, scale);
    EXPECT_TRUE(hud_editor_left_release(editor));
}

TEST_F(EditorFixture, TopBarListAndRightPress) {
    EXPECT_EQ(press_at(600, 30), HudEditorAction::None);
    EXPECT_TRUE(editor.list_hidden);
    EXPECT_EQ(press_at(600, 30), HudEditorAction::None);
    EXPECT_EQ(press_at(680, 30), HudEditorAction::Changed);
    EXPECT_FALSE(layout.grid);
    EXPECT_EQ(press_at(720, 30), HudEditorAction::None) << "nothing to undo";
    EXPECT_EQ(press_at(500, 30), HudEditorAction::None);

    // Row 5 of the list (minimap not listed): coords, off by default.
    EXPECT_EQ(press_at(200, 132 + 32 * 5 + 10), HudEditorAction::Changed);
    EXPECT_TRUE(layout.elements[hud_element::kCoords].enabled);
    EXPECT_EQ(editor.selection, hud_element::kCoords);
    EXPECT_EQ(press_at(330, 132 + 32 * 5 + 10), HudEditorAction::Changed) << "the dot turns it off";
    EXPECT_FALSE(layout.elements[hud_element::kCoords].enabled);
    EXPECT_FALSE(editor.selection);
    EXPECT_EQ(press_at(200, 100), HudEditorAction::None) << "the heading";
    // The two list presses saved an entry each; the grid switch and the heading added none.
    EXPECT_EQ(editor.undo.size(), 2u);

    const UiPoint fps = centre_of(hud_element::kFps);
    editor.selection = hud_element::kFps;
    EXPECT_TRUE(hud_editor_right_press(editor, layout, fps.x, fps.y));
    EXPECT_FALSE(layout.elements[hud_element::kFps].enabled);
    EXPECT_FALSE(editor.selection);
    EXPECT_FALSE(hud_editor_right_press(editor, layout, 640, 360));

    EXPECT_EQ(press_at(790, 30), HudEditorAction::Done);
    EXPECT_FALSE(editor.open);
}

TEST_F(EditorFixture, ThePropertyPanelStaysInTheReferenceAreaAndItsSlidersSetValues) {
    editor.selection = hud_element::kArmor;  // bottom right
    std::optional<UiRect> panel = hud_editor_panel_rect(editor, kW, kH);
    ASSERT_TRUE(panel);
    const HudHitBox& armour = editor.boxes[hud_element::kArmor];
    // 12 is the gap to the element and 116 the panel's height; below, 264 is its width.
    EXPECT_FLOAT_EQ(panel->y, armour.y - 12 - 116) << "above an element at the bottom";
    EXPECT_FLOAT_EQ(panel->x + 264, armour.x + armour.width) << "right-aligned on the right half";

    layout.elements[hud_element::kFps] = {0, 0, 0, 0, 1, 1, true};
    redraw();
    editor.selection = hud_element::kFps;
    panel = hud_editor_panel_rect(editor, kW, kH);
    ASSERT_TRUE(panel);
    // An element in the top left corner would pull the panel off the area, so it is held at 8 from
    // the left and 72 from the top.
    EXPECT_FLOAT_EQ(panel->x, 8);
    EXPECT_FLOAT_EQ(panel->y, 72);
    editor.list_hidden = true;  // the list lies over the panel here and takes presses first

    EXPECT_EQ(press_at(panel->x + 116 + 86, panel->y + 58), HudEditorAction::Changed);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].scale, 2);
    // The track starts at 116 and is 86 long, for scales 0.5 to 2. Halfway, at 43, that is 0.5 +
    // 1.5 / 2 = 1.25. The y of 0 is far off the slider: once dragging, only x counts.
    EXPECT_TRUE(hud_editor_mouse_move(editor, layout, kW, kH, panel->x + 116 + 43, 0));
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].scale, 1.25f);
    EXPECT_TRUE(hud_editor_left_release(editor));
    EXPECT_EQ(press_at(panel->x + 116, panel->y + 80), HudEditorAction::Changed);
    EXPECT_FLOAT_EQ(layout.elements[hud_element::kFps].opacity, 0.2f);
    EXPECT_TRUE(hud_editor_left_release(editor));

    // The minimap selected without a drawn box: no panel, no handles.
    editor.selection = hud_element::kMinimap;
    EXPECT_FALSE(hud_editor_panel_rect(editor, kW, kH));
}

// Losing focus in mid-press must end the drag and drop its undo entry, as a release without a move
// would.
TEST_F(EditorFixture, LosingFocusClosesAndForgetsAnUnmovedPress) {
    const UiPoint fps = centre_of(hud_element::kFps);
    (void)press_at(fps.x, fps.y);
    hud_editor_focus_lost(editor);
    EXPECT_FALSE(editor.open);
    EXPECT_TRUE(editor.undo.empty());
    EXPECT_EQ(editor.drag.kind, HudDragKind::None);
    hud_editor_open(editor, true);
    EXPECT_EQ(editor.selection, hud_element::kMinimap);
}

// The backdrop and centre line take two quads. The grid adds one per line, 16 pixels apart: 1280 /
// 16 = 80 and 720 / 16 = 45.
TEST(HudEditorGrid, BackdropGridAndCentreLine) {
    UiDrawList on = addon_test_list(), off = addon_test_list();
    hud_editor_draw_grid(on, 1280, 720, true);
    hud_editor_draw_grid(off, 1280, 720, false);
    EXPECT_EQ(ui_vertex_total(off), 2 * kUiQuadVertices);
    EXPECT_EQ(ui_vertex_total(on), (2 + 80 + 45) * kUiQuadVertices);
}

}  // namespace

/*
 * Exercises the waypoint editor and the list page without a window, by feeding characters, key
 * codes and clicks at fixed layout points. Key and click handlers only change the editor and
 * return an action; waypoint_editor_apply is the separate step that changes the list and writes
 * the file. The editor's fields must therefore outlive its closing, and it must find its waypoint
 * again if the list changed between opening and applying.
 */
#include "addons/waypoints_editor.h"

#include <gtest/gtest.h>

#include "addon_scratch.h"
#include "addons/waypoints_list_page.h"
#include "base/utf8.h"

namespace {
namespace waypoints_editor_test {

// Fields not set here keep their defaults, among them visible, which the list page test expects to
// be true at the start.
Waypoint point(std::string world, std::string name, int32_t x = 0) {
    Waypoint w;
    w.world = std::move(world);
    w.dimension = "minecraft:overworld";
    w.name = std::move(name);
    w.x = x;
    return w;
}

// A click at a layout point of a 1280 x 720 window.
WaypointEditorAction click(WaypointEditor& editor, float x, float y) {
    return waypoint_editor_handle_click(editor, 1280, 720, x, y);
}

// Feeds one code point at a time, as a keyboard would, so the control character and length checks
// run for each one.
void type(WaypointEditor& editor, std::u32string_view text) {
    for (char32_t c : text) waypoint_editor_input_char(editor, c);
}

TEST(WaypointEditor, TypingIsLimitedAndBackspaceTakesCharacters) {
    WaypointEditor editor;
    waypoint_editor_open_new(editor, 1, 2, 3, "");
    // U+009F is the last control character refused and U+00A0 the first one after it that is
    // accepted.
    type(editor, U"caf\u00e9\u0001\u007f\u009f\u00a0");  // control characters are refused
    EXPECT_EQ(editor.name, "caf\xc3\xa9\xc2\xa0");
    // Code 8 is Backspace. Each press must remove a whole character: both U+00A0 and the accented
    // e take two bytes, and removing one byte would leave broken UTF-8.
    EXPECT_EQ(waypoint_editor_key(editor, 8, {}), WaypointEditorAction::None);
    EXPECT_EQ(waypoint_editor_key(editor, 8, {}), WaypointEditorAction::None);
    EXPECT_EQ(editor.name, "caf");
    // Three characters are present, so 29 of the 40 fit. The name is then 3 + 29 * 2 = 61 bytes,
    // which shows that the limit counts characters and not bytes.
    type(editor, std::u32string(40, U'\u00e9'));
    EXPECT_EQ(utf8_char_count(editor.name), 32u);  // the 33rd is refused, accents count once
    // With ctrl a single press clears all 32 characters, which contain no space.
    waypoint_editor_key(editor, 8, {.ctrl = true});
    EXPECT_EQ(editor.name, "");
    // Backspace on an empty name has to be harmless.
    waypoint_editor_key(editor, 8, {});
    EXPECT_EQ(editor.name, "");
}

TEST(WaypointEditor, CtrlASelectsTheNameSoTypingReplacesIt) {
    WaypointEditor editor;
    waypoint_editor_open_new(editor, 1, 2, 3, "Waypoint 4");
    // Only the first character typed replaces the selection; if it stayed selected, each letter
    // would wipe the one before and leave just "r".
    waypoint_editor_key(editor, 65, {.ctrl = true});
    type(editor, U"Kelder");
    EXPECT_EQ(editor.name, "Kelder");
    waypoint_editor_key(editor, 36, {});  // Home
    // The caret has to advance with each character; if it stayed at the start, the text would come
    // out reversed.
    type(editor, U"Oude ");
    EXPECT_EQ(editor.name, "Oude Kelder");
}

TEST(WaypointEditor, KeysAndClicksCloseOnlyWithAName) {
    struct Case {
        const char* what;
        bool existing;
        std::string name;
        // One table serves both kinds of input: with y at 0, x holds the key code, such as 13 for
        // Enter or 27 for Escape. A click case must therefore have a y other than 0.
        float x, y;   // a click there, or a key when y is 0
        WaypointEditorAction action;
        bool open;
        uint32_t colour;
    };
    // Save is refused while the name is only spaces, by Enter as well as by the button, and the
    // editor stays open. The same point at 500, 460 deletes an existing waypoint but does nothing
    // for a new one. A click outside the panel counts as Cancel.
    const Case cases[] = {
        {"Enter, only spaces", false, "   ", 13, 0, WaypointEditorAction::None, true, 0},
        {"Enter", false, "a", 13, 0, WaypointEditorAction::Save, false, 0},
        {"Escape", false, "a", 27, 0, WaypointEditorAction::Cancel, false, 0},
        {"another key", false, "a", 65, 0, WaypointEditorAction::None, true, 0},
        {"swatch 3", false, "a", 575, 390, WaypointEditorAction::None, true, 3},
        {"between swatches", false, "a", 485, 390, WaypointEditorAction::None, true, 0},
        {"Opslaan, only spaces", false, "  ", 725, 460, WaypointEditorAction::None, true, 0},
        {"Opslaan", false, "a", 829, 489, WaypointEditorAction::Save, false, 0},
        {"Annuleren", false, "a", 600, 452, WaypointEditorAction::Cancel, false, 0},
        {"outside", false, "a", 850, 300, WaypointEditorAction::Cancel, false, 0},
        {"Verwijderen of a new one", false, "a", 500, 460, WaypointEditorAction::None, true, 0},
        {"Verwijderen", true, "a", 500, 460, WaypointEditorAction::Delete, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor per case, so no name, colour or open flag carries over.
        WaypointEditor editor;
        if (c.existing)
            waypoint_editor_open_existing(editor, 0, point("w", c.name));
        else
            waypoint_editor_open_new(editor, 0, 0, 0, c.name);
        const WaypointEditorAction action = c.y == 0 ? waypoint_editor_key(editor, static_cast<uint32_t>(c.x), {})
                                                     : click(editor, c.x, c.y);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(editor.open, c.open);
        EXPECT_EQ(editor.colour, c.colour);
    }
}

TEST(WaypointEditor, SaveTrimsAndWritesTheFile) {
    AddonScratch scratch;
    // Nothing has been written at this path yet: loading starts an empty list, and the later save
    // creates the file there.
    Waypoints waypoints = waypoints_load(scratch.path("zarn-waypoints.txt"));
    WaypointEditor editor;
    waypoint_editor_open_new(editor, 4, 5, 6, "");
    type(editor, U"  Huis ");
    editor.colour = 5;
    // The Enter key closes the editor and returns Save, and apply then still reads the name,
    // position and colour from the closed editor. The name is trimmed at this point, not while
    // typing.
    EXPECT_TRUE(waypoint_editor_apply(waypoint_editor_key(editor, 13, {}), editor, waypoints, "sp:w", "minecraft:overworld"));
    // Tab-separated, one waypoint per line: world and dimension as passed to apply, the trimmed
    // name, position 4 5 6, then colour 5.
    EXPECT_EQ(scratch.read("zarn-waypoints.txt"), "sp:w\tminecraft:overworld\tHuis\t4\t5\t6\t5\t1\t0\n");
    EXPECT_FALSE(waypoint_editor_apply(WaypointEditorAction::Cancel, editor, waypoints, "sp:w", "d"));
    EXPECT_EQ(waypoints.list.size(), 1u);
}

// A death while the editor is open moves the list under it: Save and Delete still hit
// the waypoint that was opened.
TEST(WaypointEditor, FindsItsWaypointAgainAfterTheListMoved) {
    AddonScratch scratch;
    Waypoints waypoints = waypoints_load(scratch.path("zarn-waypoints.txt"));
    waypoints.list = {point("w", "A"), point("w", "B")};
    // The death point goes in behind A and B, at index 2. Later calls for the same world replace
    // it, so there is at most one.
    waypoints_set_death_point(waypoints.list, "w", "minecraft:overworld", 0, 0, 0);

    WaypointEditor editor;
    waypoint_editor_open_existing(editor, 2, waypoints.list[2]);  // the death point
    waypoints_set_death_point(waypoints.list, "w", "minecraft:overworld", 7, 7, 7);
    waypoint_editor_open_existing(editor, 1, waypoints.list[1]);  // B
    // The editor still remembers index 1, where the death point now sits. Saving by index alone
    // would rename that one, so the names checked below tell the two apart.
    waypoints.list.erase(waypoints.list.begin());                // A goes: B moves to 0
    editor.name = "B2";
    waypoint_editor_apply(WaypointEditorAction::Save, editor, waypoints, "w", "minecraft:overworld");
    ASSERT_EQ(waypoints.list.size(), 2u);
    EXPECT_EQ(waypoints.list[0].name, "B2");
    EXPECT_EQ(waypoints.list[1].name, "Laatste dood");

    waypoint_editor_open_existing(editor, 1, waypoints.list[1]);
    // The replacement sits at the same index under the same name and differs only in position, so
    // neither index nor name is enough to recognise the opened waypoint.
    waypoints_set_death_point(waypoints.list, "w", "minecraft:overworld", 8, 8, 8);  // the opened one is gone
    waypoint_editor_apply(WaypointEditorAction::Delete, editor, waypoints, "w", "minecraft:overworld");
    EXPECT_EQ(waypoints.list.size(), 2u);  // Delete of a gone waypoint does nothing
    editor.name = "Bewaard";
    waypoint_editor_apply(WaypointEditorAction::Save, editor, waypoints, "w", "minecraft:overworld");
    ASSERT_EQ(waypoints.list.size(), 3u);  // Save keeps what was typed as a new one
    EXPECT_EQ(waypoints.list[2].name, "Bewaard");
    // What is kept is an ordinary waypoint although a death point was opened; otherwise the next
    // death would replace it.
    EXPECT_FALSE(waypoints.list[2].death);
    EXPECT_EQ(waypoints_load(scratch.path("zarn-waypoints.txt")).list.size(), 3u);
}

TEST(WaypointListPage, ClicksOnRowsSwitchesAndButtons) {
    std::vector<Waypoint> list;
    for (int i = 0; i < 12; ++i) list.push_back(point("w", "p" + std::to_string(i), i));
    list.push_back(point("ander", "x"));
    // Maps rows on the page to positions in the full list. The point in "ander" is left out, so 12
    // of the 13 remain.
    const std::vector<uint32_t> indices = waypoints_in_world(list, "w", "minecraft:overworld");
    struct Case {
        float x, y;
        WaypointListActionKind kind;
        uint32_t index;
        bool open;
    };
    // Rows start at y 144 and are 52 high, so row 1 begins at 196. At x 990 the switch starts 12
    // below that: y 208 toggles and 207 edits. Row 9 would begin at 612, yet a click at 622 hits
    // nothing although there are 12 waypoints, so nine rows fit on the page.
    for (const Case& c : {Case{100, 300, WaypointListActionKind::Close, 0, false},
                          Case{300, 90, WaypointListActionKind::Back, 0, false},
                          Case{900, 90, WaypointListActionKind::New, 0, false},
                          Case{990, 144 + 52 + 12, WaypointListActionKind::ToggledVisibility, 1, true},
                          Case{990, 144 + 52 + 11, WaypointListActionKind::Edit, 1, false},
                          Case{500, 144 + 8 * 52 + 47, WaypointListActionKind::Edit, 8, false},
                          Case{500, 144 + 9 * 52 + 10, WaypointListActionKind::None, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        bool open = true;
        // A click may flip a visible flag, so each case works on its own copy of the list.
        std::vector<Waypoint> copy = list;
        const WaypointListAction action = waypoints_list_page_click(open, 1280, 720, c.x, c.y, copy, indices);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(open, c.open);
        // For the other kinds the index has no meaning and is not checked.
        if (c.kind == WaypointListActionKind::ToggledVisibility || c.kind == WaypointListActionKind::Edit) {
            EXPECT_EQ(action.index, c.index);
        }
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(copy[i].visible, c.kind == WaypointListActionKind::ToggledVisibility && i == c.index ? false : true);
    }
}

}  // namespace waypoints_editor_test
}  // namespace

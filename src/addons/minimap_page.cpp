/*
 * Draws the minimap settings page and turns clicks on it into changed options. Both work in fixed
 * layout units, to which window mouse positions are converted first, and both walk the same row
 * table, so a row is hit where it is drawn. A click edits the settings and the page state in place
 * and returns an action that tells the caller what remains to be done, such as saving or opening
 * another screen. Pressing the range row also starts a drag, which later mouse moves continue
 * until the caller clears the flag. Nothing here writes to disk.
 */
#include "addons/minimap_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ui/own_texts.h"
#include "ui/primitives.h"

namespace {

// Each entry is top, id, height. The id links a row to its text, its option and its server lock in
// the switches below, so a new row needs an entry in each that applies. The jumps from 410 to 442
// and from 490 to 522 leave room for the section headings, which are drawn 18 units above rows 6
// and 7.
constexpr std::array<MinimapRow, 10> kMinimapRows{{{158, 0, 42},
                                            {200, 1, 42},
                                            {242, 2, 42},
                                            {284, 3, 42},
                                            {326, 4, 42},
                                            {368, 5, 42},
                                            {442, 6, 48},
                                            {522, 7, 42},
                                            {564, 8, 42},
                                            {606, 9, 42}}};

// The track runs from 854 to 1034 and stands for ranges 16 to 128. Drawing, clicking and dragging
// share these two values, which keeps the knob under the mouse.
constexpr float kRangeTrackLeft = 854, kRangeTrackWidth = 180;

// Splits a 0xRRGGBB value into channels from 0 to 1; 0xC6F35E has red 198, which becomes about
// 0.78.
UiColor minimap_page_rgb(uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

const UiColor kMmTextBright = minimap_page_rgb(0xEEF0F3), kMmTextDim = minimap_page_rgb(0xA3A9B4), kMmTextMuted = minimap_page_rgb(0x6B717C),
              kMmAccent = minimap_page_rgb(0xC6F35E), kMmBorder = minimap_page_rgb(0x2E323B), kMmDeep = minimap_page_rgb(0x0C0D10),
              kMmSelected = minimap_page_rgb(0x20232A), kMmLine = minimap_page_rgb(0x23262E), kMmRowLine = minimap_page_rgb(0x20232A);

// Both mob rows hang on one allowance, so the server locks hostile and passive together. Rows that
// are not listed can't be locked.
bool row_is_blocked(uint8_t id, const MinimapAllowances& allow) {
    switch (id) {
        case 0: return !allow.players;
        case 1:
        case 2: return !allow.mobs;
        case 3: return !allow.items;
        case 6: return !allow.cave;
        default: return false;
    }
}

// Returns a pointer into the given settings, valid only as long as they live. Null marks the rows
// with a control of their own: range, cave mode and shape. A click passes the live settings,
// drawing passes a copy.
bool* minimap_toggle_of(uint8_t id, MinimapSettings& s) {
    switch (id) {
        case 0: return &s.players;
        case 1: return &s.hostile;
        case 2: return &s.passive;
        case 3: return &s.items;
        case 4: return &s.names;
        case 8: return &s.north_up;
        case 9: return &s.coords;
        default: return nullptr;
    }
}

// The order is tied to the numeric values of CaveMode: a clicked index is cast straight to the
// enum, and the stored mode is cast back to find the selected button. Reordering the labels alone
// would store the wrong mode.
std::array<std::string_view, 3> cave_labels() {
    return {own_text("minimap.cave.auto", "Automatisch"), own_text("minimap.cave.always", "Altijd"),
            own_text("minimap.cave.off", "Uit")};
}

// Index 0 stands for round and 1 for square, both when drawing and when clicking.
std::array<std::string_view, 2> shape_labels() {
    return {own_text("minimap.shape.round", "Rond"), own_text("minimap.shape.square", "Vierkant")};
}

struct MinimapRowText {
    std::string_view label, description;
};

// A row with an empty description gets its label centred over the full height. The server's tag is
// drawn only beside a label with a description, so every row that row_is_blocked can lock needs
// one.
MinimapRowText minimap_row_text(uint8_t id) {
    switch (id) {
        case 0: return {own_text("minimap.row.players", "Spelers"), own_text("minimap.row.players.desc", "Met hun naam erboven")};
        case 1: return {own_text("minimap.row.hostile", "Vijandige mobs"), own_text("minimap.row.hostile.desc", "Zombies, skeletten, creepers")};
        case 2: return {own_text("minimap.row.passive", "Vriendelijke mobs"), own_text("minimap.row.passive.desc", "Dieren en dorpelingen")};
        case 3: return {own_text("minimap.row.items", "Items op de grond"), own_text("minimap.row.items.desc", "Wat er rondslingert")};
        case 4: return {own_text("minimap.row.names", "Namen tonen"), own_text("minimap.row.names.desc", "Ook van mobs met een naamkaartje")};
        case 5: return {own_text("minimap.row.range", "Bereik"), {}};
        case 6: return {own_text("minimap.row.cave", "Wanneer"), own_text("minimap.row.cave.desc", "Automatisch: zodra er een dak boven je zit")};
        case 7: return {own_text("minimap.row.shape", "Vorm"), {}};
        case 8: return {own_text("minimap.row.north", "Noorden blijft boven"), {}};
        default: return {own_text("minimap.row.coords", "Coördinaten onder de kaart"), {}};
    }
}

// Needs at least one label, because the frame is measured from the first and last button. The
// frame adds 3 units on all sides, which turns buttons 30 high into a box 36 high.
void draw_minimap_choices(AddonUi& ui, const MinimapRow& row, std::span<const std::string_view> labels, size_t selected) {
    const std::vector<ChoiceButton> buttons = minimap_choice_layout(&ui, row.y, row.height, labels);
    const ChoiceButton& first = buttons.front();
    const ChoiceButton& last = buttons.back();
    addon_ui_bordered_rect(ui, {first.x - 3, first.y - 3, last.x + last.width - first.x + 6, 36}, 9, kMmBorder, kMmDeep);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ChoiceButton& b = buttons[i];
        const bool chosen = i == selected;
        if (chosen) addon_ui_fill_rect(ui, {b.x, b.y, b.width, b.height}, 7, kMmSelected);
        const uint8_t face = chosen ? 1 : 0;
        // Measured again in the face really used, because the chosen label has another face than
        // the rest and each must be centred in its own width.
        const float tw = addon_ui_text_width(ui, 13, face, labels[i]);
        addon_ui_draw_text(ui, b.x + (b.width - tw) / 2, b.y, b.height, 13, face, chosen ? kMmAccent : kMmTextDim, labels[i]);
    }
}

// Both edges count as inside. The buttons stand 3 units apart, so no point can hit two of them.
std::optional<size_t> choice_button_hit(const std::vector<ChoiceButton>& buttons, UiPoint m) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ChoiceButton& b = buttons[i];
        if (m.x >= b.x && m.x <= b.x + b.width && m.y >= b.y && m.y <= b.y + b.height) return i;
    }
    return std::nullopt;
}

// Counts the bytes that do not continue a UTF-8 sequence. An "ö" is stored as 0xC3 0xB6, and only
// the first of these is counted, so it is one character wide.
size_t label_code_points(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Replaces the first "%s" by plain text substitution, not by a format call, so a translation
// without the mark is returned unchanged and other percent signs do no harm.
std::string with_block_count(std::string_view pattern, uint32_t value) {
    std::string out(pattern);
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(value));
    return out;
}

}  // namespace

std::span<const MinimapRow> minimap_settings_rows() { return kMinimapRows; }

std::string minimap_range_text(uint32_t range) {
    return with_block_count(own_text("minimap.blocks", "%s blokken"), range);
}

bool minimap_row_blocked(uint8_t row_id, const MinimapAllowances& allow) { return row_is_blocked(row_id, allow); }

// A forbidden cave view shows the third button, Off, without touching the stored mode, which shows
// again once the server allows it.
size_t minimap_cave_choice(const MinimapSettings& settings, const MinimapAllowances& allow) {
    return allow.cave ? static_cast<size_t>(settings.cave) : 2;
}

std::string_view minimap_preview_tab_label(bool cave) {
    return cave ? own_text("minimap.cave", "Grotweergave") : own_text("minimap.surface", "Bovengrond");
}

// Positions off the track are clamped to its ends, then the range is rounded to the nearest
// multiple of 8. At 944, halfway, 16 + 56 gives 72; one step covers about 12.9 units.
uint32_t minimap_range_at(float layout_x) {
    const float t = std::clamp((layout_x - kRangeTrackLeft) / kRangeTrackWidth, 0.0f, 1.0f);
    return 8 * static_cast<uint32_t>(std::lround((16 + 112 * t) / 8));
}

std::vector<ChoiceButton> minimap_choice_layout(AddonUi* ui, float row_y, float row_height,
                                                std::span<const std::string_view> labels) {
    std::vector<float> widths;
    float total = 0;
    for (std::string_view label : labels) {
        // Every label is measured in the face of the chosen one, so buttons keep their size and
        // place when the selection moves. Without a context, "Rond" is estimated at 4 * 7.4 + 24 =
        // 53.6.
        const float w = ui ? addon_ui_text_width(*ui, 13, 1, label) + 24
                           : static_cast<float>(label_code_points(label)) * 7.4f + 24;
        widths.push_back(w);
        total += w;
    }
    std::vector<ChoiceButton> buttons;
    // Aligned to the right: the last button ends at 1113, and the 3 units of frame around it bring
    // the edge to 1116, where the rows end.
    float x = 1116 - total - 3 * static_cast<float>(labels.size());
    // Centres the 36-unit frame in the row and puts the buttons 3 below its top; the cave row at
    // 442 with height 48 gives 451.
    const float y = row_y + (row_height - 36) / 2 + 3;
    for (float w : widths) {
        buttons.push_back({x, y, w, 30});
        x += w + 3;
    }
    return buttons;
}

// Draws from back to front and changes neither page nor settings. The positions of the header
// buttons, tabs and rows are repeated as hit areas in minimap_settings_click, so moving one means
// changing both.
void minimap_draw_settings_page(bool preview_cave, UiDrawList& list, float width, float height, float mouse_x,
                                float mouse_y, const MinimapSettings& settings, const MinimapAllowances& allow,
                                const MinimapView& view) {
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    // The deep backdrop, the panel and its header line.
    ui_push_marker_raw(list, 0);
    // The fill takes the window's own width and height, not layout units, so that it also covers
    // what lies outside the panel.
    UiColor backdrop = kMmDeep;
    backdrop.a = 0.6f;
    ui_fill_rect(list, 0, 0, width, height, backdrop);
    addon_ui_fill_rect(ui, {136, 72, 1008, 600}, 20, {0, 0, 0, 0.25f});
    addon_ui_bordered_rect(ui, {140, 64, 1000, 592}, 16, kMmBorder, minimap_page_rgb(0x15171C));

    const bool over_back = addon_ui_inside(mouse, 160, 78, 280, 114);
    const UiColor back = over_back ? kMmTextBright : kMmTextDim;
    addon_ui_draw_icon(ui, 160, 88, 16, 0xF010, back);
    // The divider and the title follow the drawn width of the translated label, while the hover
    // and click area of the button stays fixed at 160 to 280.
    const float back_width = addon_ui_draw_text(ui, 182, 78, 36, 14, 0, back, own_text("modmenu.all", "Alle addons"));
    const float divider = 182 + back_width + 14;
    addon_ui_vertical_line(ui, divider, 86, 106, kMmBorder);
    addon_ui_draw_text(ui, divider + 15, 64, 64, 17, 1, kMmTextBright, own_text("minimap.title", "Minimap"));

    const bool over_reset = addon_ui_inside(mouse, 900, 78, 1000, 114);
    addon_ui_bordered_rect(ui, {900, 78, 100, 36}, 10, kMmBorder, over_reset ? kMmSelected : minimap_page_rgb(0x1A1D23));
    const std::string_view standard = own_text("settings.default", "Standaard");
    addon_ui_draw_text(ui, 950 - addon_ui_text_width(ui, 13, 0, standard) / 2, 78, 36, 13, 0, kMmTextDim, standard);
    const bool over_move = addon_ui_inside(mouse, 1008, 78, 1124, 114);
    addon_ui_fill_rect(ui, {1008, 78, 116, 36}, 10, over_move ? minimap_page_rgb(0xD9FF80) : kMmAccent);
    const std::string_view move = own_text("minimap.move", "Verplaatsen");
    addon_ui_draw_text(ui, 1066 - addon_ui_text_width(ui, 13, 1, move) / 2, 78, 36, 13, 1, kMmDeep, move);

    addon_ui_horizontal_line(ui, 141, 1139, 128, kMmLine);
    addon_ui_vertical_line(ui, 520, 129, 655, kMmLine);

    addon_ui_bordered_rect(ui, {209.5f, 152, 241, 36}, 10, kMmBorder, kMmDeep);
    // The tabs span 212.5 to 322.5 and 325.5 to 447.5, the same limits the click handler tests.
    const UiRect tabs[2] = {{212.5f, 155, 110, 30}, {325.5f, 155, 122, 30}};
    const std::string_view tab_labels[2] = {minimap_preview_tab_label(false), minimap_preview_tab_label(true)};
    for (int t = 0; t < 2; ++t) {
        const bool chosen = (t == 1) == preview_cave;
        if (chosen) addon_ui_fill_rect(ui, tabs[t], 7, kMmSelected);
        const uint8_t face = chosen ? 1 : 0;
        const float tw = addon_ui_text_width(ui, 13, face, tab_labels[t]);
        addon_ui_draw_text(ui, tabs[t].x + (tabs[t].width - tw) / 2, tabs[t].y, tabs[t].height, 13, face,
                           chosen ? kMmAccent : kMmTextDim, tab_labels[t]);
    }

    // Position, image and markers come from the view, but the options come from the settings and
    // the tab. This way the preview follows the choices even when the view is empty because no
    // player has spawned.
    MinimapView preview = view;
    preview.range = settings.range;
    preview.round = settings.round;
    preview.north_up = settings.north_up;
    preview.names = settings.names;
    preview.cave = preview_cave;
    minimap_draw(ui, preview, {190, 204, 280, 280}, 1.6f);

    if (settings.coords) {
        const std::string place(preview_cave ? own_text("minimap.pos.cave", "grot")
                                             : own_text("minimap.pos.surface", "bovengrond"));
        // Floored before the cast, so that -0.5 reads as block -1 and not 0. The escaped bytes are
        // a middle dot in UTF-8.
        const std::string line = std::to_string(static_cast<int64_t>(std::floor(view.x))) + ", " +
                                 std::to_string(static_cast<int64_t>(std::floor(view.y))) + ", " +
                                 std::to_string(static_cast<int64_t>(std::floor(view.z))) + "  \xC2\xB7  " + place;
        addon_ui_draw_text_top(ui, 330 - addon_ui_text_width(ui, 13, 0, line) / 2, 500, 13, 0, kMmTextBright, line);
    }

    const std::string_view legend[4] = {own_text("minimap.legend.players", "Spelers"),
                                        own_text("minimap.legend.hostile", "Vijandige mobs"),
                                        own_text("minimap.legend.passive", "Vriendelijke mobs"),
                                        own_text("minimap.legend.items", "Items")};
    for (int i = 0; i < 4; ++i) {
        // Fills two columns row by row: entry 3 lands at x 338, y 560.
        const float lx = i % 2 == 0 ? 164 : 338, ly = 536 + 24 * static_cast<float>(i / 2);
        switch (i) {
            case 0: addon_ui_draw_icon(ui, lx - 1, ly + 1, 12, 0xF017, kMmTextBright); break;
            case 1: addon_ui_bordered_rect(ui, {lx, ly + 2, 10, 10}, 1, minimap_page_rgb(0x4A1414), minimap_page_rgb(0xFF6B6B)); break;
            case 2: addon_ui_fill_rect(ui, {lx, ly + 2, 10, 10}, 5, minimap_page_rgb(0xA8F2B5)); break;
            default: addon_ui_fill_rect(ui, {lx + 1.5f, ly + 3.5f, 7, 7}, 0.5f, minimap_page_rgb(0xF2C24F)); break;
        }
        addon_ui_draw_text(ui, lx + 18, ly - 2, 18, 12, 0, kMmTextDim, legend[i]);
    }

    for (const MinimapRow& row : kMinimapRows) {
        const float y = row.y, h = row.height, cy = y + h / 2;
        if (row.id == 0) addon_ui_draw_text_top(ui, 544, y - 18, 11, 2, kMmTextMuted, own_text("minimap.head.radar", "RADAR"));
        if (row.id == 6) addon_ui_draw_text_top(ui, 544, y - 18, 11, 2, kMmTextMuted, own_text("minimap.head.cave", "GROTWEERGAVE"));
        if (row.id == 7) addon_ui_draw_text_top(ui, 544, y - 18, 11, 2, kMmTextMuted, own_text("minimap.head.map", "KAART"));
        const bool blocked = row_is_blocked(row.id, allow);
        const MinimapRowText text = minimap_row_text(row.id);
        if (!text.description.empty()) {
            const float lw = addon_ui_draw_text_top(ui, 544, cy - 18, 14, 0, kMmTextBright, text.label);
            if (blocked)
                addon_ui_draw_tag(ui, 544 + lw + 8, cy - 17, own_text("modmenu.server_off", "Uit door server"),
                                  minimap_page_rgb(0x3A2326), minimap_page_rgb(0xFFB4B4));
            addon_ui_draw_text_top(ui, 544, cy + 1, 12, 0, kMmTextMuted, text.description);
        } else {
            addon_ui_draw_text(ui, 544, y, h, 14, 0, kMmTextBright, text.label);
        }
        if (row.id != 9) addon_ui_horizontal_line(ui, 544, 1116, y + h - 1, kMmRowLine);
        // The toggle lookup wants settings it could change, so it gets a copy that is only read
        // here.
        MinimapSettings copy = settings;
        if (bool* flag = minimap_toggle_of(row.id, copy)) {
            // A blocked row shows its toggle as off whatever the stored option says.
            addon_ui_draw_toggle(ui, 1076, y + (h - 24) / 2, *flag && !blocked, blocked);
        } else if (row.id == 5) {
            // The inverse of minimap_range_at: range 64 is 48/112 of the way, which puts the knob
            // at about 931. The clamp keeps it on the track for a range outside 16 to 128.
            const float knob = kRangeTrackLeft + kRangeTrackWidth * std::clamp((static_cast<float>(settings.range) - 16) / 112, 0.0f, 1.0f);
            addon_ui_fill_rect(ui, {kRangeTrackLeft, cy - 2, kRangeTrackWidth, 4}, 2, kMmBorder);
            addon_ui_fill_rect(ui, {kRangeTrackLeft, cy - 2, knob - kRangeTrackLeft, 4}, 2, kMmAccent);
            addon_ui_fill_rect(ui, {knob - 8, cy - 8, 16, 16}, 8, kMmAccent);
            const std::string value = minimap_range_text(settings.range);
            addon_ui_draw_text(ui, 1116 - addon_ui_text_width(ui, 13, 0, value), y, h, 13, 0, kMmTextDim, value);
        } else if (row.id == 6) {
            const auto labels = cave_labels();
            draw_minimap_choices(ui, row, labels, minimap_cave_choice(settings, allow));
        } else if (row.id == 7) {
            const auto labels = shape_labels();
            draw_minimap_choices(ui, row, labels, settings.round ? 0 : 1);
        }
    }
}

// Tests the areas in a fixed order, from outside the panel through header and tabs to the rows,
// and stops at the first match. The measuring list gives the choice buttons the same text widths
// as when drawn. Page and settings are already changed when the action is returned.
MinimapPageAction minimap_settings_click(MinimapPageState& page, UiDrawList& measure, float width, float height,
                                         float mouse_x, float mouse_y, MinimapSettings& settings,
                                         const MinimapAllowances& allow) {
    AddonUi ui = addon_ui_for_window(measure, width, height);
    const UiPoint m = addon_ui_to_layout(ui, mouse_x, mouse_y);
    if (m.x < 140 || m.x >= 1140 || m.y < 64 || m.y >= 656) {
        page.open = false;
        return MinimapPageAction::Close;
    }
    if (m.y >= 78 && m.y < 114) {
        if (m.x >= 160 && m.x < 280) {
            page.open = false;
            return MinimapPageAction::Back;
        }
        if (m.x >= 900 && m.x < 1000) {
            // Puts every option back to its default, including those in rows the server has
            // locked.
            settings = MinimapSettings{};
            return MinimapPageAction::Changed;
        }
        if (m.x >= 1008 && m.x < 1124) {
            page.open = false;
            return MinimapPageAction::Move;
        }
    }
    // The tabs take their own strip; the rows beside it stay clickable.
    if (m.y >= 155 && m.y < 185) {
        if (m.x >= 212.5f && m.x < 322.5f) {
            page.preview_cave = false;
            return MinimapPageAction::None;
        }
        if (m.x >= 325.5f && m.x < 447.5f) {
            page.preview_cave = true;
            return MinimapPageAction::None;
        }
    }
    // Rows take clicks over their full width from label to control, so a click on the text of a
    // toggle row flips it too.
    if (m.x < 544 || m.x >= 1116) return MinimapPageAction::None;
    for (const MinimapRow& row : kMinimapRows) {
        if (m.y < row.y || m.y >= row.y + row.height) continue;
        if (bool* flag = minimap_toggle_of(row.id, settings)) {
            if (row_is_blocked(row.id, allow)) return MinimapPageAction::None;
            *flag = !*flag;
            return MinimapPageAction::Changed;
        }
        if (row.id == 5) {
            // The limit lies 8 units left of the track, half the knob's width, so the knob can
            // still be grabbed whole at range 16. To the right, a click on the value text clamps
            // to 128.
            if (m.x < 846) return MinimapPageAction::None;
            page.dragging_range = true;
            settings.range = minimap_range_at(m.x);
            return MinimapPageAction::Changed;
        }
        if (row.id == 6) {
            const auto labels = cave_labels();
            const std::optional<size_t> hit = choice_button_hit(minimap_choice_layout(&ui, row.y, row.height, labels), m);
            // The buttons of a locked cave row are still drawn, so a hit on them has to be refused
            // here.
            if (!hit || !allow.cave) return MinimapPageAction::None;
            settings.cave = static_cast<CaveMode>(*hit);
            // Always and Off move the preview to the matching tab so the effect is seen at once;
            // Auto leaves the tab alone.
            if (settings.cave == CaveMode::Always) page.preview_cave = true;
            if (settings.cave == CaveMode::Off) page.preview_cave = false;
            return MinimapPageAction::Changed;
        }
        if (row.id == 7) {
            const auto labels = shape_labels();
            const std::optional<size_t> hit = choice_button_hit(minimap_choice_layout(&ui, row.y, row.height, labels), m);
            if (!hit) return MinimapPageAction::None;
            settings.round = *hit == 0;
            return MinimapPageAction::Changed;
        }
        return MinimapPageAction::None;
    }
    return MinimapPageAction::None;
}

// Only the horizontal position matters, hence the zero for y: the drag goes on when the mouse
// leaves the row. Movement within one step returns false, which spares the caller a save.
bool minimap_drag_range_slider(const MinimapPageState& page, float width, float height, float mouse_x,
                               MinimapSettings& settings) {
    if (!page.dragging_range) return false;
    const UiPoint m = addon_ui_mouse_in_layout(width, height, mouse_x, 0);
    const uint32_t range = minimap_range_at(m.x);
    if (range == settings.range) return false;
    settings.range = range;
    return true;
}

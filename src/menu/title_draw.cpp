/*
 * Draws one frame of the title menu from its state and the clock, without changing the menu.
 * `title_menu_draw` works out the scale and the times and bundles them in a `Frame`; `draw_screen`
 * then adds the panel, texts and fields of the open screen. After that come the rows and buttons
 * from `title_menu_layout`, and the tooltip last, so that it lies on top. Positions are partly in
 * menu units and partly in pixels, and a unit is `Frame::s` pixels.
 */
#include "menu/title_draw.h"

#include <cmath>
#include <numbers>

#include "menu/create_world.h"
#include "menu/last_played.h"
#include "menu/server_row.h"
#include "menu/title_actions.h"
#include "hud/widgets.h"
#include "menu/title_input.h"
#include "menu/title_layout.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/text_wrap.h"

namespace {

using S = MenuScreen;

constexpr UiColor kMenuWhite{1, 1, 1, 1};
constexpr UiColor kMenuGrey{0xA0 / 255.0f, 0xA0 / 255.0f, 0xA0 / 255.0f, 1};
constexpr UiColor kMenuNotice{1, 1, 0x55 / 255.0f, 1};
constexpr UiColor kMenuHintGrey{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1};
constexpr UiColor kSplashYellow{1, 1, 0x55 / 255.0f, 1};
// About a quarter of the splash yellow per channel: 0xFF gives 0x40 and 0x55 gives 0x15.
constexpr UiColor kSplashShadow{0x40 / 255.0f, 0x40 / 255.0f, 0x15 / 255.0f, 1};
constexpr UiColor kMissingIcon{0x4D / 255.0f, 0x4D / 255.0f, 0x4D / 255.0f, 1};
constexpr const char* kFolderTooltip = "De map met werelden in Verkenner";

// What every part of one screen's drawing shares.
struct Frame {
    UiDrawList& list;
    // `w`, `h`, `xm` (the horizontal middle) and `left` (the left edge of the centred column, 200
    // units wide) are in pixels, but `mid`, half the height, is in units. `s` is the pixels per
    // unit and `t` the seconds since the menu was made.
    float w, h, s, xm, mid, left, t;
};

// Takes its height in units, while `text_at` below wants pixels for both coordinates.
void centred(const Frame& f, float y_units, UiColor color, std::string_view text) {
    ui_draw_text_centered(f.list, f.xm, y_units * f.s, f.s, color, text);
}

void text_at(const Frame& f, float x, float y, UiColor color, std::string_view text) {
    ui_draw_bitmap_text(f.list, x, y, f.s, color, text, true);
}

// One more dot every half second and back to none after three: t = 1.6 gives floor(3.2) = 3 dots,
// t = 2 gives 4 % 4 = 0. `t` must not be negative, which `title_menu_draw` sees to.
std::string dots(float t) { return std::string(static_cast<size_t>(std::floor(2 * t)) % 4, '.'); }

// The splash: rotated 20 degrees about its anchor, rising to the right, pulsing once a second.
void draw_splash(const Frame& f, const std::string& splash) {
    const BitmapFont& font = ui_bitmap_font(f.list);
    if (font.glyphs.empty()) return;
    const float w1 = bitmap_font_text_width(font, splash, 1);
    // A longer splash gets a smaller size: 168 units wide at t = 0 gives 1.8 * 100 / 200 = 0.9
    // times the scale. The sine takes off at most 0.1 from the 1.8.
    const float size = (1.8f - 0.1f * std::fabs(std::sin(2 * std::numbers::pi_v<float> * f.t))) * 100 / (w1 + 32) * f.s;
    const float ax = f.xm + 90 * f.s, ay = 70 * f.s;
    // Local coordinates have their origin at the anchor. Starting half the width to the left puts
    // the middle of the text there, so it turns about its centre.
    const float start_x = -bitmap_font_text_width(font, splash, size) / 2, start_y = -4 * size;
    // 0.9397 and 0.3420 are the cosine and sine of 20 degrees. Since y grows downwards, the local
    // point (100, 0) lands 93.97 to the right of the anchor and 34.2 above it.
    const auto turned = [&](float x, float y) {
        return UiPoint{ax + 0.9397f * x + 0.3420f * y, ay - 0.3420f * x + 0.9397f * y};
    };
    // The whole shadow is drawn before the coloured text, so that no letter's shadow falls over
    // its neighbour. The shift is applied before the rotation and turns with the text.
    for (int pass = 0; pass < 2; ++pass) {
        const float shift = pass == 0 ? size : 0;
        const UiColor color = pass == 0 ? kSplashShadow : kSplashYellow;
        float pen = start_x;
        for (size_t i = 0; i < splash.size(); ++i) {
            // The cast keeps a byte above 127 from turning negative where `char` is signed.
            const std::optional<BitmapGlyph> g = bitmap_font_glyph(font, static_cast<unsigned char>(splash[i]));
            if (!g) continue;
            // A glyph without width, or on a page the draw list has no origin for, draws nothing
            // but still moves the pen.
            if (g->width != 0 && g->page < f.list.font_page_origins.size()) {
                const UiPoint origin = f.list.font_page_origins[g->page];
                const UiSourceRect src{origin.x + g->u, origin.y + g->v, origin.x + g->u + g->width,
                                       origin.y + g->v + g->height};
                const float l = pen + shift, r = l + g->width * g->scale * size;
                const float top = start_y + shift - g->y_offset * size, bottom = top + g->height * g->scale * size;
                // The corners go in rows, top left, top right, bottom left, bottom right, and not
                // around the outline.
                ui_push_quad(f.list, turned(l, top), turned(r, top), turned(l, bottom), turned(r, bottom), src, color);
            }
            pen += g->advance * size;
        }
    }
}

void draw_title(const Frame& f, const TitleMenu& menu) {
    // Without the logo sprite the name is drawn as text at four times the normal size. Source and
    // target are both 4 to 1, so the logo is not distorted.
    if (!ui_draw_sprite_region(f.list, "title/minecraft", {0, 0, 1024, 256},
                               {std::round(f.xm - 128 * f.s), 30 * f.s, 256 * f.s, 64 * f.s}, kMenuWhite)) {
        ui_draw_text_centered(f.list, f.xm, 50 * f.s, 4 * f.s, kMenuWhite, "ZARN");
    }
    (void)ui_draw_sprite_region(f.list, "title/edition", {0, 0, 512, 64},
                                {std::round(f.xm - 64 * f.s), 81 * f.s, 128 * f.s, 16 * f.s}, kMenuWhite);
    draw_splash(f, menu.splash);
    text_at(f, 2 * f.s, f.h - 10 * f.s, kMenuWhite, title_version_line());
    if (!menu.settings_notice.empty())
        ui_draw_text_centered(f.list, f.xm, f.h - 22 * f.s, f.s, kMenuNotice, menu.settings_notice);
    const std::string_view notice = "Niet van Mojang of Microsoft";
    // Measured first, so that the notice ends 2 units from the right edge at any scale.
    const float width = bitmap_font_text_width(ui_bitmap_font(f.list), notice, f.s);
    text_at(f, std::round(f.w - 2 * f.s - width), f.h - 10 * f.s, kMenuWhite, notice);
}

// The dark list panel across the window with its edge lines; `top` is the fill's top in units.
void draw_panel(const Frame& f, float top) {
    const float s = f.s;
    // The panel ends 64 units above the bottom of the window: in a window 240 units high, a top of
    // 33 gives a fill of 240 - 64 - 33 = 143 units.
    ui_fill_rect(f.list, 0, top * s, f.w, f.h - 64 * s - top * s, {0, 0, 0, 0.45f});
    // The edge lines mirror each other: a dark one just outside the fill and a light one on its
    // outermost unit, at the top and at the bottom.
    ui_fill_rect(f.list, 0, (top - 1) * s, f.w, s, {0, 0, 0, 0.8f});
    ui_fill_rect(f.list, 0, top * s, f.w, s, {1, 1, 1, 0.25f});
    ui_fill_rect(f.list, 0, f.h - 65 * s, f.w, s, {1, 1, 1, 0.25f});
    ui_fill_rect(f.list, 0, f.h - 64 * s, f.w, s, {0, 0, 0, 0.8f});
}

void draw_message(const Frame& f, const S::Message& m) {
    const std::vector<std::string> lines =
        ui_wrap_text_breaking_words(ui_bitmap_font(f.list), m.text, f.s, (f.w / f.s - 50) * f.s);
    // Lines are 9 units apart, so 4.5 per line moves the block up by half its height. Two lines
    // give a top of mid - 19, with the title at mid - 31 and the text at mid - 15 and mid - 6.
    const float top = f.mid - 10 - 4.5f * static_cast<float>(lines.size());
    centred(f, top - 12, kMenuGrey, m.title);
    for (size_t i = 0; i < lines.size(); ++i) centred(f, top + 4 + 9 * static_cast<float>(i), kMenuWhite, lines[i]);
}

void draw_create_world(const Frame& f, const S::CreateWorld& form, const MenuUnits& u, bool caret,
                       TextCaret field_caret) {
    const NewWorldSettings& st = form.settings;
    // The fields are 200 units wide, so starting 100 left of the centre puts them in the middle.
    const float s = f.s, label_x = std::round((u.cx - 100) * s);
    ui_draw_text_centered(f.list, f.xm, std::round(20 * s), s, kMenuWhite, "Nieuwe wereld maken");
    text_at(f, label_x, 40 * s, kMenuGrey, "Wereldnaam");
    ui_draw_text_field(f.list, {label_x, std::round(52 * s), 200 * s, 20 * s}, s, st.name, form.focus == 0, caret,
                       field_caret);
    text_at(f, label_x, 164 * s, kMenuGrey, "Seed voor de wereldgenerator");
    ui_draw_text_field(f.list, {label_x, std::round(176 * s), 200 * s, 20 * s}, s, st.seed, form.focus == 1, caret,
                       field_caret);
    // The hint gives way as soon as the field has the focus, so that it does not run through the
    // caret.
    if (st.seed.empty() && form.focus != 1) {
        ui_draw_bitmap_text(f.list, std::round((u.cx - 96) * s), std::round(182 * s), s, kMenuHintGrey,
                            "Leeg voor een willekeurige seed", false);
    }
    ui_draw_text_centered(f.list, f.xm, std::round(199 * s), s, kMenuGrey, game_mode_description(st.game_mode));
}

// Null for an index past the end; the delete and upgrade prompts then show "?" in place of the
// name or version.
const WorldEntry* world_at(const TitleMenu& menu, size_t index) {
    return index < menu.worlds.size() ? &menu.worlds[index] : nullptr;
}

void draw_screen(const Frame& f, const TitleMenu& menu, const MenuUnits& u, bool caret) {
    const float s = f.s, left = f.left, mid = f.mid;
    std::visit(
        [&](const auto& screen) {
            using T = std::decay_t<decltype(screen)>;
            if constexpr (std::is_same_v<T, S::Title>) {
                draw_title(f, menu);
            } else if constexpr (std::is_same_v<T, S::Multiplayer>) {
                centred(f, 13, kMenuWhite, "Multiplayer spelen");
                draw_panel(f, 33);
                if (menu.servers.empty()) centred(f, 63, kMenuGrey, "Nog geen servers. Klik op Server toevoegen.");
                // Between the title and the list: the player's old file was not thrown away.
                if (!menu.servers_notice.empty()) centred(f, 23, kMenuNotice, menu.servers_notice);
            } else if constexpr (std::is_same_v<T, S::WorldSelect>) {
                centred(f, 13, kMenuWhite, "Wereld selecteren");
                draw_panel(f, 32);
                if (menu.worlds.empty()) centred(f, 62, kMenuGrey, "Nog geen werelden. Klik op Nieuwe wereld maken.");
            } else if constexpr (std::is_same_v<T, S::EditServer>) {
                centred(f, 17, kMenuWhite, "Serverinformatie bewerken");
                text_at(f, left, 53 * s, kMenuGrey, "Servernaam");
                // The focus numbers are those the actions set: 13 gives 0 for the name, 14 gives 1
                // for the address.
                ui_draw_text_field(f.list, {left, std::round(66 * s), 200 * s, 20 * s}, s, screen.name,
                                   screen.focus == 0, caret, title_field_caret(menu));
                text_at(f, left, 94 * s, kMenuGrey, "Serveradres");
                ui_draw_text_field(f.list, {left, std::round(106 * s), 200 * s, 20 * s}, s, screen.address,
                                   screen.focus == 1, caret, title_field_caret(menu));
            } else if constexpr (std::is_same_v<T, S::DirectConnect>) {
                centred(f, 20, kMenuWhite, "Direct verbinden");
                text_at(f, left, 100 * s, kMenuGrey, "Serveradres");
                // This form has a single field, so it is drawn as focused at all times.
                ui_draw_text_field(f.list, {left, std::round(116 * s), 200 * s, 20 * s}, s, screen.address, true, caret,
                                   title_field_caret(menu));
            } else if constexpr (std::is_same_v<T, S::Connecting>) {
                centred(f, mid - 30, kMenuWhite, "Verbinden met de server" + dots(f.t));
                centred(f, mid - 15, kMenuGrey, screen.address);
            } else if constexpr (std::is_same_v<T, S::Message>) {
                draw_message(f, screen);
            } else if constexpr (std::is_same_v<T, S::CreateWorld>) {
                draw_create_world(f, screen, u, caret, title_field_caret(menu));
            } else if constexpr (std::is_same_v<T, S::Eula>) {
                const float b = mid - 60;
                centred(f, b - 16, kMenuWhite, "Minecraft EULA");
                centred(f, b, kMenuGrey, "Singleplayer gebruikt de offici\xC3\xABle server van Minecraft");
                centred(f, b + 11, kMenuGrey, "op je eigen computer (alleen jij kunt erbij).");
                centred(f, b + 33, kMenuGrey, "Daarvoor moet je akkoord gaan met de Minecraft EULA:");
                centred(f, b + 44, kSplashYellow, kMinecraftEulaLink);
            } else if constexpr (std::is_same_v<T, S::DeleteWorld>) {
                const WorldEntry* world = world_at(menu, screen.index);
                centred(f, mid - 30, kMenuWhite, "Weet je zeker dat je deze wereld wilt verwijderen?");
                centred(f, mid - 12, kMenuGrey,
                        "'" + (world ? world->name : std::string("?")) + "' gaat voor altijd verloren! (Een lange tijd!)");
            } else if constexpr (std::is_same_v<T, S::UpgradeWorld>) {
                const WorldEntry* world = world_at(menu, screen.index);
                centred(f, mid - 50, kMenuWhite, "Deze wereld is van Minecraft " + (world ? world->version : std::string("?")));
                centred(f, mid - 36, kMenuGrey, std::string("Openen zet hem om naar ") + kOwnGameVersion + "; daarna gaat hij");
                centred(f, mid - 25, kMenuGrey, "niet meer open in de oude versie.");
            } else {
                // A screen type added to the variant without a branch here stops the build instead
                // of being drawn as progress.
                static_assert(std::is_same_v<T, S::Progress>);
                // The fixed dots are taken off a copy to make room for the moving ones: "Server
                // starten..." becomes "Server starten" with none to three dots.
                std::string status = screen.status;
                while (!status.empty() && status.back() == '.') status.pop_back();
                centred(f, mid - 30, kMenuWhite, screen.title);
                centred(f, mid - 15, kMenuGrey, status + dots(f.t));
            }
        },
        menu.screen.value);
}

bool hovered(const MenuButton& b, float mx, float my) { return menu_button_contains(b, mx, my); }

// Background and icon of a list row: the selected one framed, a hovered one lighter.
void draw_row_back(const Frame& f, const MenuButton& b, bool selected, bool hover) {
    const float s = f.s;
    // A grey rectangle one unit larger on each side, with black over it, leaves a frame one unit
    // wide. Selection goes before hovering, so a selected row does not light up.
    if (selected) {
        ui_fill_rect(f.list, b.x - s, b.y - s, b.width + 2 * s, b.height + 2 * s, kMenuHintGrey);
        ui_fill_rect(f.list, b.x, b.y, b.width, b.height, {0, 0, 0, 1});
    } else if (hover) {
        ui_fill_rect(f.list, b.x, b.y, b.width, b.height, {1, 1, 1, 0.06f});
    }
    if (!ui_draw_sprite_region(f.list, "misc/unknown_server", {0, 0, 128, 128},
                               {b.x + 2 * s, b.y + 2 * s, 32 * s, 32 * s}, kMenuWhite)) {
        ui_fill_rect(f.list, b.x + 2 * s, b.y + 2 * s, 32 * s, 32 * s, kMissingIcon);
    }
}

void draw_server_row(const Frame& f, const TitleMenu& menu, const MenuButton& b, uint64_t now_nanos) {
    const float s = f.s;
    // Indexes without a check; `title_menu_draw` has skipped rows past the end of the list.
    const ServerListEntry& entry = menu.servers[b.argument];
    // Pings are stored by address, so two entries with the same address show the same state.
    const auto ping = menu.pings.find(entry.address);
    const ServerRowView view = server_row_view(ping == menu.pings.end() ? nullptr : &ping->second, now_nanos);
    text_at(f, b.x + 36 * s, b.y + 3 * s, kMenuWhite, entry.name);
    // The icon is 10 units wide and starts 14 from the right edge, which leaves a margin of 4.
    const UiRect icon{b.x + b.width - 14 * s, b.y + 3 * s, 10 * s, 8 * s};
    if (!ui_draw_sprite_region(f.list, view.icon, {0, 0, 10, 8}, icon, kMenuWhite)) {
        ui_fill_rect(f.list, icon.x, icon.y, icon.width, icon.height, kMissingIcon);
    }
    if (!view.players.empty()) {
        // The count is aligned on its right end, 18 units from the edge and so 4 units left of the
        // icon.
        const float width = bitmap_font_text_width(ui_bitmap_font(f.list), view.players, s);
        text_at(f, b.x + b.width - 18 * s - width, b.y + 3 * s, kMenuGrey, view.players);
    }
    // The description keeps its colours and styles from line to line.
    const std::vector<std::string> lines =
        ui_wrap_formatted(ui_bitmap_font(f.list), view.status_text, s, b.width - 40 * s);
    // The row has room for two lines, at 14 and 23 units; the rest of a longer description is left
    // out.
    for (size_t i = 0; i < lines.size() && i < 2; ++i) {
        text_at(f, b.x + 36 * s, b.y + (14 + 9 * static_cast<float>(i)) * s, kMenuGrey, lines[i]);
    }
}

std::string mode_text(const WorldEntry& world) {
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the c would become part of `\xA7`. The same goes for the other colour codes here.
    if (world.hardcore) return "\xC2\xA7" "cHardcore";
    static const char* names[] = {"Survival", "Creative", "Avontuur", "Toeschouwer"};
    // A game type outside 0 to 3 is shown as Survival, which also keeps the array index in range.
    const char* name = world.game_type >= 0 && world.game_type < 4 ? names[world.game_type] : "Survival";
    return std::string(name) + "-modus";
}

std::string version_text(const WorldEntry& world) {
    if (world.version == kOwnGameVersion) return "";
    // Code 6 (gold) marks a world this game can open, code c (red) one from a newer data version,
    // which `worlds_open_world` refuses.
    return std::string(world.data_version <= kOwnWorldDataVersion ? ", \xC2\xA7" "6Versie: " : ", \xC2\xA7" "cVersie: ") +
           world.version;
}

void draw_world_row(const Frame& f, const TitleMenu& menu, const MenuButton& b, uint64_t unix_millis) {
    const float s = f.s;
    const WorldEntry& world = menu.worlds[b.argument];
    text_at(f, b.x + 36 * s, b.y + 2 * s, kMenuWhite, world.name);
    text_at(f, b.x + 36 * s, b.y + 13 * s, kMenuGrey,
            world.folder + " (" + last_played_text(world.last_played, unix_millis) + ")" +
                (world.from_launcher ? " - Minecraft-launcher" : ""));
    // Code 7 puts the text back to grey after the mode, which is red for a hardcore world.
    text_at(f, b.x + 36 * s, b.y + 24 * s, kMenuGrey,
            mode_text(world) + "\xC2\xA7" "7" + (world.cheats ? ", Cheats" : "") + version_text(world));
}

}  // namespace

std::string title_version_line() { return std::string("Zarn Client 0.40.2 (Minecraft ") + kOwnGameVersion + ")"; }

void title_menu_draw(const TitleMenu& menu, UiDrawList& list, uint32_t width, uint32_t height, float mouse_x,
                     float mouse_y, const TitleDrawClock& clock) {
    const MenuUnits u = menu_units(width, height, menu.gui_scale);
    // A clock at or before the creation time gives 0, since the unsigned difference would wrap.
    // The division is done in double, and only the resulting seconds are narrowed to float.
    const float t = clock.now_nanos > menu.created_at_nanos
                        ? static_cast<float>(static_cast<double>(clock.now_nanos - menu.created_at_nanos) / 1e9)
                        : 0.0f;
    const Frame f{list,
                  static_cast<float>(width),
                  static_cast<float>(height),
                  u.s,
                  static_cast<float>(width) / 2,
                  u.h / 2,
                  std::round((static_cast<float>(width) / u.s / 2 - 100) * u.s),
                  t};
    // The caret changes three times a second: visible for the first third, hidden for the second,
    // visible again after that.
    const bool caret = static_cast<uint64_t>(std::floor(3 * t)) % 2 == 0;
    draw_screen(f, menu, u, caret);

    bool tooltip = false;
    for (const MenuButton& b : title_menu_layout(menu, width, height)) {
        const bool hover = hovered(b, mouse_x, mouse_y);
        // Codes 13 and 14 are clicks that set the focus of a text field. `draw_screen` has drawn
        // those fields already, so no button may be painted over them; 29 is passed over in the
        // same way.
        if (b.action == 13 || b.action == 14 || b.action == 29) continue;
        if (b.action == 15 || b.action == 16) {
            const bool servers = b.action == 15;
            // The row functions use the argument as an index unchecked, so a row past the end of
            // its list has to stop here.
            if (b.argument >= (servers ? menu.servers.size() : menu.worlds.size())) continue;
            const std::optional<size_t> selected = servers ? menu.server_selection : menu.world_selection;
            // An empty selection equals no index, so without one no row gets the frame.
            draw_row_back(f, b, selected == b.argument, hover);
            if (servers) draw_server_row(f, menu, b, clock.now_nanos);
            else draw_world_row(f, menu, b, clock.unix_millis);
            continue;
        }
        ui_draw_button(list, {b.x, b.y, b.width, b.height}, u.s, b.label, hover && b.enabled, b.enabled);
        // Only noted here and drawn after the loop, or buttons later in the layout would cover the
        // tooltip.
        if (hover && b.action == 20) tooltip = true;
    }
    if (tooltip) ui_draw_tooltip(list, mouse_x, mouse_y, u.s, f.w, f.h, {kFolderTooltip});
}

// What the player sees of the fight in the frame: the levels' decay over frame time,
// the camera shake, the screen grading and sky tint, the boss-bar extras, and the
// "Draak verslagen" result card and the appearance title card. Game thread, once per
// frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "addons/dragonfight.h"
#include "foundation/math.h"
#include "ui/draw_list.h"

struct DragonFightCardResult {
    uint64_t seconds = 0;
    uint32_t nanoseconds = 0;
    uint64_t crystals_destroyed = 0;
    float alpha = 0;
};

enum class DragonFightCardKind : uint8_t { None, FirstAppearance, Respawn };

struct DragonFightView {
    bool hud_visible = false;     // hud setting on and the tracked dragon alive
    bool crystals_known = false;  // hud_visible and crystals were seen
    uint64_t crystals_alive = 0;
    uint64_t crystals_max = 0;
    float shown_health = 1;
    std::optional<DragonFightCardResult> result;
    DragonFightCardKind card = DragonFightCardKind::None;
    float card_age = 0;  // seconds
};

// The post-processing uniforms: vignette, its colour, aberration, desaturate, flash
// and its colour.
struct DragonFightScreenParams {
    float vignette = 0;
    std::array<float, 3> vignette_color{};
    float aberration = 0;
    float desaturate = 0;
    float flash = 0;
    std::array<float, 3> flash_color{};
};

// Every frame before drawing: dt in seconds (not a number or negative counts as 0,
// more than a minute as a minute), now the frame's instant.
void dragonfight_advance(DragonFight& fight, float dt, EntityTime now);

// The shake to multiply onto the view matrix (on the left); none while too small to see.
std::optional<Mat4> dragonfight_shake_rotation(float shake, float clock, float strength);

DragonFightScreenParams dragonfight_sky_params(const DragonFight& fight);

// The sky and the fog drawn towards the fight's dark purple, then towards its flash.
void dragonfight_tint_colors(float flash, float darkness, std::array<float, 3>& sky, std::array<float, 3>& fog);

DragonFightView dragonfight_card_state(const DragonFight& fight, bool hud_on, bool card_on);

// Whole seconds as m:ss below an hour, h:mm:ss from an hour on.
std::string dragonfight_time_text(uint64_t seconds);

void dragonfight_draw_hud(UiDrawList& list, float width, float height, const DragonFightCardResult& result);
void dragonfight_draw_title_card(UiDrawList& list, float width, float height, float age, bool respawn);

// Whether anything of the fight still moves on screen (a card, a flash, a shake, the
// counter), so the frame keeps drawing.
bool dragonfight_animating(const DragonFight& fight);

// The result and title cards over the HUD.
struct AddonSwitches;
void dragonfight_draw_cards(const AddonSwitches& on, const DragonFight& fight, UiDrawList& list, uint32_t width,
                            uint32_t height);

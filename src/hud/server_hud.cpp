/*
 * Sets and clears the timed texts: the action bar and the title store their start time, while a
 * subtitle leaves the title's start untouched.
 */
#include "hud/server_hud.h"

void hud_set_action_bar(ServerHud& hud, std::string_view text, Instant now) {
    hud.action_bar = std::pair{std::string(text), now};
}

void title_set_title(TitleState& title, std::string_view text, Instant now) {
    title.title = std::string(text);
    title.start = now;
}

void title_set_subtitle(TitleState& title, std::string_view text) { title.subtitle = std::string(text); }

void title_clear(TitleState& title) {
    title.title.reset();
    title.subtitle.reset();
    title.start.reset();
}

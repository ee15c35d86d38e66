/*
 * Keeps the server's scoreboard and turns it into text for the sidebar and for player names.
 * scoreboard_apply is the one place here that changes a Scoreboard; it sends each event to the
 * code for its type. The reading functions look up a holder's team and the displayed objective
 * afresh on each call, so they follow the last event applied. scoreboard_sidebar brings these
 * together: it picks a slot, ranks the scores of its objective and formats each line with the team
 * and number helpers.
 */
#include "client/scoreboard.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>

#include "foundation/json.h"
#include "net/text_component.h"
#include "world/entity_store.h"

namespace {

// Colour 12 gives the section sign, in UTF-8, followed by c. No colour, or one outside 0 to 15,
// gives an empty string, which also keeps the index within the digits.
std::string colour_code_of(const std::optional<int32_t>& color) {
    if (!color || *color < 0 || *color >= 16) return {};
    return std::string("\xC2\xA7") + "0123456789abcdef"[*color];
}

void apply_objective(Scoreboard& board, ScoreboardEvent::Objective& e) {
    // Every mode but removal replaces the objective whole, and its scores stay.
    if (e.mode != kObjectiveModeRemove) {
        board.objectives.insert_or_assign(e.name, ObjectiveInfo{std::move(e.display), std::move(e.format)});
        return;
    }
    board.objectives.erase(e.name);
    // Slots and scores refer to the objective by name, so they must go with it; otherwise a later
    // objective of the same name would take over the old scores.
    std::erase_if(board.display_slots, [&](const auto& slot) { return slot.second == e.name; });
    for (auto& [holder, scores] : board.scores) scores.erase(e.name);
}

void apply_team(Scoreboard& board, ScoreboardEvent::Team& e) {
    if (e.mode == kTeamModeRemove) {
        board.teams.erase(e.name);
        return;
    }
    // Creates the team when it is unknown, whatever the mode, so an update or a member change for
    // a new name leaves a team with default fields.
    TeamInfo& team = board.teams[e.name];
    if (e.params) {
        team.prefix = std::move(e.params->prefix);
        team.suffix = std::move(e.params->suffix);
        team.color = e.params->color;
        team.color_code = colour_code_of(team.color);
    }
    if (e.mode == kTeamModeCreate || e.mode == kTeamModeAddPlayers) {
        // The set guards the vector: a name is appended only when the set did not have it yet, so
        // both hold the same members.
        for (std::string& player : e.players)
            if (team.member_set.insert(player).second) team.members.push_back(std::move(player));
    } else if (e.mode == kTeamModeRemovePlayers) {
        bool removed = false;
        // The erase stands left of the || so that it runs for every player, even after one was
        // removed. The vector is then swept once for the whole batch.
        for (const std::string& player : e.players) removed = team.member_set.erase(player) > 0 || removed;
        if (removed)
            std::erase_if(team.members, [&](const std::string& m) { return !team.member_set.contains(m); });
    }
}

// Tries each team with one set lookup. The pointer leads into the board and holds only until that
// team is removed.
const TeamInfo* team_of(const Scoreboard& board, std::string_view holder) {
    for (const auto& [name, team] : board.teams)
        if (team.member_set.contains(holder)) return &team;
    return nullptr;
}

// Changes A to Z only; the bytes of a multi-byte UTF-8 character pass through untouched and
// compare by value.
unsigned char lower_ascii(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Points into the board's score maps, so it must not outlive a change to them.
struct RankedScore {
    const std::string* holder;
    const ScoreEntry* entry;
};

// Best first: higher value, then the lower-cased name in byte order (a prefix first);
// the name as sent settles what lower-casing made equal.
bool ranks_before(const RankedScore& a, const RankedScore& b) {
    if (a.entry->value != b.entry->value) return a.entry->value > b.entry->value;
    if (const int order = name_compare_lower(*a.holder, *b.holder); order != 0) return order < 0;
    return *a.holder < *b.holder;
}

ScoreNumberFormat default_number_format() {
    ScoreNumberFormat format;
    format.kind = ScoreNumberFormatKind::Styled;
    format.style = json_parse(R"({"color":"red"})").value_or(JsonValue{});
    return format;
}

std::optional<int32_t> shown_slot(const Scoreboard& board, std::string_view player) {
    constexpr int32_t kSidebarSlot = 1;
    // A team colour has a slot of its own, three past its number: colour 12 looks at slot 15. It
    // wins over the common sidebar slot only when something is displayed there. The sum is made in
    // 64 bits because a colour near INT32_MAX would overflow.
    if (const TeamInfo* team = team_of(board, player); team && team->color) {
        const int64_t slot = int64_t{*team->color} + 3;
        if (slot <= INT32_MAX && board.display_slots.contains(static_cast<int32_t>(slot)))
            return static_cast<int32_t>(slot);
    }
    if (board.display_slots.contains(kSidebarSlot)) return kSidebarSlot;
    return std::nullopt;
}

}  // namespace

// Compares byte by byte, then by length: Steve and steven agree for five bytes, so the shorter
// goes first with -1. Zero means equal but for ASCII case, not identical, so a sort needs a
// further tie-break.
int name_compare_lower(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = lower_ascii(a[i]), y = lower_ascii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

size_t ScoreboardNameHash::operator()(std::string_view text) const {
    // The length goes in at the start because the tail is padded with zeros: without it, a text
    // and the same text with a zero byte added could hash alike.
    uint64_t h = process_hash_key() ^ text.size();
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        h = hash_mix64(h ^ word) + word;
    }
    uint64_t tail = 0;
    // Packs the last zero to seven bytes, the first one lowest: ab becomes 0x6261.
    for (size_t i = at; i < text.size(); ++i) tail |= uint64_t{static_cast<uint8_t>(text[i])} << (8 * (i - at));
    return static_cast<size_t>(hash_mix64(hash_mix64(h ^ tail) ^ process_hash_key()));
}

// Takes the event by value, so the handlers may move strings out of it.
void scoreboard_apply(Scoreboard& board, ScoreboardEvent event) {
    std::visit(
        [&board](auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ScoreboardEvent::Objective>) {
                apply_objective(board, e);
            } else if constexpr (std::is_same_v<T, ScoreboardEvent::Display>) {
                // An empty objective name clears the slot.
                if (e.name.empty()) {
                    board.display_slots.erase(e.slot);
                } else {
                    board.display_slots.insert_or_assign(e.slot, std::move(e.name));
                }
            } else if constexpr (std::is_same_v<T, ScoreboardEvent::Score>) {
                board.scores[e.owner].insert_or_assign(e.objective,
                                                       ScoreEntry{e.value, std::move(e.display), std::move(e.format)});
            } else if constexpr (std::is_same_v<T, ScoreboardEvent::Reset>) {
                // Without an objective the holder loses every score, otherwise just that one.
                if (!e.objective) {
                    board.scores.erase(e.owner);
                } else if (auto holder = board.scores.find(e.owner); holder != board.scores.end()) {
                    holder->second.erase(*e.objective);
                }
            } else if constexpr (std::is_same_v<T, ScoreboardEvent::Team>) {
                apply_team(board, e);
            }
        },
        event.value);
}

std::string scoreboard_team_name(const Scoreboard& board, std::string_view holder, std::string_view text) {
    const TeamInfo* team = team_of(board, holder);
    if (!team) return std::string(text);
    // The colour code is written again after the prefix, since the prefix may carry codes of its
    // own that would otherwise run on into the name. The suffix gets none and continues in
    // whatever formatting is then in force.
    std::string out = team->color_code;
    out += team->prefix;
    out += team->color_code;
    out += text;
    out += team->suffix;
    return out;
}

std::optional<std::pair<std::string, ScoreEntry>> scoreboard_holder_score(const Scoreboard& board,
                                                                          std::string_view holder,
                                                                          std::string_view objective) {
    const auto scores = board.scores.find(holder);
    if (scores == board.scores.end()) return std::nullopt;
    const auto entry = scores->second.find(objective);
    if (entry == scores->second.end()) return std::nullopt;
    // Copies both, so the result stays valid when the board changes.
    return std::pair{scores->first, entry->second};
}

std::string scoreboard_score_text(int32_t value, const ScoreNumberFormat& format) {
    switch (format.kind) {
        case ScoreNumberFormatKind::Blank: return {};
        case ScoreNumberFormatKind::Fixed: return format.fixed_text;
        case ScoreNumberFormatKind::Styled: break;
    }
    JsonObject component;
    // A style that is not an object leaves the number unstyled.
    if (const JsonObject* style = format.style.as_object()) component = *style;
    // Set after the style is copied, so a text key in the style cannot replace the number.
    component.insert_or_assign("text", JsonValue(std::to_string(value)));
    return text_component_to_legacy(JsonValue(std::move(component)));
}

std::optional<Sidebar> scoreboard_sidebar(const Scoreboard& board, std::string_view player_name) {
    const std::optional<int32_t> slot = shown_slot(board, player_name);
    if (!slot) return std::nullopt;
    // Cannot throw, as shown_slot returns only slots that are filled.
    const std::string& objective_name = board.display_slots.at(*slot);
    const auto objective = board.objectives.find(objective_name);
    // A slot can name an objective the board does not have, because display events are stored
    // unchecked; there is no sidebar then.
    if (objective == board.objectives.end()) return std::nullopt;

    // Only the best fifteen are ever shown, so a partial selection stands in for
    // sorting every holder on each change.
    std::vector<RankedScore> ranked;
    for (const auto& [holder, scores] : board.scores) {
        const auto entry = scores.find(objective_name);
        if (entry != scores.end()) ranked.push_back({&holder, &entry->second});
    }
    const size_t shown = std::min(ranked.size(), kSidebarLinesMax);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(shown), ranked.end(), ranks_before);

    static const ScoreNumberFormat kDefaultFormat = default_number_format();
    Sidebar sidebar{objective->second.display, {}};
    for (size_t i = 0; i < shown; ++i) {
        const RankedScore& r = ranked[i];
        // The score's own format wins, then the objective's, then plain red.
        const ScoreNumberFormat& format = r.entry->format                ? *r.entry->format
                                          : objective->second.format ? *objective->second.format
                                                                     : kDefaultFormat;
        // A display text replaces the name shown, but the team is still found by the holder, so
        // its colours, prefix and suffix go around either one.
        sidebar.lines.push_back({scoreboard_team_name(board, *r.holder, r.entry->display.value_or(*r.holder)),
                                 scoreboard_score_text(r.entry->value, format)});
    }
    return sidebar;
}

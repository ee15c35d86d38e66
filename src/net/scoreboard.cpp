// Decoders of the scoreboard and boss-bar packets, and their debug forms. Every field
// is read in wire order straight into the event; nothing is checked beyond what the
// readers check (lengths, counts, NBT), because the interface passes odd values on
// unchanged rather than dropping a server's packet over them.
#include "scoreboard.h"

#include <cstdio>
#include <utility>

#include "debug_form.h"
#include "nbt.h"
#include "session.h"

namespace {

Result<std::string> read_name(PacketReader& reader) { return packet_read_string(reader, kScoreboardStringMax); }

// A network NBT text component, flattened at once.
Result<std::string> read_legacy_text(PacketReader& reader) {
    const JsonValue component = TRY(packet_read_nbt(reader));
    return text_component_to_legacy(component);
}

// A presence flag and, when set, a number format.
Result<std::optional<ScoreNumberFormat>> read_optional_format(PacketReader& reader) {
    if (!TRY(packet_read_bool(reader))) return std::optional<ScoreNumberFormat>{};
    return std::optional<ScoreNumberFormat>(TRY(packet_read_number_format(reader)));
}

Result<TeamParams> read_team_params(PacketReader& reader) {
    TRY(packet_read_nbt(reader));  // display name: the client shows the prefix and suffix only
    TeamParams params;
    params.prefix = TRY(read_legacy_text(reader));
    params.suffix = TRY(read_legacy_text(reader));
    TRY(packet_read_varint(reader));  // name-tag visibility
    TRY(packet_read_varint(reader));  // collision rule
    if (TRY(packet_read_bool(reader))) params.color = TRY(packet_read_varint(reader));
    TRY(packet_read_u8(reader));  // friendly-fire flags
    return params;
}

// ---- debug form ------------------------------------------------------------------

void append_int(std::string& out, int64_t value) { out += std::to_string(value); }

void append_optional_text(std::string& out, const std::optional<std::string>& text) {
    if (!text) {
        out += "None";
        return;
    }
    out += "Some(";
    debug_form_text(out, *text);
    out.push_back(')');
}

void append_format(std::string& out, const ScoreNumberFormat& format) {
    switch (format.kind) {
        case ScoreNumberFormatKind::Blank:
            out += "Blank";
            return;
        case ScoreNumberFormatKind::Styled:
            out += "Styled(";
            debug_form_json(out, format.style);
            out.push_back(')');
            return;
        case ScoreNumberFormatKind::Fixed:
            out += "Fixed(";
            debug_form_text(out, format.fixed_text);
            out.push_back(')');
            return;
    }
}

void append_optional_format(std::string& out, const std::optional<ScoreNumberFormat>& format) {
    if (!format) {
        out += "None";
        return;
    }
    out += "Some(";
    append_format(out, *format);
    out.push_back(')');
}

void append_team_params(std::string& out, const std::optional<TeamParams>& params) {
    if (!params) {
        out += "None";
        return;
    }
    out += "Some((";
    debug_form_text(out, params->prefix);
    out += ", ";
    debug_form_text(out, params->suffix);
    out += ", ";
    if (params->color) {
        out += "Some(";
        append_int(out, *params->color);
        out.push_back(')');
    } else {
        out += "None";
    }
    out += "))";
}

void append_text_list(std::string& out, const std::vector<std::string>& texts) {
    out.push_back('[');
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        debug_form_text(out, texts[i]);
    }
    out.push_back(']');
}

struct ScoreboardPrinter {
    std::string& out;

    void operator()(const ScoreboardEvent::Objective& e) const {
        out += "Objective { name: ";
        debug_form_text(out, e.name);
        out += ", mode: ";
        append_int(out, e.mode);
        out += ", display: ";
        debug_form_text(out, e.display);
        out += ", format: ";
        append_optional_format(out, e.format);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Display& e) const {
        out += "Display { slot: ";
        append_int(out, e.slot);
        out += ", name: ";
        debug_form_text(out, e.name);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Score& e) const {
        out += "Score { owner: ";
        debug_form_text(out, e.owner);
        out += ", objective: ";
        debug_form_text(out, e.objective);
        out += ", value: ";
        append_int(out, e.value);
        out += ", display: ";
        append_optional_text(out, e.display);
        out += ", format: ";
        append_optional_format(out, e.format);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Reset& e) const {
        out += "Reset { owner: ";
        debug_form_text(out, e.owner);
        out += ", objective: ";
        append_optional_text(out, e.objective);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Team& e) const {
        out += "Team { name: ";
        debug_form_text(out, e.name);
        out += ", mode: ";
        append_int(out, e.mode);
        out += ", params: ";
        append_team_params(out, e.params);
        out += ", players: ";
        append_text_list(out, e.players);
        out += " }";
    }
};

struct BossBarPrinter {
    std::string& out;

    void operator()(const BossBarEvent::Add& e) const {
        out += "Add { name: ";
        debug_form_text(out, e.name);
        out += ", progress: ";
        debug_form_f32(out, e.progress);
        out += ", color: ";
        append_int(out, e.color);
        out += ", overlay: ";
        append_int(out, e.overlay);
        out += ", flags: ";
        append_int(out, e.flags);
        out += " }";
    }
    void operator()(const BossBarEvent::Remove&) const { out += "Remove"; }
    void operator()(const BossBarEvent::Progress& e) const {
        out += "Progress(";
        debug_form_f32(out, e.progress);
        out.push_back(')');
    }
    void operator()(const BossBarEvent::Name& e) const {
        out += "Name(";
        debug_form_text(out, e.name);
        out.push_back(')');
    }
    void operator()(const BossBarEvent::Style& e) const {
        out += "Style { color: ";
        append_int(out, e.color);
        out += ", overlay: ";
        append_int(out, e.overlay);
        out += " }";
    }
    void operator()(const BossBarEvent::Flags& e) const {
        out += "Flags(";
        append_int(out, e.flags);
        out.push_back(')');
    }
};

}  // namespace

Result<ScoreboardEvent> decode_update_objectives(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Objective objective;
    objective.name = TRY(read_name(reader));
    objective.mode = TRY(packet_read_u8(reader));
    if (objective.mode == kObjectiveModeCreate || objective.mode == kObjectiveModeUpdate) {
        objective.display = TRY(read_legacy_text(reader));
        TRY(packet_read_varint(reader));  // render type: integer or hearts, the client draws numbers
        objective.format = TRY(read_optional_format(reader));
    }
    return ScoreboardEvent{std::move(objective)};
}

Result<ScoreboardEvent> decode_display_objective(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Display display;
    display.slot = TRY(packet_read_varint(reader));
    display.name = TRY(read_name(reader));
    return ScoreboardEvent{std::move(display)};
}

Result<ScoreboardEvent> decode_update_score(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Score score;
    score.owner = TRY(read_name(reader));
    score.objective = TRY(read_name(reader));
    score.value = TRY(packet_read_varint(reader));
    if (TRY(packet_read_bool(reader))) score.display = TRY(read_legacy_text(reader));
    score.format = TRY(read_optional_format(reader));
    return ScoreboardEvent{std::move(score)};
}

Result<ScoreboardEvent> decode_reset_score(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Reset reset;
    reset.owner = TRY(read_name(reader));
    if (TRY(packet_read_bool(reader))) reset.objective = TRY(read_name(reader));
    return ScoreboardEvent{std::move(reset)};
}

Result<ScoreboardEvent> decode_update_teams(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Team team;
    team.name = TRY(read_name(reader));
    team.mode = TRY(packet_read_u8(reader));
    if (team.mode == kTeamModeCreate || team.mode == kTeamModeUpdate) team.params = TRY(read_team_params(reader));
    if (team.mode == kTeamModeCreate || team.mode == kTeamModeAddPlayers || team.mode == kTeamModeRemovePlayers) {
        const size_t count = TRY(packet_read_count(reader, kTeamPlayersMax));
        team.players = TRY(read_string_list(reader, count));
    }
    return ScoreboardEvent{std::move(team)};
}

Result<BossBarPacket> decode_boss_bar(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    const Uuid uuid = TRY(packet_read_uuid(reader));
    const int32_t action = TRY(packet_read_varint(reader));
    switch (action) {
        case 0: {
            BossBarEvent::Add add;
            add.name = TRY(read_legacy_text(reader));
            add.progress = TRY(packet_read_f32(reader));
            add.color = TRY(packet_read_varint(reader));
            add.overlay = TRY(packet_read_varint(reader));
            add.flags = TRY(packet_read_u8(reader));
            return BossBarPacket{uuid, {std::move(add)}};
        }
        case 1:
            return BossBarPacket{uuid, {BossBarEvent::Remove{}}};
        case 2:
            return BossBarPacket{uuid, {BossBarEvent::Progress{TRY(packet_read_f32(reader))}}};
        case 3:
            return BossBarPacket{uuid, {BossBarEvent::Name{TRY(read_legacy_text(reader))}}};
        case 4: {
            BossBarEvent::Style style;
            style.color = TRY(packet_read_varint(reader));
            style.overlay = TRY(packet_read_varint(reader));
            return BossBarPacket{uuid, {style}};
        }
        default:
            // Flags is action 5; the client reads any action it does not know as flags too.
            return BossBarPacket{uuid, {BossBarEvent::Flags{TRY(packet_read_u8(reader))}}};
    }
}

std::string scoreboard_event_debug_format(const ScoreboardEvent& event) {
    std::string out;
    std::visit(ScoreboardPrinter{out}, event.value);
    return out;
}

std::string boss_bar_event_debug_format(const BossBarEvent& event) {
    std::string out;
    std::visit(BossBarPrinter{out}, event.value);
    return out;
}

std::string score_number_format_debug_format(const ScoreNumberFormat& format) {
    std::string out;
    append_format(out, format);
    return out;
}

std::string boss_bar_uuid_hex(const Uuid& uuid) {
    char buffer[40];
    if (uuid.most != 0)
        std::snprintf(buffer, sizeof buffer, "%llx%016llx", static_cast<unsigned long long>(uuid.most),
                      static_cast<unsigned long long>(uuid.least));
    else
        std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(uuid.least));
    return buffer;
}

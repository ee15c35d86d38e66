// Decoders of the scoreboard and boss-bar packets. Every field
// is read in wire order straight into the event; nothing is checked beyond what the
// readers check (lengths, counts, NBT), because the interface passes odd values on
// unchanged rather than dropping a server's packet over them.
#include "net/scoreboard.h"

#include <cstdio>
#include <utility>

#include "foundation/nbt.h"
#include "net/text_component.h"

namespace {

// Names, owners, objectives and teams all go through this one bound, so a change to it affects
// each of those strings alike.
Result<std::string> read_name(PacketReader& reader) { return packet_read_string(reader, kScoreboardStringMax); }

// A presence flag and, when set, a number format.
Result<std::optional<ScoreNumberFormat>> read_optional_format(PacketReader& reader) {
    // With the flag cleared the packet holds no format bytes, and reading on would take the next
    // field for one. The empty optional is a successful result, unlike a failed read, which TRY
    // passes up as an error.
    if (!TRY(packet_read_bool(reader))) return std::optional<ScoreNumberFormat>{};
    return std::optional<ScoreNumberFormat>(TRY(packet_read_number_format(reader)));
}

// The values that are not kept must still be read in their places, because fields are found only
// by reading past the ones before them. Skipping one would shift the colour and, for a create, the
// player count that decode_update_teams reads afterwards from the same reader.
Result<TeamParams> read_team_params(PacketReader& reader) {
    TRY(packet_read_nbt(reader));  // display name: the client shows the prefix and suffix only
    TeamParams params;
    params.prefix = TRY(read_legacy_text(reader));
    params.suffix = TRY(read_legacy_text(reader));
    TRY(packet_read_varint(reader));  // name-tag visibility
    TRY(packet_read_varint(reader));  // collision rule
    // Without the flag no colour number follows and color stays empty, which is not the same as
    // colour 0.
    if (TRY(packet_read_bool(reader))) params.color = TRY(packet_read_varint(reader));
    TRY(packet_read_u8(reader));  // friendly-fire flags
    return params;
}

}  // namespace

Result<ScoreboardEvent> decode_update_objectives(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Objective objective;
    objective.name = TRY(read_name(reader));
    objective.mode = TRY(packet_read_u8(reader));
    // For a remove (1) or an unknown mode such as 7 decoding stops after the mode byte: display
    // stays empty, format stays absent, and bytes left in the body are ignored.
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
    // This text and the format below each have their own presence flag. Flags 0 and 0 leave both
    // empty, while 0 and then 1 means a format follows but no text.
    if (TRY(packet_read_bool(reader))) score.display = TRY(read_legacy_text(reader));
    score.format = TRY(read_optional_format(reader));
    return ScoreboardEvent{std::move(score)};
}

Result<ScoreboardEvent> decode_reset_score(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Reset reset;
    reset.owner = TRY(read_name(reader));
    // An absent objective and one with an empty name are different results, so the flag decides
    // and not the length of the name.
    if (TRY(packet_read_bool(reader))) reset.objective = TRY(read_name(reader));
    return ScoreboardEvent{std::move(reset)};
}

Result<ScoreboardEvent> decode_update_teams(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    ScoreboardEvent::Team team;
    team.name = TRY(read_name(reader));
    team.mode = TRY(packet_read_u8(reader));
    // Create meets both conditions, so its body holds the parameters and then the players, in that
    // order. Update takes the first block alone, adding or removing players the second alone, and
    // mode 1 or an unknown mode neither.
    if (team.mode == kTeamModeCreate || team.mode == kTeamModeUpdate) team.params = TRY(read_team_params(reader));
    if (team.mode == kTeamModeCreate || team.mode == kTeamModeAddPlayers || team.mode == kTeamModeRemovePlayers) {
        // The bound is applied before the list is read, so a packet announcing 65537 players fails
        // here without a single name being read.
        const size_t count = TRY(packet_read_count(reader, kTeamPlayersMax));
        team.players = TRY(packet_read_string_list(reader, count, kScoreboardStringMax));
    }
    return ScoreboardEvent{std::move(team)};
}

Result<BossBarPacket> decode_boss_bar(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    const Uuid uuid = TRY(packet_read_uuid(reader));
    const int32_t action = TRY(packet_read_varint(reader));
    // Each case reads just the fields of its own action. A failed read leaves through TRY before a
    // packet is built, so the caller never gets a half-filled event.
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

std::string boss_bar_uuid_hex(const Uuid& uuid) {
    // The longest result is 16 digits for each half plus the terminating zero, 33 of the 40 bytes.
    char buffer[40];
    // The low half is padded to 16 digits only behind a high half, where its zeros are part of the
    // number: most 1 and least 0xab must give 100000000000000ab, not 1ab. With most 0 the same
    // padding would be leading zeros, so the low half is printed bare.
    if (uuid.most != 0)
        std::snprintf(buffer, sizeof buffer, "%llx%016llx", static_cast<unsigned long long>(uuid.most),
                      static_cast<unsigned long long>(uuid.least));
    else
        std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(uuid.least));
    return buffer;
}

/*
 * Renders session events as Dutch text and writes it to an output function, with the console as
 * fallback. BotHandler gives an event to bot_event_text, whose std::visit call lands in an
 * overload of EventText; the helpers before it spell out floats, items, lists and command trees.
 * An empty string means no output, and the kinds meant to give none are listed in Unprinted. The
 * chunk counter is shared by reference, so the throttling of chunk lines lasts from one event to
 * the next. When play starts, the handler prints a hint, may start the console thread and then
 * keeps the session handles.
 */
#include "cli/bot.h"

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdio>
#include <memory>
#include <utility>

#include "cli/bot_console.h"
#include "net/command_tree.h"
#include "cli/debug_form.h"
#include "cli/event_debug_form.h"
#include "foundation/formatting_codes.h"
#include "net/particle.h"
#include "platform/console.h"
#include "net/scoreboard.h"
#include "net/session_shared.h"
#include "net/session_stages.h"
#include "base/terminal_text.h"

namespace {

std::string fixed(double value, int decimals) {
    // Sized for the widest value under %f: a double near 1.8e308 has 309 digits before the point,
    // and the callers ask for two decimals at most.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

const char* game_mode_name(uint8_t mode) {
    switch (mode) {
        case 0: return "survival";
        case 1: return "creative";
        case 2: return "adventure";
        case 3: return "spectator";
        default: return "onbekend";
    }
}

// A text in the quoted debug form: quotes and backslashes escaped, controls spelled out.
std::string debug_quoted(std::string_view text) {
    // debug_form_text writes into the string it is given; this wrapper returns it as a value that
    // fits inside a concatenation.
    std::string out;
    debug_form_text(out, text);
    return out;
}

// A float under a plain {}: the shortest digits that read back to the same value,
// written out in full without an exponent, and without a fraction when it is whole.
std::string plain_float(float value) {
    // These go first because to_chars writes them without an exponent, and the parsing below
    // relies on finding an 'e'. The sign of a NaN is not shown.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision, to_chars picks the fewest digits that read back to the same float, and
    // the scientific form has one digit before the point: 1234.5 becomes 1.2345e+03. That fixed
    // shape is what the steps below take apart.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    std::string out;
    // The sign is set aside so that only digits remain to be moved around the point. Negative zero
    // keeps it and gives "-0".
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    size_t e = text.find('e');
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a '+' is stepped over: for "e+03"
    // parsing starts at the 0, for "e-02" at the minus.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    // The value is 0.digits times ten to the power exponent + 1.
    int point = exponent + 1;
    // Three places for the point. 0.05 has digits "5" and point -1, so one zero goes in between:
    // "0.05". 1500 has digits "15" and point 4, so two zeros follow: "1500". 1234.5 has digits
    // "12345" and point 4, which falls inside them: "1234.5".
    if (point <= 0) {
        out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return out;
}

// Item form: None for an empty slot, else Some((item id, count)).
std::string item_form(const ItemStack& item) {
    // The id and count of an empty slot are not looked at.
    if (item.empty) return "None";
    return "Some((" + std::to_string(item.item_id) + ", " + std::to_string(item.count) + "))";
}

// Each entry is quoted, so a comma inside an entry can be told from the separator. An empty list
// gives "[]".
std::string debug_text_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += debug_quoted(texts[i]);
    }
    return out + "]";
}

// The lines the join command checks every received command tree with.
constexpr std::string_view kCommandSamples[] = {"/gamemode ", "/tp @s ~ ~1 ", "/give @s stone 3", "/foo"};

// Gives a summary line with the root command names, then one line for each sample with the
// parser's error position and hints. The names are joined as they come; the EventText overload
// that calls this filters the whole text afterwards.
std::string command_tree_lines(const CommandTree& tree) {
    std::vector<std::string> names = command_tree_root_literals(tree);
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? " " : "") + names[i];
    std::string out = "Commando's: " + std::to_string(tree.nodes.size()) + " knopen, " +
                      std::to_string(names.size()) + " commando's (" + joined + ")\n";
    for (std::string_view sample : kCommandSamples) {
        CommandParseResult result = command_tree_parse(tree, sample);
        out += "  " + debug_quoted(sample) + ": fout vanaf ";
        // Tests whether a position is present, not its value, so an error at the very start prints
        // Some(0) and None means that no error was reported.
        out += result.error_at ? "Some(" + std::to_string(*result.error_at) + ")" : std::string("None");
        out += ", uitleg " + debug_text_list(result.hints) + "\n";
    }
    return out;
}

std::string debug_position(const BlockPosition& p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

// Wraps the lines of one event: server text goes through the terminal filter.
std::string safe(std::string text) { return terminal_safe_text(text); }

// True when Kind is exactly one of the listed types; with an empty list it is false. A const or
// reference form of a listed type does not match, which works here because the call operators take
// const Kind& and so deduce the bare type.
template <class Kind, class... Kinds>
concept OneOf = (std::same_as<Kind, Kinds> || ...);

// The kinds the text client shows nothing of.
template <class Kind>
concept Unprinted =
    OneOf<Kind, SessionEvent::GameMode, SessionEvent::VariantRegistry, SessionEvent::Abilities, SessionEvent::Biomes,
          SessionEvent::PermissionLevel, SessionEvent::Dimension, SessionEvent::DimensionTypes, SessionEvent::Timelines,
          SessionEvent::ChunkData, SessionEvent::ChunkUnload, SessionEvent::BlockChanges, SessionEvent::LightData,
          SessionEvent::WorldTime, SessionEvent::Entity, SessionEvent::PlayerEntityId, SessionEvent::ServerFeatures,
          SessionEvent::EffectAdded, SessionEvent::EffectRemoved, SessionEvent::Experience, SessionEvent::Attributes,
          SessionEvent::InventorySlot, SessionEvent::HeldSlot, SessionEvent::RecipesRemoved,
          SessionEvent::PlaceGhostRecipe, SessionEvent::OpenBook, SessionEvent::CloseContainer,
          SessionEvent::ContainerProperty, SessionEvent::BlockBreakProgress, SessionEvent::BlockChangeAck,
          SessionEvent::Subtitle, SessionEvent::TitleTimes, SessionEvent::ClearTitles, SessionEvent::StopSound,
          SessionEvent::Explosion, SessionEvent::DeathMessage>;

// The visitor for std::visit. A kind with an overload of its own uses that one even if it also
// stands in Unprinted, because a plain overload beats an equally good template; listing a printed
// kind there would not silence it.
struct EventText {
    // Held by reference, so a const call operator can still update it and the new value remains
    // after the visitor is gone.
    uint32_t& last_chunks_printed;

    std::string operator()(const SessionEvent::LoggedIn& e) const { return "Ingelogd als " + safe(e.name) + "\n"; }
    std::string operator()(const SessionEvent::ConfigurationDone& e) const {
        return "Configuratie klaar (" + std::to_string(e.registry_packets) + " registers ontvangen)\n";
    }
    std::string operator()(const SessionEvent::JoinedWorld& e) const {
        // Both checks come before the dereference: an event that was not decoded and one that
        // names no dimension get the same placeholder.
        std::string dimension = e.decoded && e.dimension ? safe(*e.dimension) : "onbekende dimensie";
        std::string mode = e.decoded ? game_mode_name(e.game_mode) : "onbekende spelmodus";
        return "In de wereld: " + dimension + ", " + mode + "\n";
    }
    std::string operator()(const SessionEvent::PlayerPosition& e) const {
        return "Positie: " + fixed(e.x, 1) + " / " + fixed(e.y, 1) + " / " + fixed(e.z, 1) + "\n";
    }
    std::string operator()(const SessionEvent::BlockEvent& e) const {
        return "Blokgebeurtenis op " + debug_position(e.position) + ": actie " + std::to_string(e.action) +
               " waarde " + std::to_string(e.parameter) + " (blok " + std::to_string(e.block_type) + ")\n";
    }
    std::string operator()(const SessionEvent::BlockEntityData& e) const {
        std::string json;
        json_write(e.data, json);
        // Filtered as a whole, since the JSON can hold strings at any depth. Line feeds pass the
        // filter, so the one at the end stays.
        return safe("Block entity " + std::to_string(e.kind) + " op " + debug_position(e.position) + ": " + json + "\n");
    }
    std::string operator()(const SessionEvent::RainLevel& e) const { return "Regen: " + fixed(e.level, 2) + "\n"; }
    std::string operator()(const SessionEvent::ThunderLevel& e) const { return "Onweer: " + fixed(e.level, 2) + "\n"; }
    std::string operator()(const SessionEvent::ChunkBatchDone& e) const {
        uint32_t n = e.chunk_packets;
        // A count is printed when it is the first or at least 100 above the last printed one:
        // after 250, 349 gives nothing and 350 gives a line. The stored value changes only when a
        // line is printed, so small batches add up instead of restarting the wait.
        if (last_chunks_printed != 0 && n < last_chunks_printed + 100u) return {};
        last_chunks_printed = n;
        return "Chunks ontvangen: " + std::to_string(n) + "\n";
    }
    std::string operator()(const SessionEvent::Health& e) const {
        // Printed without decimals, so the value is rounded: 19.6 shows as 20.
        return "Levens: " + fixed(e.health, 0) + " / 20, eten: " + std::to_string(e.food) + " / 20\n";
    }
    std::string operator()(const SessionEvent::OpenContainer& e) const {
        return "Venster " + std::to_string(e.window_id) + " geopend (soort " + std::to_string(e.kind) +
               "): " + safe(e.title) + "\n";
    }
    std::string operator()(const SessionEvent::RecipeBookSettings& e) const {
        std::string out = "Receptenboek: [";
        // Two flags belong to each book, at book * 2 and the place after it, so the last book
        // reads flags 6 and 7.
        for (int book = 0; book < 4; ++book) {
            if (book) out += ", ";
            out += std::string("(") + (e.flags[book * 2] ? "true" : "false") + ", " +
                   (e.flags[book * 2 + 1] ? "true" : "false") + ")";
        }
        return out + "]\n";
    }
    std::string operator()(const SessionEvent::MerchantOffers& e) const {
        return "Handelaar niveau " + std::to_string(e.level) + ": " + std::to_string(e.offers.size()) + " ruilen\n";
    }
    // Stripping comes before filtering, so the filter has the last word on what reaches the
    // output.
    std::string operator()(const SessionEvent::ActionBar& e) const { return "[titel] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::Title& e) const { return "[titel] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::TabList& e) const {
        // The quoted form spells out line feeds, which keeps a header or footer of several lines
        // on this one line.
        return "Spelerslijst: " + debug_quoted(e.header) + " / " + debug_quoted(e.footer) + "\n";
    }
    std::string operator()(const SessionEvent::EntitySound& e) const {
        return "Geluid: " + safe(e.sound.name) + " bij entity " + std::to_string(e.sound.entity_id) + "\n";
    }
    std::string operator()(const SessionEvent::DamageTypes& e) const {
        return std::to_string(e.effects.size()) + " schadesoorten\n";
    }
    std::string operator()(const SessionEvent::DamageEvent& e) const {
        return "Schade aan " + std::to_string(e.entity_id) + " (soort " + std::to_string(e.damage_type) + ")\n";
    }
    std::string operator()(const SessionEvent::LevelEvent& e) const {
        return "Level event " + std::to_string(e.event_type) + " op " + debug_position(e.position) + " (" +
               std::to_string(e.data) + ")\n";
    }
    std::string operator()(const SessionEvent::Chat& e) const { return "[chat] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::Notice& e) const { return safe(e.text) + "\n"; }

    // The filter can take the whole block at once, because it keeps the line feeds between the
    // lines.
    std::string operator()(const SessionEvent::CommandTree& e) const { return safe(command_tree_lines(e.tree)); }
    std::string operator()(const SessionEvent::CommandSuggestions& e) const {
        const CommandSuggestions& s = e.suggestions;
        // The second number is the end of the range and lies just past it: start 5 with length 3
        // prints 5..8.
        return safe("Suggesties " + std::to_string(s.transaction_id) + " (" + std::to_string(s.start) + ".." +
                    std::to_string(s.start + s.length) + "): " + debug_text_list(s.matches) + "\n");
    }
    std::string operator()(const SessionEvent::ContainerContent& e) const {
        size_t filled = 0;
        // Counts the slots that hold something; the total printed beside it includes the empty
        // ones.
        for (const ItemStack& item : e.items) filled += item.empty ? 0 : 1;
        return "Inhoud venster " + std::to_string(e.window_id) + " (staat " + std::to_string(e.state_id) +
               "): " + std::to_string(e.items.size()) + " vakjes, " + std::to_string(filled) + " gevuld, hand " +
               item_form(e.cursor) + "\n";
    }
    std::string operator()(const SessionEvent::ContainerSlot& e) const {
        return "Vakje " + std::to_string(e.slot) + " van venster " + std::to_string(e.window_id) + " (staat " +
               std::to_string(e.state_id) + "): " + item_form(e.item) + "\n";
    }
    std::string operator()(const SessionEvent::CursorItem& e) const { return "In de hand: " + item_form(e.item) + "\n"; }
    std::string operator()(const SessionEvent::ItemTags& e) const {
        auto planks = e.tags.find("planks");
        // None means that the tag is missing, while a tag without items prints Some(0).
        std::string count = planks == e.tags.end() ? "None" : "Some(" + std::to_string(planks->second.size()) + ")";
        return "Item-tags: " + std::to_string(e.tags.size()) + " (planks: " + count + ")\n";
    }
    std::string operator()(const SessionEvent::RecipesAdded& e) const {
        const RecipeAdditions& a = e.additions;
        std::string first = "None";
        // front() must not be called on an empty vector, so "None" stands unless there is an
        // entry. Only the first entry is shown, whatever the total.
        if (!a.entries.empty()) {
            const auto& [entry, flags] = a.entries.front();
            first = "Some((" + std::to_string(entry.display_id) + ", " + std::to_string(entry.category) + ", " +
                    std::to_string(flags) + "))";
        }
        return "Recepten: " + std::to_string(a.entries.size()) + " erbij (vervangen: " +
               (a.replace ? "true" : "false") + "), eerste: " + first + "\n";
    }
    std::string operator()(const SessionEvent::Sound& e) const {
        const SoundAtPosition& s = e.sound;
        // The coordinates are rounded to one decimal, but volume and pitch keep every digit needed
        // to tell them apart: 1 prints as "1" and 0.05 as "0.05".
        return safe("Geluid: " + s.name + " op " + fixed(s.x, 1) + " " + fixed(s.y, 1) + " " + fixed(s.z, 1) +
                    " (volume " + plain_float(s.volume) + ", toon " + plain_float(s.pitch) + ", soort " +
                    std::to_string(s.category) + ")\n");
    }
    std::string operator()(const SessionEvent::Particles& e) const {
        const LevelParticles& p = e.particles;
        // The name and the options are joined in first and filtered together with the rest of the
        // line.
        return safe("Deeltjes: " + p.particle.name + " " + particle_options_debug_format(p.particle.options) + " x" +
                    std::to_string(p.count) + " op " + fixed(p.x, 1) + " " + fixed(p.y, 1) + " " + fixed(p.z, 1) +
                    "\n");
    }
    std::string operator()(const SessionEvent::Scoreboard& e) const {
        return safe("Scorebord: " + scoreboard_event_debug_format(e.event) + "\n");
    }
    std::string operator()(const SessionEvent::BossBar& e) const {
        return safe("Balk " + boss_bar_uuid_hex(e.uuid) + ": " + boss_bar_event_debug_format(e.event) + "\n");
    }

    // Its constraint makes this template the better match than the open one below, so for a listed
    // kind the assertion there is never instantiated.
    template <Unprinted Kind>
    std::string operator()(const Kind&) const { return {}; }

    // A kind neither printed above nor listed as unprinted stops the build here, so a
    // new event kind is never dropped without a decision. The condition is false for
    // every kind but depends on it, so it is checked only where this overload is chosen.
    template <class Kind>
    std::string operator()(const Kind&) const {
        static_assert(sizeof(Kind) == 0, "SessionEvent kind without a printed form: add one or list it in Unprinted");
        return {};
    }
};

}  // namespace

// Not a pure conversion: a chunk batch event that gives a line also stores its count, so the text
// should be asked for once per event.
std::string bot_event_text(uint32_t& last_chunks_printed, const SessionEvent& event) {
    return std::visit(EventText{last_chunks_printed}, event.value);
}

BotHandler::BotHandler(uint32_t& last_chunks_printed, BotOutput out, BotConsoleInput console)
    : last_chunks_printed_(last_chunks_printed), out_(std::move(out)), console_(console) {
    // After this, on_event and on_play_start can call out_ without checking it. The parameter was
    // moved from in the initializer list, so the member is the one to test.
    if (!out_) out_ = [](std::string_view text) { console_write(ConsoleStream::Out, text); };
}

void BotHandler::on_event(SessionEvent event) {
    std::string text = bot_event_text(last_chunks_printed_, event);
    // Silent kinds and throttled chunk counts arrive here as an empty string, and the output
    // function is not called for them.
    if (!text.empty()) out_(text);
}

// The hint goes out before the thread starts, so it precedes anything the thread
// makes the server answer.
void BotHandler::on_play_start(SessionHandles handles) {
    out_(kBotConsoleHint);
    // The thread gets the handles before the move below takes them away. Its result is dropped, so
    // the session goes on whether or not the thread started.
    if (console_ == BotConsoleInput::Start) (void)bot_console_thread_start(handles);
    handles_ = std::move(handles);
}

Result<std::string> bot_session_run_with(const std::string& host, uint16_t port, const std::string& name,
                                         uint32_t& last_chunks_printed, const SessionStages& stages) {
    BotHandler handler(last_chunks_printed);
    // Every run gets a settings object of its own with default values, so nothing carries over
    // from an earlier session. The handler is a local and lives until session_run returns.
    return session_run(host, port, name, handler, stages, std::make_shared<ClientSettings>());
}

// The entry point with the default stages; other stages go through bot_session_run_with, which
// this calls.
Result<std::string> session_run_bot(const std::string& host, uint16_t port, const std::string& name,
                                    uint32_t& last_chunks_printed) {
    return bot_session_run_with(host, port, name, last_chunks_printed, session_default_stages());
}
